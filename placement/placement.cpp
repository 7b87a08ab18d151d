// Placing a window the first time it is shown: final size, centred by its outer frame.
#include "placement/placement.h"

#include "placement/frameextents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QSize sizeOf(const QMargins &frame)
{
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// Calls `then` from the event loop once the first of the program's windows has been exposed,
// that is, is on the screen and painted.
class WhenOnScreen : public QObject {
public:
    WhenOnScreen(QObject *parent, std::function<void()> then)
        : QObject(parent)
        , then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

    ~WhenOnScreen() override { qApp->removeEventFilter(this); }

    WhenOnScreen(const WhenOnScreen &) = delete;
    WhenOnScreen &operator=(const WhenOnScreen &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, then);
        }
        return false;
    }

private:
    std::function<void()> then;
};

// Places one window when it is first shown, by the frame known then, again each time the window
// manager tells another frame before the window is first on the screen, and after that each time it
// tells another while the window still stands where it was put: a window manager may frame a window
// only after it has appeared, or settle its frame a moment later (openbox drops the resize handle
// of a fixed-size window), however late that comes. Once the window is on the screen and has been
// moved, by the user or by the window manager, a later frame leaves it where it is; only a window
// manager that framed it where its client area was to go (i3) has it placed once more. Only events
// drive it: the window's show, expose and move events and the window manager's own frame change
// event.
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
            waiting = new WhenOnScreen(this, [this] { requestFrame(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window->windowHandle() && event->type() == QEvent::Expose &&
            window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            onScreen = true;
        }
        if (watched != window)
            return false;
        if (event->type() == QEvent::Show && !shown) {
            // Mapping follows; the window manager's answer to the request is there by now
            // unless it does not answer such requests.
            shown = true;
            // Shown before the request: showing makes the native window, and the frame arrives
            // as the window manager sets it.
            delete waiting;
            waiting = nullptr;
            QWindow *native = window->windowHandle();
            const std::optional<QMargins> known = FrameExtents::told(native);
            frameKnown = known.has_value();
            frame = known.value_or(QMargins());
            shownSize = window->size();
            place();
            if (FrameExtents::fromX11WindowManager()) {
                native->installEventFilter(this);
                watch = std::make_unique<FrameWatch>(
                    native, [this](const QMargins &told) { frameTold(told); });
            } else {
                window->removeEventFilter(this);
                deleteLater();
            }
        } else if (event->type() == QEvent::Move && shown) {
            moved();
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

    // A frame told before the window is first on the screen is always the window manager's own:
    // nobody else can have moved a window not yet seen, and the window manager moves it as it
    // frames it (kwin), or through places in passing (i3). A later one only while the window
    // stands where it was put.
    void frameTold(const QMargins &told)
    {
        if (frameKnown && told == frame)
            return;
        if (frameKnown && onScreen && window->geometry().topLeft() != placedAt) {
            deleteLater();
            return;
        }
        frameKnown = true;
        frame = told;
        place();
    }

    // A window manager that frames a window where the window asked its client area to be
    // (i3, which takes the place asked for at mapping as the frame's, and a move asked for
    // afterwards as the client area's) leaves it off by the frame's left and top edges: asked
    // again once it stands there, it goes where it was put. Asked once, so that a move by the
    // user that happens to match stays.
    void moved()
    {
        if (framedAtClientPlace || frame.isNull() ||
            window->geometry().topLeft() != placedAt + QPoint(frame.left(), frame.top()))
            return;
        framedAtClientPlace = true;
        place();
    }

    void place()
    {
        // The size it was shown with: while the window manager settles the window, a size it
        // reports in passing (the native window's first one) may stand in the widget for a moment.
        const QSize client = outerSize ? *outerSize - sizeOf(frame) : shownSize;
        const QPoint outerTopLeft =
            centredPosition(window->screen()->virtualGeometry(), client + sizeOf(frame));
        placedAt = outerTopLeft + QPoint(frame.left(), frame.top());
        window->setGeometry(QRect(placedAt, client));
    }

    QWidget *window;
    std::optional<QSize> outerSize;
    QMargins frame;
    bool frameKnown = false;
    bool shown = false;
    bool onScreen = false;
    bool framedAtClientPlace = false;
    QSize shownSize;
    QPoint placedAt;
    std::unique_ptr<FrameWatch> watch;
    WhenOnScreen *waiting = nullptr;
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
