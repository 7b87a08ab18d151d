// The X11 keeper's word with a clipboard manager, the owner of CLIPBOARD_MANAGER: once the keeper
// holds the clipboard, it asks the manager to save it (the ICCCM's SAVE_TARGETS), as the editor's
// toolkit does on an orderly end; a manager that does takes the clipboard over.
#pragma once

#include "connection.h"

#include <xcb/xcb.h>

// Asks the clipboard manager, where one runs, to save the clipboard that `window` has owned since
// `since`: it fetches the text from the keeper and takes the clipboard over. Its answer tells the
// keeper nothing it needs: a manager that keeps nothing never takes the clipboard.
void askManagerToSave(xcb_connection_t *connection, const Atoms &atoms, xcb_window_t window,
                      xcb_timestamp_t since);
