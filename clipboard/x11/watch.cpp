// The X11 keeper's watch on the clipboard's owner through XFixes.
#include "watch.h"

#include "connection.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <xcb/xfixes.h>

// Subscribes to the ownership changes of one selection through XFixes, then sleeps until the
// expected owner loses it. The event number that watchClipboard() returns has to reach
// waitForOwnerToGo(), which picks the notifications out of the connection's other events by it.
// Each round of the wait takes queued events first, then the input, and only then polls both
// descriptors.
std::optional<std::uint8_t> watchClipboard(xcb_connection_t *connection, xcb_atom_t clipboard)
{
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return std::nullopt;
    // The extension answers a client only once it has named the version it speaks.
    reply(xcb_xfixes_query_version_reply(
        connection,
        xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_xfixes_select_selection_input(connection, root, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The server assigns extension events their numbers at run time, so the notification is known
    // only as an offset from first_event.
    return static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
}

Clipboard waitForOwnerToGo(xcb_connection_t *connection, std::uint8_t watchEvent,
                           xcb_window_t owner, EditorInput &input)
{
    for (;;) {
        // Events that xcb has already queued no longer make the socket readable, so they are
        // drained before the poll, which could otherwise sleep on past them.
        while (const auto event = reply(xcb_poll_for_event(connection))) {
            if (event->response_type != watchEvent)
                continue;
            const auto *change =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event.get());
            if (change->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER)
                return Clipboard::Left;
            if (change->owner == XCB_WINDOW_NONE)
                return Clipboard::Left;
            if (change->owner != owner)
                return Clipboard::Taken;
        }
        if (xcb_connection_has_error(connection) || !input.read())
            return Clipboard::Taken;
        std::array<pollfd, 2> ready{
            {{xcb_get_file_descriptor(connection), POLLIN, 0}, {input.descriptor(), POLLIN, 0}}};
        // A signal (EINTR) only starts another round; any other failure of poll ends the wait.
        if (::poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR)
            return Clipboard::Taken;
    }
}
