// The window frame as the X11 window manager reports it in _NET_FRAME_EXTENTS.
#include "placement/frameextents.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they are released with free,
// not delete.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t *x11Connection()
{
    // Null where Qt runs on another platform plug-in, such as Wayland; the functions below take a
    // null connection as "not X11".
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

struct Atoms {
    xcb_atom_t requestExtents;
    xcb_atom_t extents;
};

// The two names interned in one round trip, on first use: an atom keeps its value for as long as
// the display runs, and the program talks to one display.
const Atoms &atoms(xcb_connection_t *connection)
{
    static const Atoms interned = [connection] {
        const auto intern = [connection](const char *name) {
            return xcb_intern_atom(connection, false, std::strlen(name), name);
        };
        const auto value = [connection](xcb_intern_atom_cookie_t cookie) {
            const ReplyPtr<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        // Both requests go out before either reply is waited for; reading the first value in
        // between would cost a second round trip.
        const xcb_intern_atom_cookie_t requestExtents = intern("_NET_REQUEST_FRAME_EXTENTS");
        const xcb_intern_atom_cookie_t extents = intern("_NET_FRAME_EXTENTS");
        return Atoms{value(requestExtents), value(extents)};
    }();
    return interned;
}

// _NET_FRAME_EXTENTS holds left, right, top, bottom in device pixels.
std::optional<QMargins> readExtents(xcb_connection_t *connection, xcb_window_t window,
                                    xcb_atom_t extentsAtom, qreal pixelRatio)
{
    // Waits for the server's answer. The length 4 counts 32-bit units, one for each side; an error
    // is dropped and shows only as a null reply.
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, window, extentsAtom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr),
        &std::free);
    // A window without the property still gets a reply, with type none and no data, so the type
    // and size are checked before the four values are read.
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4 * sizeof(quint32))
        return std::nullopt;
    const auto *sides = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    const auto scaled = [pixelRatio](quint32 pixels) { return qRound(pixels / pixelRatio); };
    // QMargins takes left, top, right, bottom, so the middle two change places: 8, 8, 60, 8 at a
    // ratio of 2 becomes left 4, top 30, right 4, bottom 4.
    return QMargins(scaled(sides[0]), scaled(sides[2]), scaled(sides[1]), scaled(sides[3]));
}

} // namespace

namespace FrameExtents {

bool fromX11WindowManager()
{
    return x11Connection() != nullptr;
}

void request(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    // A window manager that does not answer such requests (kwin) ignores the message; the frame
    // then comes with the window's first mapping.
    const auto id = xcb_window_t(window->winId());
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = atoms(connection).requestExtents;
    // Qt's windows live on the connection's first screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Sent to the root window with the substructure masks, because the window manager listens
    // there; the message itself names the window it is about.
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    // xcb buffers requests, and nothing here waits for a reply that would push this one out.
    xcb_flush(connection);
}

// On X11 this asks the server each time and gives none while the property is absent or malformed;
// elsewhere Qt's own margins are returned, so there is always a value.
std::optional<QMargins> told(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return window->frameMargins();
    return readExtents(connection, xcb_window_t(window->winId()), atoms(connection).extents,
                       window->devicePixelRatio());
}

} // namespace FrameExtents

// Asking for winId() creates the native window if there is none yet. The filter is installed only
// on X11, so on other platforms the callback is never called.
FrameWatch::FrameWatch(QWindow *window, std::function<void(const QMargins &)> changed)
    : window(window)
    , changed(std::move(changed))
    , windowId(quint32(window->winId()))
    , extentsAtom(XCB_ATOM_NONE)
{
    if (xcb_connection_t *connection = x11Connection()) {
        extentsAtom = atoms(connection).extents;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

FrameWatch::~FrameWatch()
{
    // The application object may already be gone at exit; removing a filter that was never
    // installed does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client, so it is masked off: 28 and 156 both
    // count as a property notification.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
    // A deleted property is passed over, so the margins last reported stand until a new value is
    // set.
    if (property->window != windowId || property->atom != extentsAtom ||
        property->state != XCB_PROPERTY_NEW_VALUE)
        return false;
    // The event tells only that the property changed, not its value, so the extents are read
    // afresh.
    if (const std::optional<QMargins> frame = FrameExtents::told(window))
        changed(*frame);
    return false;
}
