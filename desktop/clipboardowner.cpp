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

// Data on its way to the clipboard of a Wayland compositor; a child of the window, so that it
// goes with it. The data is offered once Qt reports the window focused, at once if it is. KWin's
// own focus may arrive a moment after Qt's: it then refuses the data by cancelling it, and tells
// its selection as its focus arrives; the data is offered once more then. The data is taken as
// accepted when the clipboard tells a change while the data is still owned and the window
// focused: Qt tells a change of its own, with the data still owned, when its windows lose the
// focus, as when a menu's popup closes before the compositor has answered.
class WaitingClipboard : public QObject {
public:
    WaitingClipboard(QWindow *window, QMimeData *waiting)
        : QObject(window)
        , data(waiting)
    {
        if (QGuiApplication::focusWindow() == window) {
            offer();
            return;
        }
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
            } else if (!clipboard->ownsClipboard()) {
                refused = true;
            } else if (QGuiApplication::focusWindow() == parent()) {
                finish();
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
    if (!window || !QGuiApplication::platformName().startsWith(u"wayland")) {
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    new WaitingClipboard(window, data);
}
