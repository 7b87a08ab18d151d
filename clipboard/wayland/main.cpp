// clipboard-keeper-wayland [beside]: keeps the editor's copied text on the Wayland clipboard
// after the editor has ended, on compositors that keep nothing by themselves, through the
// data-control protocol, which lets a client without a window see every change of the seat's
// selection and set it (the hand-over: clipboard/clipboard.h; the messages: protocol.h). This
// file runs the keeper: it connects, waits in one poll on the compositor, the editor's input and
// the pastes, answers the editor's asks, and takes the selection over when its state (state.h)
// says so. Started without an argument (by the X11 keeper under Xwayland), it takes the
// selection at once; where the compositor offers no data-control, it ends at once.
#include "clipboard/keeperlink/editorinput.h"
#include "clipboard/keeperlink/protocol.h"
#include "data-control-client-protocol.h"
#include "device.h"
#include "keeper.h"
#include "registry.h"
#include "source.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

// Tells whoever reads the keeper's output (the X11 keeper under Xwayland) that the keeper holds
// the clipboard, and lets go of the output, whose reader may be gone soon.
void tellHeld()
{
    const char held = 1;
    [[maybe_unused]] const ssize_t told = ::write(STDOUT_FILENO, &held, 1);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDOUT_FILENO);
        ::close(nothing);
    }
}

// Takes in the editor's messages: a text starts anew the watch for other clients' offers, and an
// ask is answered with what that watch saw. Both first wait until everything the compositor
// told before has come, so that a copy made before the editor's text or ask counts where it
// belongs. False when the connection broke.
bool handleMessages(wl_display *display, Keeper &keeper, EditorInput &input)
{
    const std::vector<EditorInput::Message> messages = input.takeMessages();
    if (messages.empty())
        return true;
    if (wl_display_roundtrip(display) < 0)
        return false;
    for (const EditorInput::Message message : messages) {
        if (message == EditorInput::Message::Text) {
            keeper.anotherOffer = false;
        } else if (input.descriptor() >= 0) {
            const char word =
                keeper.anotherOffer ? KeeperProtocol::AnotherOffer : KeeperProtocol::NoOtherOffer;
            ::send(STDIN_FILENO, &word, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    return true;
}

// Notes the editor's input as it stands: once it has ended, the editor has.
void followInput(Keeper &keeper, const EditorInput &input)
{
    const bool runs = input.descriptor() >= 0;
    if (keeper.editorRuns && !runs) {
        keeper.editorRuns = false;
        keeper.learn(KeeperEvent::EditorEnded);
    }
    keeper.editorRuns = runs;
}

// Waits for the compositor's next events, for the editor's next message or the end of its
// input, or for room in a paster's descriptor, whichever comes first, and handles what came;
// false when the connection broke or the input failed.
bool serve(wl_display *display, Keeper &keeper, EditorInput &input)
{
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    // A request that does not fit into the connection now goes once the compositor has read.
    const bool unsent = wl_display_flush(display) < 0;
    if (unsent && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    // An input that has ended stands there as -1, which poll passes over.
    std::vector<pollfd> waits{
        {wl_display_get_fd(display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
        {input.descriptor(), POLLIN, 0}};
    keeper.pastes.addWaits(waits);
    if (::poll(waits.data(), waits.size(), keeper.pastes.timeout()) < 0 && errno != EINTR) {
        wl_display_cancel_read(display);
        return false;
    }
    // The pastes first: the events may start new ones, which the poll did not see.
    keeper.pastes.serve(waits.data() + 2);
    if (waits[0].revents & (POLLIN | POLLERR | POLLHUP)) {
        if (wl_display_read_events(display) < 0)
            return false;
    } else {
        wl_display_cancel_read(display);
    }
    if (!input.read())
        return false;
    if (wl_display_dispatch_pending(display) < 0 || !handleMessages(display, keeper, input))
        return false;
    followInput(keeper, input);
    return true;
}

} // namespace

// clipboard-keeper-wayland [beside]
int main(int argc, char **argv)
{
    // Lets a file system that the editor was started in be unmounted while the keeper runs.
    if (chdir("/") != 0 || argc > 2)
        return EXIT_FAILURE;
    const bool beside = argc == 2 && std::string_view(argv[1]) == "beside";
    // A paster that closes its end early must not end the keeper.
    std::signal(SIGPIPE, SIG_IGN);

    EditorInput input;
    if (!(beside ? input.read() : input.readToEnd()))
        return EXIT_FAILURE;

    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> connected(
        wl_display_connect(nullptr), &wl_display_disconnect);
    wl_display *display = connected.get();
    if (!display)
        return EXIT_FAILURE;
    Keeper keeper;
    if (!bindGlobals(display, keeper))
        return EXIT_FAILURE;
    if (!keeper.manager || !keeper.seat)
        return EXIT_SUCCESS;
    watchSelection(keeper);
    keeper.state = beside ? KeeperState::Watching : KeeperState::EditorLeft;
    // Once the selection as it stands has come, the editor is told that the keeper watches: it
    // makes its offer only then, so that everything the keeper sees after is newer.
    if (beside) {
        keeper.editorRuns = true;
        if (wl_display_roundtrip(display) < 0)
            return EXIT_FAILURE;
        input.takeMessages();
        keeper.anotherOffer = false;
        ::send(STDIN_FILENO, &KeeperProtocol::Watching, 1, MSG_NOSIGNAL);
        followInput(keeper, input);
    }
    bool told = false;
    while (keeper.state != KeeperState::Ended) {
        if (keeper.state != KeeperState::EditorLeft) {
            if (!serve(display, keeper, input))
                break;
            continue;
        }
        // A clipboard manager (Klipper) may take the text over as the editor's offer goes: once
        // the compositor has answered all that came before, its copy would have been announced,
        // as would the editor's offer made again meanwhile.
        if (beside) {
            if (wl_display_roundtrip(display) < 0)
                break;
            if (keeper.state != KeeperState::EditorLeft)
                continue;
        }
        // The text sent last: the editor sends each before its offer, so that the text of the
        // offer that went is there to read.
        if (!input.read() || !input.text())
            return EXIT_FAILURE;
        takeSelection(keeper, *input.text());
        if (wl_display_roundtrip(display) < 0)
            return EXIT_FAILURE;
        if (keeper.state != KeeperState::Ended && !told) {
            tellHeld();
            told = true;
        }
    }
    return EXIT_SUCCESS;
}
