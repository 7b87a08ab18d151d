// clipboard-keeper-wayland [beside]: keeps the editor's copied text on the Wayland clipboard
// after the editor has ended, however it ended, on compositors that keep nothing by themselves
// (sway, KWin without Klipper, Hyprland and the other wlroots-based ones). The keeper speaks the
// data-control protocol, which lets a client without a window see every change of the seat's
// selection and set it. The editor starts it with `beside` as it first copies (protocol.h): the
// keeper then waits beside the editor, asleep in `poll` on its input and its connection, and
// reads each text the editor copies after; the editor's offers carry a type of its own. When the
// selection goes from the editor's offer to none, the editor's ownership has ended with nobody
// else's copy: the keeper makes its own source the seat's selection and serves the text last sent
// until another client sets the selection or the compositor goes away, and then ends. The
// editor's offer also goes while the editor runs on (it lets go of it as it makes the next, which
// KWin refuses while the keys come back from a closing menu): the keeper then holds the text
// meanwhile, and as the editor offers it again, steps aside and waits beside it as before. Asked
// by the editor after such a refusal, it tells whether another client's offer has been the
// selection since the editor's last text, so that the editor offers again only where none was.
// Another client's offer after the editor's ends the keeper at once, as does the editor's end
// before any offer of its was the selection. Started without an argument (by the X11 keeper under
// Xwayland), it takes the selection at once. A compositor that offers no data-control (mutter
// keeps the clipboard of an ended client itself) leaves it nothing to do: it ends at once. Once
// its text is the selection, it writes one byte to its output, for the X11 keeper that starts it
// under Xwayland.
//
// Each paste is served on its own: the keeper writes into a paster's descriptor only as far as
// it has room, and waits for room in one poll together with the compositor's connection, so
// that a paster that never reads delays neither the others nor the keeper's end. Every paste
// under way holds only its descriptor and how far it got into the one shared text; a bounded
// number of them are kept, and one that makes no progress for a while is given up.
#include "data-control-client-protocol.h"
#include "latin1.h"
#include "protocol.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <wayland-client.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long a paste may go without room in its descriptor before the keeper gives it up: a paster
// that neither reads nor closes holds one of the places below no longer than this.
constexpr std::chrono::seconds PasteTimeout{5};

// The most pastes under way at once; a new one beyond them takes the place of the one that has
// waited longest. A message fits into a pipe at once, so only pasters that do not read wait.
constexpr std::size_t MaxPastes = 32;

// The types a Wayland program finds the text under, and the X targets that the compositor's
// X bridge passes on under their own names.
constexpr std::array<const char *, 5> MimeTypes{"text/plain;charset=utf-8", "text/plain",
                                                "UTF8_STRING", "STRING", "TEXT"};

// A paste under way: the paster's descriptor and the part of the text that has not gone in yet,
// which a text served later leaves in place.
struct Paste {
    int fd;
    std::shared_ptr<const std::string> text;
    std::size_t written;
    Clock::time_point deadline;
};

// The editor's messages on the keeper's input (protocol.h), as they come: its texts, each ending
// with a NUL byte and replacing the one before (the last may end with the input instead), and
// its asks. Once the input has ended, /dev/null stands in its place and nothing more is read.
class EditorInput {
public:
    enum class Said { Text, Ask };

    // Reads what the input holds now, waiting for nothing; false where a text was longer than
    // MaxTextBytes.
    bool read()
    {
        while (open) {
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0)
                return true;
            char bytes[4096];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (count <= 0) {
                end();
                break;
            }
            for (const char byte : std::string_view(bytes, static_cast<std::size_t>(count))) {
                if (byte != '\0') {
                    pending.push_back(byte);
                } else if (pending == KeeperProtocol::AskOthers) {
                    pending.clear();
                    said.push_back(Said::Ask);
                } else {
                    latest = std::exchange(pending, {});
                    said.push_back(Said::Text);
                }
            }
            if (pending.size() > KeeperProtocol::MaxTextBytes)
                return false;
        }
        return true;
    }

    // Reads to the end of the input, waiting for it; false as read() is.
    bool readToEnd()
    {
        while (open) {
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if ((::poll(&ready, 1, -1) < 0 && errno != EINTR) || !read())
                return false;
        }
        return true;
    }

    // The descriptor to wait on for more, -1 once the input has ended.
    int descriptor() const { return open ? STDIN_FILENO : -1; }

    // The last whole text; none before the first.
    const std::optional<std::string> &text() const { return latest; }

    // What came since the last call, in order.
    std::vector<Said> takeSaid() { return std::exchange(said, {}); }

private:
    void end()
    {
        open = false;
        if (!pending.empty())
            latest = std::exchange(pending, {});
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nothing >= 0) {
            ::dup2(nothing, STDIN_FILENO);
            ::close(nothing);
        }
    }

    bool open = true;
    std::string pending;
    std::optional<std::string> latest;
    std::vector<Said> said;
};

// The text, the pastes under way and the compositor's objects that the keeper uses; they go
// before the connection does.
struct Keeper {
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const std::string> latin1;
    std::vector<Paste> pastes;
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    bool done = false;
    // The editor runs: its input has not ended.
    bool beside = false;
    // Beside the editor: the selection is the editor's own offer.
    bool editors = false;
    // Beside the editor: its offer has gone, and no other client's took its place.
    bool left = false;
    // The keeper's own source is the selection, or on its way to be.
    bool serving = false;
    // Another client's offer has been the selection since the editor's last text.
    bool anotherOffer = false;

    Keeper() = default;
    Keeper(const Keeper &) = delete;
    Keeper &operator=(const Keeper &) = delete;
    ~Keeper()
    {
        for (const Paste &paste : pastes)
            ::close(paste.fd);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
    }
};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
            std::uint32_t)
{
    auto *keeper = static_cast<Keeper *>(data);
    // The first seat is the one whose keyboard the editor had; a desktop has one.
    if (!keeper->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        keeper->seat =
            static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!keeper->manager &&
               std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        keeper->manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

void globalRemove(void *, wl_registry *, std::uint32_t) {}

constexpr wl_registry_listener RegistryListener{global, globalRemove};

// Writes as much of the paste as the descriptor takes now; false once the paste is over: all
// of it written, or the paster gone.
bool progress(Paste &paste)
{
    while (paste.written < paste.text->size()) {
        const ssize_t written = ::write(paste.fd, paste.text->data() + paste.written,
                                        paste.text->size() - paste.written);
        if (written > 0) {
            paste.written += static_cast<std::size_t>(written);
            paste.deadline = Clock::now() + PasteTimeout;
        } else if (written < 0 && errno == EAGAIN) {
            return true;
        } else if (written >= 0 || errno != EINTR) {
            return false;
        }
    }
    return false;
}

void send(void *data, zwlr_data_control_source_v1 *, const char *mimeType, std::int32_t fd)
{
    auto *keeper = static_cast<Keeper *>(data);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    Paste paste{fd, std::string_view(mimeType) == "STRING" ? keeper->latin1 : keeper->text, 0,
                Clock::now() + PasteTimeout};
    if (!progress(paste)) {
        ::close(fd);
        return;
    }
    if (keeper->pastes.size() == MaxPastes) {
        ::close(keeper->pastes.front().fd);
        keeper->pastes.erase(keeper->pastes.begin());
    }
    keeper->pastes.push_back(paste);
}

// Another client's selection has replaced the keeper's. Beside an editor that runs, it may be the
// editor's offer made again: the keeper waits beside the editor once more, as for any offer of
// the editor's, and the selection that follows tells whose it is.
void cancelled(void *data, zwlr_data_control_source_v1 *)
{
    auto *keeper = static_cast<Keeper *>(data);
    keeper->serving = false;
    keeper->editors = keeper->beside;
    keeper->left = false;
    keeper->done = !keeper->beside;
}

constexpr zwlr_data_control_source_v1_listener SourceListener{send, cancelled};

// An offer that names the editor's own type is the editor's: its user data says so.
char OwnOffer;

void offered(void *, zwlr_data_control_offer_v1 *offer, const char *mimeType)
{
    if (std::strcmp(mimeType, KeeperProtocol::OwnType) == 0)
        zwlr_data_control_offer_v1_set_user_data(offer, &OwnOffer);
}

constexpr zwlr_data_control_offer_v1_listener OfferListener{offered};

// Only the types of an offer matter, which come before the offer is announced as a selection;
// offers are let go as soon as they are.
void dataOffer(void *, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    zwlr_data_control_offer_v1_add_listener(offer, &OfferListener, nullptr);
}

// Beside the editor, the selection tells how its ownership ends: none at all once its offer has
// gone with it, another client's offer once that client copied.
void selection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    auto *keeper = static_cast<Keeper *>(data);
    const bool editors = offer && zwlr_data_control_offer_v1_get_user_data(offer) == &OwnOffer;
    if (offer)
        zwlr_data_control_offer_v1_destroy(offer);
    if (keeper->serving)
        return;
    if (offer && !editors)
        keeper->anotherOffer = true;
    if (editors) {
        keeper->editors = true;
        keeper->left = false;
    } else if (keeper->editors && !offer)
        keeper->left = true;
    else if (keeper->editors)
        keeper->done = true;
}

void finished(void *data, zwlr_data_control_device_v1 *)
{
    static_cast<Keeper *>(data)->done = true;
}

void primarySelection(void *, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    if (offer)
        zwlr_data_control_offer_v1_destroy(offer);
}

constexpr zwlr_data_control_device_v1_listener DeviceListener{dataOffer, selection, finished,
                                                              primarySelection};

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

// Gives the pastes whose descriptors have room the next part of their text, and gives up those
// that had none for too long; `ready` holds their poll results in the same order.
void servePastes(Keeper &keeper, const pollfd *ready)
{
    const Clock::time_point now = Clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keeper.pastes.size(); ++i) {
        Paste &paste = keeper.pastes[i];
        const bool goesOn = ready[i].revents == 0 ? now < paste.deadline : progress(paste);
        if (goesOn)
            keeper.pastes[kept++] = paste;
        else
            ::close(paste.fd);
    }
    keeper.pastes.resize(kept);
}

// Takes in what the editor said: a text starts anew the watch for other clients' offers, and an
// ask is answered with what that watch saw. Both first wait until everything the compositor
// told before has come, so that a copy made before the editor's text or ask counts where it
// belongs. False when the connection broke.
bool answer(wl_display *display, Keeper &keeper, EditorInput &input)
{
    const std::vector<EditorInput::Said> said = input.takeSaid();
    if (said.empty())
        return true;
    if (wl_display_roundtrip(display) < 0)
        return false;
    for (const EditorInput::Said message : said) {
        if (message == EditorInput::Said::Text) {
            keeper.anotherOffer = false;
        } else if (input.descriptor() >= 0) {
            const char word =
                keeper.anotherOffer ? KeeperProtocol::AnotherOffer : KeeperProtocol::NoOtherOffer;
            ::send(STDIN_FILENO, &word, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    return true;
}

// Waits for the compositor's next events, for the editor's next text or the end of its input, or
// for room in a paster's descriptor, whichever comes first, and handles what came; false when the
// connection broke or the input failed.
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
    Clock::time_point next = Clock::time_point::max();
    for (const Paste &paste : keeper.pastes) {
        waits.push_back({paste.fd, POLLOUT, 0});
        next = std::min(next, paste.deadline);
    }
    int timeout = -1;
    if (!keeper.pastes.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        timeout = static_cast<int>(std::max<decltype(left)>(left, 0));
    }
    if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
        wl_display_cancel_read(display);
        return false;
    }
    // The pastes first: the events may start new ones, which the poll did not see.
    servePastes(keeper, waits.data() + 2);
    if (waits[0].revents & (POLLIN | POLLERR | POLLHUP)) {
        if (wl_display_read_events(display) < 0)
            return false;
    } else {
        wl_display_cancel_read(display);
    }
    if (!input.read())
        return false;
    keeper.beside = input.descriptor() >= 0;
    return wl_display_dispatch_pending(display) >= 0 && answer(display, keeper, input);
}

// Waits beside the editor until its offer has gone without another client's taking its place
// (true), or another client copied or the compositor went away (false), reading the texts that
// replace the one kept as they come.
bool waitForEditorToGo(wl_display *display, Keeper &keeper, EditorInput &input)
{
    while (!keeper.done && !keeper.left) {
        // The editor ended without its offer ever becoming the selection: it owned nothing.
        if (!keeper.beside && !keeper.editors)
            return false;
        if (!serve(display, keeper, input))
            return false;
    }
    return keeper.left;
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
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display), &wl_registry_destroy);
    wl_registry_add_listener(registry.get(), &RegistryListener, &keeper);
    if (wl_display_roundtrip(display) < 0)
        return EXIT_FAILURE;
    if (!keeper.manager || !keeper.seat)
        return EXIT_SUCCESS;

    zwlr_data_control_device_v1 *device =
        zwlr_data_control_manager_v1_get_data_device(keeper.manager, keeper.seat);
    zwlr_data_control_device_v1_add_listener(device, &DeviceListener, &keeper);
    keeper.beside = input.descriptor() >= 0;
    // Once the selection as it stands has come, the program is told that the keeper watches: it
    // makes its offer only then, so that everything the keeper sees after is newer.
    if (beside) {
        if (wl_display_roundtrip(display) < 0)
            return EXIT_FAILURE;
        input.takeSaid();
        keeper.anotherOffer = false;
        ::send(STDIN_FILENO, &KeeperProtocol::Watching, 1, MSG_NOSIGNAL);
    }
    zwlr_data_control_source_v1 *source = nullptr;
    bool told = false;
    while (true) {
        // A clipboard manager (Klipper) may take the text over as the editor's offer goes: once
        // the compositor has answered all that came before, its copy would have been announced,
        // as would the editor's offer made again meanwhile.
        if (beside && (!waitForEditorToGo(display, keeper, input) ||
                       wl_display_roundtrip(display) < 0 || keeper.done))
            break;
        if (beside && !keeper.left)
            continue;
        // The text sent last: the editor sends each before its offer, so that the text of the
        // offer that went is there to read.
        if (!input.read() || !input.text())
            return EXIT_FAILURE;
        keeper.text = std::make_shared<const std::string>(*input.text());
        keeper.latin1 = std::make_shared<const std::string>(latin1(*keeper.text));
        keeper.serving = true;
        if (source)
            zwlr_data_control_source_v1_destroy(source);
        source = zwlr_data_control_manager_v1_create_data_source(keeper.manager);
        zwlr_data_control_source_v1_add_listener(source, &SourceListener, &keeper);
        for (const char *type : MimeTypes)
            zwlr_data_control_source_v1_offer(source, type);
        zwlr_data_control_device_v1_set_selection(device, source);
        if (wl_display_roundtrip(display) < 0)
            return EXIT_FAILURE;
        if (!keeper.done && !told) {
            tellHeld();
            told = true;
        }
        // Ends once the source is replaced or the device is gone, and when the connection breaks
        // because the compositor went away; beside the editor that runs, its offer made again
        // replaces the source, and the keeper waits beside it once more.
        while (!keeper.done && keeper.serving && serve(display, keeper, input)) {
        }
        if (keeper.done || keeper.serving)
            break;
    }
    if (source)
        zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    return EXIT_SUCCESS;
}
