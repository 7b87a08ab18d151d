#include "desktop/placement.h"

#include "desktop/frameextents.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The frame of the window placed last: window managers that tell the frame only once a window
// is mapped give all of the program's windows the same one, or nearly so.
std::optional<QMargins> lastFrame;

QSize sizeOf(const QMargins &frame)
{
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

class FirstShowPlacement : public QObject {
public:
    FirstShowPlacement(QWidget *window, std::optional<QSize> outerSize)
        : QObject(window)
        , window(window)
        , outerSize(outerSize)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::Show) {
            // The native window exists now but is not mapped yet.
            window->removeEventFilter(this);
            QWindow *native = window->windowHandle();
            frame = FrameExtents::beforeMapping(native).value_or(lastFrame.value_or(QMargins()));
            place();
            native->installEventFilter(this);
        } else if (event->type() == QEvent::Expose && window->windowHandle()->isExposed()) {
            // The window manager has framed the window before it could first be seen.
            watched->removeEventFilter(this);
            const std::optional<QMargins> known = FrameExtents::ofMapped(window->windowHandle());
            if (known) {
                lastFrame = known;
                if (*known != frame) {
                    frame = *known;
                    place();
                }
            }
            deleteLater();
        }
        return false;
    }

private:
    void place()
    {
        const QSize client = outerSize ? *outerSize - sizeOf(frame) : window->size();
        const QPoint outerTopLeft =
            centredPosition(window->screen()->virtualGeometry(), client + sizeOf(frame));
        window->setGeometry(QRect(outerTopLeft + QPoint(frame.left(), frame.top()), client));
    }

    QWidget *window;
    std::optional<QSize> outerSize;
    QMargins frame;
};

} // namespace

QPoint centredPosition(const QRect &desktop, const QSize &outerSize)
{
    return desktop.topLeft() + QPoint(std::max(0, (desktop.width() - outerSize.width()) / 2),
                                      std::max(0, (desktop.height() - outerSize.height()) / 2));
}

void placeWhenFirstShown(QWidget *window, std::optional<QSize> outerSize)
{
    new FirstShowPlacement(window, outerSize);
}
