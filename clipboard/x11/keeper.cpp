// clipboard-keeper WINDOW: keeps the editor's copied text on the X clipboard once the editor's
// ownership of it has ended, however the editor ended (its own end, a signal, a crash, kill -9),
// where nothing else keeps it (protocol.h tells how the editor starts it and sends it texts).
// Its states and their transitions are here; the watch beside the editor (watch.h), the
// serving of the text (server.h), the word with a clipboard manager (manager.h) and the
// hand-on to the Wayland keeper under Xwayland (handon.h) each live in a file of their own.
#include "clipboard/keeperlink/editorinput.h"
#include "connection.h"
#include "handon.h"
#include "manager.h"
#include "server.h"
#include "watch.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

enum class State {
    // The editor owns the clipboard; the keeper waits beside it without owning it, asleep in
    // `poll` on its input and its display connection, reading each text the editor sends.
    Beside,
    // The editor's ownership has ended and nobody has set the clipboard since: the keeper takes
    // it at once, or under Xwayland hands the text on to the Wayland keeper first. One step at a
    // time: the compositor's bridge never sees both keepers take the clipboard at once, in which
    // case each could take it from the other and leave it to nobody.
    Left,
    // The keeper owns the clipboard and serves the text, having asked a clipboard manager to
    // save it: a manager that does takes the clipboard over; some owners of CLIPBOARD_MANAGER
    // (the X window manager of some Wayland compositors) keep nothing, and the keeper keeps it.
    Keeping,
    // Another program set the clipboard (a clipboard manager among them, which the editor's
    // toolkit hands the text to on an orderly end), the Wayland keeper holds it, or the display
    // went away.
    Done,
    // The input broke the protocol (no text came, or one too long), or the server refused the
    // keeper the clipboard.
    Failed,
};

class Keeper {
public:
    Keeper(xcb_connection_t *connection, const Atoms &atoms, std::uint8_t watchEvent,
           xcb_window_t program, EditorInput &input)
        : connection(connection)
        , atoms(atoms)
        , watchEvent(watchEvent)
        , program(program)
        , input(input)
    {
    }

    // Runs from the clipboard as the keeper finds it to the end; true where it ended well.
    bool run()
    {
        State state = start();
        while (state != State::Done && state != State::Failed)
            state = next(state);
        return state == State::Done;
    }

private:
    State start()
    {
        // The window is made before the wait, so that the take-over costs one round trip.
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        // Asked after the watch began: a change since then is told by an event.
        const xcb_window_t owner = selectionOwner(connection, atoms.clipboard);
        if (owner == program)
            return State::Beside;
        return owner == XCB_WINDOW_NONE ? State::Left : State::Done;
    }

    // The transitions, each state's in one case.
    State next(State state)
    {
        switch (state) {
        case State::Beside:
            return waitForOwnerToGo(connection, watchEvent, program, input) == Clipboard::Left
                       ? State::Left
                       : State::Done;
        case State::Left:
            return takeOver();
        case State::Keeping:
            serve();
            return State::Done;
        case State::Done:
        case State::Failed:
            break;
        }
        return state;
    }

    State takeOver()
    {
        // The editor has gone: whatever it sent is there to read, and nothing more comes.
        if (!input.read())
            return State::Failed;
        input.end();
        if (!input.text())
            return State::Failed;
        since = serverTime(connection, window);
        // Any owner now set the clipboard after the editor's ended, a clipboard manager among
        // them.
        if (selectionOwner(connection, atoms.clipboard) != XCB_WINDOW_NONE)
            return State::Done;
        if (std::getenv("WAYLAND_DISPLAY") != nullptr && waylandKeeperHolds(*input.text()))
            return State::Done;
        // Should another program have set the clipboard meanwhile, the server keeps its newer
        // choice.
        xcb_set_selection_owner(connection, window, atoms.clipboard, since);
        if (selectionOwner(connection, atoms.clipboard) != window)
            return State::Failed;
        askManagerToSave(connection, atoms, window, since);
        return State::Keeping;
    }

    // Serves the text until the keeper loses the clipboard, a clipboard manager that saved it
    // taking it over among the ways, or the connection breaks because the display went away.
    void serve()
    {
        const SelectionServer server(connection, atoms, *input.text(), since);
        while (const auto event = reply(xcb_wait_for_event(connection))) {
            switch (event->response_type & 0x7F) {
            case XCB_SELECTION_CLEAR:
                return;
            case XCB_SELECTION_REQUEST:
                server.answer(
                    *reinterpret_cast<const xcb_selection_request_event_t *>(event.get()));
                break;
            default:
                break;
            }
        }
    }

    xcb_connection_t *const connection;
    const Atoms &atoms;
    const std::uint8_t watchEvent;
    // The window through which the editor owns the clipboard, and the keeper's own.
    const xcb_window_t program;
    const xcb_window_t window = xcb_generate_id(connection);
    EditorInput &input;
    // Since when the keeper owns the clipboard, once it does.
    xcb_timestamp_t since = XCB_CURRENT_TIME;
};

} // namespace

int main(int argc, char **argv)
{
    // Lets a file system that the editor was started in be unmounted while the keeper runs.
    if (chdir("/") != 0 || argc != 2)
        return EXIT_FAILURE;
    const auto program = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 10));

    EditorInput input;
    if (!input.read())
        return EXIT_FAILURE;

    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connected(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t *connection = connected.get();
    if (xcb_connection_has_error(connection))
        return EXIT_FAILURE;
    const Atoms atoms = internAtoms(connection);
    const std::optional<std::uint8_t> watchEvent = watchClipboard(connection, atoms.clipboard);
    if (!watchEvent)
        return EXIT_FAILURE;

    Keeper keeper(connection, atoms, *watchEvent, program, input);
    return keeper.run() ? EXIT_SUCCESS : EXIT_FAILURE;
}
