#include "desktop/clipboardowner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

std::unique_ptr<QMimeData> copyOf(const QMimeData &data)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : data.formats())
        copy->setData(format, data.data(format));
    return copy;
}

// Data that waits for its window to have the keyboard focus; a child of the window, so that it
// goes with it. Once Qt reports the focus back, the data goes on the clipboard. KWin's own focus
// may arrive a moment after that: it then refuses the data by cancelling it at once, and tells
// its selection as its focus arrives; the data is offered once more then.
class WaitingClipboard : public QObject {
public:
    WaitingClipboard(QWindow *window, QMimeData *waiting)
        : QObject(window)
        , data(waiting)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
            if (focused == parent() && data)
                offer();
        });
    }

private:
    void offer()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        again = copyOf(*data);
        clipboard->setMimeData(data.release());
        // Connected after the offer, so that only the compositor's answers call it: the data
        // told back as the selection, or cancelled.
        connect(clipboard, &QClipboard::dataChanged, this, [this, clipboard] {
            if (refused) {
                finish();
                clipboard->setMimeData(again.release());
            } else if (clipboard->ownsClipboard()) {
                finish();
            } else {
                refused = true;
            }
        });
    }

    void finish()
    {
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        deleteLater();
    }

    std::unique_ptr<QMimeData> data;
    std::unique_ptr<QMimeData> again;
    bool refused = false;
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
