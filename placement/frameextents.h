// The frame that the window manager puts around a top-level window (border and caption bar), as
// margins in the window's own device-independent pixels. On X11 the window manager is asked for
// it as soon as the native window exists (the EWMH frame-extents request), so that it answers
// while the program builds the window's widgets; whatever it sets later arrives as a change of
// the window's _NET_FRAME_EXTENTS property, which a FrameWatch passes on. A window manager that
// does not name frame extents among its supported hints (i3, which answers the request with a
// guess and sets nothing later) has its frame measured instead: the window it puts the
// program's window into is the frame, and a FrameWatch reads the two windows' geometry each
// time the window manager puts the window in or moves either of them. Nothing here polls or sleeps,
// but some calls wait for the X server, one round trip each: the first use interns the atoms,
// told() reads the property, and FrameWatch's native event filter reads the property as its change
// arrives, the window manager's supported names as it puts the window into a frame, and the
// geometry as the frame or the window moves. Elsewhere only the platform's own frame margins are
// at hand.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>

#include <functional>
#include <optional>

class QWindow;

namespace FrameExtents {

// Whether frames come from an X11 window manager (and so are asked for and watched).
bool fromX11WindowManager();

// Asks the window manager for the frame it will give `window` and returns at once; its answer
// is read with `told` once it is needed. Does nothing off X11.
void request(QWindow *window);

// The frame the window manager has told for `window` so far, read now (a round trip to the X
// server); empty where it has told none. Off X11, the platform's own frame margins.
std::optional<QMargins> told(QWindow *window);

} // namespace FrameExtents

// Calls `changed` with the new frame each time the X11 window manager sets the frame of a
// window, as its property change event arrives, or, where it tells no frame extents, each time
// the window or the frame it was put into is moved or resized, for as long as the watch lives.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    FrameWatch(QWindow *window, std::function<void(const QMargins &)> changed);
    ~FrameWatch() override;
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void tellMeasuredFrame();

    QWindow *window;
    std::function<void(const QMargins &)> changed;
    quint32 windowId;
    quint32 extentsAtom;
    // The window the window manager put the window into, where it tells no frame extents.
    quint32 frameId;
};
