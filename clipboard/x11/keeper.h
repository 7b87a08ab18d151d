// The X11 keeper's states beside the editor and after its ownership of the clipboard has ended,
// and every way it moves on: the one place that says what the keeper does when. The watch beside
// the editor (watch.h), the serving of the text (server.h), the word with a clipboard manager
// (manager.h) and the hand-on to the Wayland keeper under Xwayland (handon.h) each live in a file
// of their own.
#pragma once

#include "connection.h"

#include <cstdint>
#include <xcb/xcb.h>

class EditorInput;

class Keeper {
public:
    // Keeps the clipboard that the editor owns through `program`, watched through the XFixes
    // event `watchEvent`, with the texts the editor sends on `input`.
    Keeper(xcb_connection_t *connection, const Atoms &atoms, std::uint8_t watchEvent,
           xcb_window_t program, EditorInput &input);

    // Runs from the clipboard as the keeper finds it to the end; true where it ended well.
    bool run();

private:
    enum class State {
        // The editor owns the clipboard; the keeper waits beside it without owning it, asleep in
        // `poll` on its input and its display connection, reading each text the editor sends.
        Beside,
        // The editor's ownership has ended and nobody has set the clipboard since: the keeper
        // takes it at once, or under Xwayland hands the text on to the Wayland keeper first. One
        // step at a time: the compositor's bridge never sees both keepers take the clipboard at
        // once, in which case each could take it from the other and leave it to nobody.
        Left,
        // The keeper owns the clipboard and serves the text, having asked a clipboard manager to
        // save it: a manager that does takes the clipboard over; some owners of
        // CLIPBOARD_MANAGER (the X window manager of some Wayland compositors) keep nothing, and
        // the keeper keeps it.
        Keeping,
        // Another program set the clipboard (a clipboard manager among them, which the editor's
        // toolkit hands the text to on an orderly end), the Wayland keeper holds it, or the
        // display went away.
        Done,
        // The input broke the protocol (no text came, or one too long), or the server refused
        // the keeper the clipboard.
        Failed,
    };

    State start();
    // The transitions, each state's in one case.
    State next(State state);
    State takeOver();
    // Serves the text until the keeper loses the clipboard, a clipboard manager that saved it
    // taking it over among the ways, or the connection breaks because the display went away.
    void serve();

    xcb_connection_t *const connection;
    const Atoms &atoms;
    const std::uint8_t watchEvent;
    // The window through which the editor owns the clipboard, and the keeper's own.
    const xcb_window_t program;
    const xcb_window_t window;
    EditorInput &input;
    // Since when the keeper owns the clipboard, once it does.
    xcb_timestamp_t since = XCB_CURRENT_TIME;
};
