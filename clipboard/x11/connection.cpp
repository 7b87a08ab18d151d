// The X11 keeper's display connection: its atoms and its questions to the server.
#include "connection.h"

#include <cstdint>
#include <string_view>

namespace {

xcb_atom_t intern(xcb_connection_t *connection, std::string_view name)
{
    // The request is sent and its reply awaited at once. The 0 has the server create an atom that
    // doesn't exist yet, so none comes back only on failure.
    const auto answer = reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

Atoms internAtoms(xcb_connection_t *connection)
{
    // Filled by position, so the order must match the fields of Atoms. STRING is predefined and
    // needs no request.
    return {intern(connection, "CLIPBOARD"),
            intern(connection, "CLIPBOARD_MANAGER"),
            intern(connection, "SAVE_TARGETS"),
            intern(connection, "VIVURADU_SAVED"),
            intern(connection, "TARGETS"),
            intern(connection, "TIMESTAMP"),
            intern(connection, "MULTIPLE"),
            intern(connection, "ATOM_PAIR"),
            intern(connection, "UTF8_STRING"),
            XCB_ATOM_STRING,
            intern(connection, "TEXT"),
            intern(connection, "text/plain"),
            intern(connection, "text/plain;charset=utf-8")};
}

xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    const auto answer = reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    // None means either no owner or a failed query.
    return answer ? answer->owner : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_timestamp_t serverTime(xcb_connection_t *connection, xcb_window_t window)
{
    // Appending zero bytes leaves the property's value alone, yet the server still reports a
    // change.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    // Unflushed, the request could stay buffered while the loop waits for its event.
    xcb_flush(connection);
    while (const auto event = reply(xcb_wait_for_event(connection))) {
        // The mask drops the bit that marks sent events: 0x9C becomes 0x1C, a property notify.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<const xcb_property_notify_event_t *>(event.get())->time;
    }
    // Reached once the connection fails and the wait returns null.
    return XCB_CURRENT_TIME;
}
