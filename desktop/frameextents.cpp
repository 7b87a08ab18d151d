#include "desktop/frameextents.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Window managers that answer do so within some tens of milliseconds (measured on unmapped
// windows: 11 ms to 42 ms); the bound leaves room for a busy machine.
constexpr int AnswerBoundMs = 250;
constexpr int PollIntervalMs = 2;

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t *x11Connection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, false, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// _NET_FRAME_EXTENTS holds left, right, top, bottom in device pixels.
std::optional<QMargins> readExtents(xcb_connection_t *connection, xcb_window_t window,
                                    xcb_atom_t extentsAtom, qreal pixelRatio)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, window, extentsAtom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4 * sizeof(quint32))
        return std::nullopt;
    const auto *sides = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    const auto scaled = [pixelRatio](quint32 pixels) { return qRound(pixels / pixelRatio); };
    return QMargins(scaled(sides[0]), scaled(sides[2]), scaled(sides[1]), scaled(sides[3]));
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    const ReplyPtr<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether the running window manager names `feature` among those it supports.
bool windowManagerSupports(xcb_connection_t *connection, xcb_window_t root, const char *feature)
{
    const xcb_atom_t wanted = atom(connection, feature);
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, false, root,
                                                atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM,
                                                0, 4096),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return false;
    const auto *supported = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(supported, supported + count, wanted) != supported + count;
}

// Polls for the window's frame extents until they are there or the bound has passed. Qt's own
// thread reads the connection's events, so the window manager's answer is looked for as the
// property it sets rather than as its change event.
std::optional<QMargins> awaitExtents(xcb_connection_t *connection, xcb_window_t window,
                                     qreal pixelRatio)
{
    const xcb_atom_t extentsAtom = atom(connection, "_NET_FRAME_EXTENTS");
    const QDeadlineTimer deadline(AnswerBoundMs);
    while (true) {
        if (auto extents = readExtents(connection, window, extentsAtom, pixelRatio))
            return extents;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(PollIntervalMs);
    }
}

// Whether it is worth asking the window manager for a frame before mapping: it says it answers
// such requests (kwin keeps frame extents but does not), and it has not once let a request go
// unanswered.
enum class Asking { NotYetKnown, Worthwhile, Pointless };
Asking asking = Asking::NotYetKnown;

} // namespace

namespace FrameExtents {

std::optional<QMargins> beforeMapping(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return window->frameMargins();
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    if (asking == Asking::NotYetKnown)
        asking = windowManagerSupports(connection, root, "_NET_REQUEST_FRAME_EXTENTS")
                     ? Asking::Worthwhile
                     : Asking::Pointless;
    if (asking == Asking::Pointless)
        return std::nullopt;

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(connection);

    auto extents = awaitExtents(connection, id, window->devicePixelRatio());
    if (!extents)
        asking = Asking::Pointless;
    return extents;
}

std::optional<QMargins> ofMapped(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return window->frameMargins();
    const auto id = xcb_window_t(window->winId());
    // Where the window manager keeps no frame extents, Qt's own guess from the window tree is
    // no better than none while the window is being framed.
    if (!windowManagerSupports(connection, rootOf(connection, id), "_NET_FRAME_EXTENTS"))
        return std::nullopt;
    return awaitExtents(connection, id, window->devicePixelRatio());
}

} // namespace FrameExtents
