#include "desktop/clipboardowner.h"

#include "desktop/platformname.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <memory>

namespace {

// How long after an offer a cancellation counts as the compositor's refusal of it: the
// compositor answers at once, within a round trip.
constexpr std::chrono::seconds RefusalTime{1};

std::unique_ptr<QMimeData> copyOf(const QMimeData &data)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : data.formats())
        copy->setData(format, data.data(format));
    return copy;
}

// Data on its way to the clipboard of a Wayland compositor; a child of the window, so that it
// goes with it. The data is offered once Qt reports the window focused, at once if it is. KWin's
// own focus may arrive a moment after Qt's: it then refuses the data by cancelling it at once,
// and tells its selection as its focus arrives; the data is offered once more then, and as often
// as it is refused. A cancellation later than that is another program's copy, which stands. Qt's
// own reports of a change (it makes one when it finds none of its windows active) say nothing
// about the compositor's answer; one that comes before KWin's focus merely brings the next offer
// forward, which KWin refuses in turn.
class WaitingClipboard : public QObject {
public:
    WaitingClipboard(QWindow *window, QMimeData *waiting)
        : QObject(window)
        , data(waiting)
    {
        answer.setSingleShot(true);
        answer.setInterval(RefusalTime);
        connect(&answer, &QTimer::timeout, this, &WaitingClipboard::finish);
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
        disconnect(clipboard, nullptr, this, nullptr);
        again = copyOf(*data);
        clipboard->setMimeData(data.release());
        // Connected after the offer, so that Qt's report of the offer itself does not call it.
        connect(clipboard, &QClipboard::dataChanged, this, [this, clipboard] {
            if (refused) {
                refused = false;
                data = std::move(again);
                offer();
            } else if (!clipboard->ownsClipboard()) {
                refused = true;
                answer.stop();
            }
        });
        answer.start();
    }

    void finish()
    {
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        deleteLater();
    }

    std::unique_ptr<QMimeData> data;
    std::unique_ptr<QMimeData> again;
    bool refused = false;
    // Runs from each offer until the compositor may have refused it.
    QTimer answer;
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
    if (!window || !isWaylandPlatform(QGuiApplication::platformName())) {
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    new WaitingClipboard(window, data);
}
