// The X11 keeper's watch beside the editor: the XFixes extension tells each change of the
// clipboard's owner, and the end of an owner's window or connection, whatever way it ended, so
// that the keeper sleeps in `poll` until one comes, reading the editor's texts meanwhile.
#pragma once

#include "clipboard/keeperlink/editorinput.h"

#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

// Asks the server to tell the changes of `clipboard`; returns the number of the watch's event,
// none where the server has no XFixes.
std::optional<std::uint8_t> watchClipboard(xcb_connection_t *connection, xcb_atom_t clipboard);

// What the watch learns of the clipboard.
enum class Clipboard {
    // The owner's ownership ended, and no other program took the clipboard.
    Left,
    // Another program took it, a clipboard manager among them, or the display went away.
    Taken,
};

// Waits until the clipboard's owner `owner` lets go of it, reading the texts that replace the one
// kept from `input` as they come. An owner that sets the clipboard again keeps it.
Clipboard waitForOwnerToGo(xcb_connection_t *connection, std::uint8_t watchEvent,
                           xcb_window_t owner, EditorInput &input);
