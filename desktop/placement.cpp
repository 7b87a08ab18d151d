#include "desktop/placement.h"

#include "desktop/frameextents.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// How long after a window has first appeared a change of its frame still counts as the window
// manager settling it.
constexpr int FrameSettlingMs = 500;

QSize sizeOf(const QMargins &frame)
{
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// Places one window when it is first shown, by the frame known then, and again when the window
// manager tells a frame that differs while it settles the window's first frame: until a moment
// after the window has appeared, or, where no frame has been told by then, up to the first one
// told. Only events drive it: the window's show and expose events, the window manager's own
// frame change event and a single timer that ends the settling.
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
        } else if (event->type() == QEvent::Expose && window->windowHandle()->isExposed()) {
            // The window manager has framed the window before it could first be seen; where
            // it has not told the frame yet, its change event brings it.
            watched->removeEventFilter(this);
            if (const std::optional<QMargins> known = FrameExtents::told(window->windowHandle()))
                frameTold(*known);
            // Some window managers settle the frame only after the window has appeared
            // (openbox drops the resize handle of a fixed-size window); a change told in the
            // moment after is still the first frame. Later changes (the user turning the frame
            // off, say) leave the window where it is.
            QTimer::singleShot(FrameSettlingMs, this, [this] {
                if (frameKnown)
                    deleteLater();
                else
                    settled = true;
            });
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
        frameKnown = true;
        if (told != frame) {
            frame = told;
            place();
        }
        if (settled)
            deleteLater();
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
    bool frameKnown = false;
    bool settled = false;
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
