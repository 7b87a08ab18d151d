// The X11 keeper asking a clipboard manager to save the clipboard.
#include "manager.h"

void askManagerToSave(xcb_connection_t *connection, const Atoms &atoms, xcb_window_t window,
                      xcb_timestamp_t since)
{
    if (selectionOwner(connection, atoms.manager) == XCB_WINDOW_NONE)
        return;
    // No list of targets in the property: the manager saves every target offered.
    xcb_delete_property(connection, window, atoms.saved);
    xcb_convert_selection(connection, window, atoms.manager, atoms.saveTargets, atoms.saved, since);
    xcb_flush(connection);
}
