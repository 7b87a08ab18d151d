#include "placement.h"

#include "frameextents.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

QSize sizeOf(const QMargins &frame)
{
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// Places one window when it is first shown, by the frame known then, and once more when the
// window manager tells a frame that differs, up to the first frame told after the window has
// appeared. Only events drive it: the window's show and expose events, and the window manager's
// own frame change event.
class FirstShowPlacement : public QObject {
public:
    FirstShowPlacement(QWidget *window, std::optional<QSize> outerSize, FrameRequest request)
        : QObject(window)
        , window(window)
        , outerSize(outerSize)
    {
        window->installEventFilter(this);
        if (request == FrameRequest::AtOnce)
            requestFrame();
        else
            QTimer::singleShot(0, this, &FirstShowPlacement::requestFrame);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::Show) {
            // Mapping follows; the window manager's answer to the request is there by now
            // unless it does not answer such requests.
            window->removeEventFilter(this);
            QWindow *native = window->windowHandle();
            frame = FrameExtents::told(native).value_or(QMargins());
            place();
            native->installEventFilter(this);
            if (FrameExtents::fromX11WindowManager())
                watch = std::make_unique<FrameWatch>(
                    native, [this](const QMargins &told) { frameTold(told); });
        } else if (event->type() == QEvent::Expose && window->windowHandle()->isExposed() &&
                   !exposed) {
            // The window manager has framed the window before it could first be seen; where
            // it has not told the frame yet, its change event brings it.
            exposed = true;
            watched->removeEventFilter(this);
            if (const std::optional<QMargins> known = FrameExtents::told(window->windowHandle()))
                frameTold(*known);
        }
        return false;
    }

private:
    // From now on the native window exists, so the window manager works out the frame while
    // the program goes on.
    void requestFrame()
    {
        window->winId();
        FrameExtents::request(window->windowHandle());
    }

    void frameTold(const QMargins &told)
    {
        if (done)
            return;
        if (told != frame) {
            frame = told;
            place();
        }
        if (exposed) {
            done = true;
            deleteLater();
        }
    }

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
    bool exposed = false;
    bool done = false;
    std::unique_ptr<FrameWatch> watch;
};

} // namespace

QPoint centredPosition(const QRect &desktop, const QSize &outerSize)
{
    return desktop.topLeft() + QPoint(std::max(0, (desktop.width() - outerSize.width()) / 2),
                                      std::max(0, (desktop.height() - outerSize.height()) / 2));
}

void placeWhenFirstShown(QWidget *window, std::optional<QSize> outerSize, FrameRequest request)
{
    new FirstShowPlacement(window, outerSize, request);
}
