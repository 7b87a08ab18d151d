#include "desktop/clipboardowner.h"

#include "desktop/platformname.h"
#include "keeper/clipboardkeeper.h"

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

// What the clipboard holds now, as far as the compositor has told: true when it announced a
// selection of another program's, false when it announced none. Only the announced types are
// looked at; nothing is read.
bool holdsAnotherSelection(const QClipboard *clipboard)
{
    const QMimeData *current = clipboard->mimeData();
    return current && !current->formats().isEmpty();
}

// Data on its way to the clipboard of a Wayland compositor; a child of the window, so that it
// goes with it. The data is offered once Qt reports the window focused, at once if it is.
//
// KWin takes the clipboard only from the client that has its keyboard focus, and a command
// chosen from the keyboard menu runs while the keys are on their way back from the closing menu:
// KWin then refuses the offer, and tells the refusal by cancelling the source at once, before it
// tells anything else about the clipboard. An offer it takes, it announces back to the focused
// client as the selection; a later cancellation is another program's copy, which stands. So a
// cancellation is the refusal of the offer only when it comes within a round trip and Qt still
// knows of no announced selection: the keys left before KWin read the offer, and Qt forgets the
// announced selection as they leave, while an offer taken and then replaced by another program's
// copy leaves its own announcement behind (unless the keys left meanwhile, which a user's
// switch to another window takes longer than a round trip to do). As the keys come back, KWin
// announces the selection as it stands; the data is offered again then, as often as it is
// refused, but only when that announcement shows no selection at all. A selection shown there
// may be another program's copy made after the refusal: it stands, and this data is dropped.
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
        connect(clipboard, &QClipboard::dataChanged, this, &WaitingClipboard::changed);
        answer.start();
    }

    void changed()
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        // The compositor announcing the offer back, or Qt forgetting an announcement.
        if (clipboard->ownsClipboard())
            return;
        if (!refused) {
            // The source was cancelled: refused, or replaced by another program's copy.
            refused = answer.isActive() && !holdsAnotherSelection(clipboard);
            answer.stop();
            if (!refused)
                finish();
        } else if (holdsAnotherSelection(clipboard)) {
            finish();
        } else {
            refused = false;
            data = std::move(again);
            offer();
        }
    }

    void finish()
    {
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        deleteLater();
    }

    std::unique_ptr<QMimeData> data;
    std::unique_ptr<QMimeData> again;
    // The last offer was refused: the data waits for the compositor to announce the selection.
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
        keepClipboard(data,
                      [](QMimeData *kept) { QGuiApplication::clipboard()->setMimeData(kept); });
        return;
    }
    keepClipboard(data, [window](QMimeData *kept) { new WaitingClipboard(window, kept); });
}
