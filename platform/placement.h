// Window placement on the desktop: a window is centred on the whole desktop, all monitors
// together, the first time it is shown, by its outer size (frame and caption bar included), and
// keeps its place afterwards.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner of a window of `outerSize` centred on `desktop`, never above or left of
// the desktop's own corner.
QPoint centredPosition(const QRect &desktop, const QSize &outerSize);

// Centres `window` on the desktop when it is first shown. Where the window manager adds the
// frame only after the window is mapped, the window is centred again once the frame is known.
void centreOnDesktopWhenFirstShown(QWidget *window);
