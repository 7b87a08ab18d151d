// The X11 keeper's states and their transitions.
#include "keeper.h"

#include "clipboard/keeperlink/editorinput.h"
#include "handon.h"
#include "manager.h"
#include "server.h"
#include "watch.h"

#include <cstdlib>
#include <xcb/xcb.h>

Keeper::Keeper(xcb_connection_t *connection, const Atoms &atoms, std::uint8_t watchEvent,
               xcb_window_t program, EditorInput &input)
    : connection(connection)
    , atoms(atoms)
    , watchEvent(watchEvent)
    , program(program)
    , window(xcb_generate_id(connection))
    , input(input)
{
}

bool Keeper::run()
{
    State state = start();
    while (state != State::Done && state != State::Failed)
        state = next(state);
    return state == State::Done;
}

Keeper::State Keeper::start()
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

Keeper::State Keeper::next(State state)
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

Keeper::State Keeper::takeOver()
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

void Keeper::serve()
{
    const SelectionServer server(connection, atoms, *input.text(), since);
    while (const auto event = reply(xcb_wait_for_event(connection))) {
        switch (event->response_type & 0x7F) {
        case XCB_SELECTION_CLEAR:
            return;
        case XCB_SELECTION_REQUEST:
            server.answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event.get()));
            break;
        default:
            break;
        }
    }
}
