// The frame that the window manager puts around a top-level window (border and caption bar), as
// margins in the window's own device-independent pixels. On X11 the window manager is asked for
// it as soon as the native window exists (the EWMH frame-extents request), so that it answers
// while the program builds the window's widgets; whatever it sets later arrives as a change of
// the window's _NET_FRAME_EXTENTS property, which a FrameWatch passes on. Nothing here polls or
// sleeps, but two calls wait for the X server, one round trip each: the first use interns the
// two atoms, and told() reads the property, also inside FrameWatch's native event filter as the
// change arrives. Elsewhere only the platform's own frame margins are at hand.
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
// window, as its property change event arrives, for as long as the watch lives.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    FrameWatch(QWindow *window, std::function<void(const QMargins &)> changed);
    ~FrameWatch() override;
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWindow *window;
    std::function<void(const QMargins &)> changed;
    quint32 windowId;
    quint32 extentsAtom;
};
