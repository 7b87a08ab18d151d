// The frame that the window manager puts around a top-level window (border and caption bar), as
// margins in the window's own device-independent pixels. On X11 the window manager can be asked
// for it before the window is mapped (the EWMH frame-extents request); elsewhere, and where no
// window manager answers, only what the platform knows is at hand.
#pragma once

#include <QMargins>

#include <optional>

class QWindow;

namespace FrameExtents {

// The frame the window manager will give `window`, asked before the window is mapped. Empty
// where the window manager does not answer within a short bound; once it has not answered, it
// is not asked again. Off X11, the platform's own frame margins.
std::optional<QMargins> beforeMapping(QWindow *window);

// The frame of a window that has just been mapped, once the window manager tells it (waiting a
// short bound for that); empty where it does not. Off X11, the platform's own frame margins.
std::optional<QMargins> ofMapped(QWindow *window);

} // namespace FrameExtents
