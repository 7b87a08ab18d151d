// Window placement on the desktop: a window is centred on the whole desktop, all monitors
// together, the first time it is shown, by its outer size (frame and caption bar included), and
// keeps its place afterwards. The same helper serves every window of the program.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// The top-left corner of a window of `outerSize` centred on `desktop`, never above or left of
// the desktop's own corner.
QPoint centredPosition(const QRect &desktop, const QSize &outerSize);

// When a window's native window is made and the window manager asked for its frame: at once,
// for the window that start-up shows; once the program's first window is on the screen, for
// windows shown later, so that start-up spends no time on them.
enum class FrameRequest { AtOnce, OnceOnScreen };

// Places `window` the first time it is shown, before it is mapped: centred by its outer size
// and, where `outerSize` is given, with the client area that leaves inside the frame; otherwise
// the window keeps its own size. Makes the native window and asks the window manager for its
// frame (see FrameRequest); with AtOnce, call it before the window's widgets are built. Where the
// window manager tells another frame later, the place follows it for as long as the window has
// not been moved.
void placeWhenFirstShown(QWidget *window, std::optional<QSize> outerSize = std::nullopt,
                         FrameRequest request = FrameRequest::AtOnce);
