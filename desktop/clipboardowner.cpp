#include "desktop/clipboardowner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// Data that waits for its window to have the keyboard focus; a child of the window, so that it
// goes with it.
class WaitingClipboard : public QObject {
public:
    WaitingClipboard(QWindow *window, QMimeData *waiting)
        : QObject(window)
        , data(waiting)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
            if (focused != parent())
                return;
            QGuiApplication::clipboard()->setMimeData(data.release());
            deleteLater();
        });
    }

private:
    std::unique_ptr<QMimeData> data;
};

} // namespace

void setClipboardFromWindow(QWidget *widget, QMimeData *data)
{
    QWindow *window = widget->window()->windowHandle();
    if (window) {
        for (WaitingClipboard *earlier :
             window->findChildren<WaitingClipboard *>(Qt::FindDirectChildrenOnly))
            delete earlier;
    }
    if (!window || !QGuiApplication::platformName().startsWith(u"wayland") ||
        QGuiApplication::focusWindow() == window) {
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    new WaitingClipboard(window, data);
}
