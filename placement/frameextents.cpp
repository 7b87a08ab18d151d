// The window frame as the X11 window manager reports it in _NET_FRAME_EXTENTS, or as its frame
// window measures where it reports none.
#include "placement/frameextents.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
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
    xcb_atom_t supported;
};

// The names interned in one round trip, on first use: an atom keeps its value for as long as the
// display runs, and the program talks to one display.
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
        const xcb_intern_atom_cookie_t requestExtents = intern("_NET_REQUEST_FRAME_EXTENTS");
        const xcb_intern_atom_cookie_t extents = intern("_NET_FRAME_EXTENTS");
        const xcb_intern_atom_cookie_t supported = intern("_NET_SUPPORTED");
        return Atoms{value(requestExtents), value(extents), value(supported)};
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

// Whether the window manager names _NET_FRAME_EXTENTS among the hints it supports
// (_NET_SUPPORTED on the root window). One that does not sets it at most as an answer to the
// request, and then a guess (i3's, from the border of its tiled windows).
bool toldInExtents(xcb_connection_t *connection, xcb_window_t root, const Atoms &names)
{
    // EWMH names fewer than a hundred hints; a window manager's own ones come on top.
    constexpr quint32 mostNames = 1024;
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, root, names.supported, XCB_ATOM_ATOM, 0, mostNames),
            nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto *supported = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(supported, supported + count, names.extents) != supported + count;
}

// The frame as the window around `window` measures: from the outer edges of `frame`, its border
// included, to those of the window's client area, both geometries asked in one round trip.
std::optional<QMargins> measureFrame(xcb_connection_t *connection, xcb_window_t window,
                                     xcb_window_t frame, qreal pixelRatio)
{
    // The frame is the window manager's: it may be gone by now (a window hidden leaves it), and
    // the error that says so is dropped here rather than logged as the program's.
    const auto geometry = [connection](xcb_get_geometry_cookie_t cookie) {
        xcb_generic_error_t *error = nullptr;
        ReplyPtr<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(connection, cookie, &error),
                                                 &std::free);
        std::free(error);
        return reply;
    };
    const xcb_get_geometry_cookie_t windowCookie = xcb_get_geometry(connection, window);
    const xcb_get_geometry_cookie_t frameCookie = xcb_get_geometry(connection, frame);
    const ReplyPtr<xcb_get_geometry_reply_t> inside = geometry(windowCookie);
    const ReplyPtr<xcb_get_geometry_reply_t> outside = geometry(frameCookie);
    if (!inside || !outside)
        return std::nullopt;
    // The window's position is that of its border's outer corner inside the frame.
    const int left = inside->x + inside->border_width + outside->border_width;
    const int top = inside->y + inside->border_width + outside->border_width;
    const int right = outside->width + 2 * outside->border_width - left - inside->width;
    const int bottom = outside->height + 2 * outside->border_width - top - inside->height;
    const auto scaled = [pixelRatio](int pixels) { return qRound(pixels / pixelRatio); };
    return QMargins(scaled(left), scaled(top), scaled(right), scaled(bottom));
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    // Qt's windows live on the connection's first screen.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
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
    xcb_send_event(connection, false, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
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

FrameWatch::FrameWatch(QWindow *window, std::function<void(const QMargins &)> changed)
    : window(window)
    , changed(std::move(changed))
    , windowId(quint32(window->winId()))
    , extentsAtom(XCB_ATOM_NONE)
    , frameId(XCB_WINDOW_NONE)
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
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
        if (property->window == windowId && property->atom == extentsAtom &&
            property->state == XCB_PROPERTY_NEW_VALUE)
            if (const std::optional<QMargins> frame = FrameExtents::told(window))
                changed(*frame);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = static_cast<const xcb_reparent_notify_event_t *>(message);
        if (reparent->window != windowId)
            break;
        xcb_connection_t *connection = x11Connection();
        const xcb_window_t root = rootOf(connection);
        frameId = XCB_WINDOW_NONE;
        if (reparent->parent == root || toldInExtents(connection, root, atoms(connection)))
            break;
        frameId = reparent->parent;
        // From now on the frame's moves and resizes come here too; an error, where the frame is
        // gone already, is dropped.
        const quint32 structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        const xcb_void_cookie_t selected = xcb_change_window_attributes_checked(
            connection, frameId, XCB_CW_EVENT_MASK, &structure);
        xcb_discard_reply(connection, selected.sequence);
        xcb_flush(connection);
        tellMeasuredFrame();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configure = static_cast<const xcb_configure_notify_event_t *>(message);
        // A window manager's own (sent) notice tells the window's place on the screen, not in
        // the frame; the X server's notice follows every real change.
        const bool sent = event->response_type & 0x80;
        if (frameId != XCB_WINDOW_NONE &&
            (configure->window == frameId || (configure->window == windowId && !sent)))
            tellMeasuredFrame();
        break;
    }
    default:
        break;
    }
    return false;
}

void FrameWatch::tellMeasuredFrame()
{
    const std::optional<QMargins> frame =
        measureFrame(x11Connection(), windowId, frameId, window->devicePixelRatio());
    // A frame that does not yet reach around the window is one the window manager has made but
    // not yet laid out (i3 makes it 10 pixels square); its layout moves one of the two windows.
    if (frame && frame->left() >= 0 && frame->top() >= 0 && frame->right() >= 0 &&
        frame->bottom() >= 0)
        changed(*frame);
}
