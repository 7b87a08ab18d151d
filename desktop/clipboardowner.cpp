#include "desktop/clipboardowner.h"

#include "keeper/clipboardkeeper.h"
#include "keeper/platformname.h"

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

// How long after a refusal the keys count as coming back from the menu that has just closed
// (within a frame or two): a clipboard that the compositor announces then is the one from before
// the command. A user who has gone to another window meanwhile takes longer to come back.
constexpr std::chrono::seconds ReturnTime{2};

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
// client as the selection at once; a later cancellation is another program's copy, which
// stands. Qt reports each announcement as a change, and one more when the keys leave after an
// announcement (it forgets the announced selection then). So a cancellation is the refusal of
// the offer only when it comes within a round trip, with Qt knowing of no announced selection,
// after at most one change reported while the program owned the clipboard: a refusal follows at
// most the keys' leaving, while an offer taken shows its announcement, and then either the
// announced selection when another program's copy cancels it, or the keys' leaving as well. As
// the keys come back, KWin announces the selection as it stands, and the data is offered again,
// as often as it is refused. Once the keys have been away longer than a menu takes to close,
// another program may have copied meanwhile: the data is then offered again only where the
// announcement shows no selection at all, and a selection shown there stands.
class WaitingClipboard : public QObject {
public:
    WaitingClipboard(QWindow *window, QMimeData *waiting)
        : QObject(window)
        , data(waiting)
    {
        answer.setSingleShot(true);
        answer.setInterval(RefusalTime);
        connect(&answer, &QTimer::timeout, this, &WaitingClipboard::finish);
        returning.setSingleShot(true);
        returning.setInterval(ReturnTime);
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
        changesWhileOwned = 0;
        // The keeper beside the program gets the text first, and on a first copy it is started
        // only now that the window has the keys: started while they come back from a menu, on a
        // slow machine, it could leave KWin giving them to nobody.
        keepClipboard(data.release(), [this, clipboard](QMimeData *kept) {
            again = copyOf(*kept);
            clipboard->setMimeData(kept);
        });
        // Connected after the offer, so that Qt's report of the offer itself does not call it.
        connect(clipboard, &QClipboard::dataChanged, this, &WaitingClipboard::changed);
        answer.start();
    }

    void changed()
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        // The compositor announcing the offer back, or Qt forgetting an announcement.
        if (clipboard->ownsClipboard()) {
            ++changesWhileOwned;
            return;
        }
        if (!refused) {
            // The source was cancelled: refused, or replaced by another program's copy.
            refused =
                answer.isActive() && !holdsAnotherSelection(clipboard) && changesWhileOwned <= 1;
            answer.stop();
            if (refused)
                returning.start();
            else
                finish();
        } else if (returning.isActive() || !holdsAnotherSelection(clipboard)) {
            refused = false;
            returning.stop();
            data = std::move(again);
            offer();
        } else {
            finish();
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
    // The changes that Qt reported since the last offer while the program owned the clipboard.
    int changesWhileOwned = 0;
    // Runs from each offer until the compositor may have refused it.
    QTimer answer;
    // Runs from a refusal for as long as the keys count as coming back from the closed menu.
    QTimer returning;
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
    new WaitingClipboard(window, data);
}
