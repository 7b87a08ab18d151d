#include "placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

class DesktopCentring : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Paint:
            centre(window);
            break;
        case QEvent::WindowActivate:
            // The frame is known by now; from here on the window is the user's to move.
            centre(window);
            window->removeEventFilter(this);
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void centre(QWidget *window)
    {
        const QSize outer = window->frameGeometry().size();
        if (outer == centredSize)
            return;
        centredSize = outer;
        window->move(centredPosition(window->screen()->virtualGeometry(), outer));
    }

    QSize centredSize;
};

} // namespace

QPoint centredPosition(const QRect &desktop, const QSize &outerSize)
{
    return desktop.topLeft() + QPoint(std::max(0, (desktop.width() - outerSize.width()) / 2),
                                      std::max(0, (desktop.height() - outerSize.height()) / 2));
}

void centreOnDesktopWhenFirstShown(QWidget *window)
{
    window->installEventFilter(new DesktopCentring(window));
}
