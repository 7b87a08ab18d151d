// A copy waiting for the window's keyboard focus before it is offered to the compositor.
#include "clipboard/waylandoffer.h"

#include "clipboard/handover.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWindow>

#include <chrono>

namespace {

// How long after an offer a cancellation counts as the compositor's refusal of it: the
// compositor answers at once, within a round trip.
constexpr std::chrono::seconds RefusalTime{1};

// How long after a refusal the keys count as coming back from the menu that has just closed
// (within a frame or two), where no keeper beside the program can tell whether another program
// copied since: a clipboard that the compositor announces then is the one from before the
// command. A user who has gone to another window meanwhile takes longer to come back.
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

} // namespace

WaylandOffer::WaylandOffer(QWindow *window, QMimeData *waiting, Handover &handover)
    : QObject(window)
    , handover(handover)
    , data(waiting)
{
    answer.setSingleShot(true);
    answer.setInterval(RefusalTime);
    connect(&answer, &QTimer::timeout, this, &WaylandOffer::finish);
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

WaylandOffer::~WaylandOffer() = default;

void WaylandOffer::offer()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    disconnect(clipboard, nullptr, this, nullptr);
    fate.made();
    // The keeper beside the program gets the text first, and on a first copy it is started only
    // now that the window has the keys: started while they come back from a menu, on a slow
    // machine, it could leave KWin giving them to nobody.
    again = copyOf(*data);
    handover.set(data.release(), this, [this, clipboard] {
        // Connected once the offer is made, so that Qt's report of the offer itself does not
        // call it.
        connect(clipboard, &QClipboard::dataChanged, this, &WaylandOffer::changed);
        answer.start();
    });
}

void WaylandOffer::changed()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool owned = clipboard->ownsClipboard();
    const ClipboardOffer::Change change{owned, !owned && holdsAnotherSelection(clipboard),
                                        answer.isActive(), returning.isActive()};
    if (!owned)
        answer.stop();
    take(fate.changed(change));
}

void WaylandOffer::take(ClipboardOffer::Step step)
{
    switch (step) {
    case ClipboardOffer::Step::Wait:
        break;
    case ClipboardOffer::Step::Refused:
        returning.start();
        break;
    case ClipboardOffer::Step::AskKeeper:
        handover.ask(this, [this](KeeperAnswer said) { take(fate.answered(said)); });
        break;
    case ClipboardOffer::Step::OfferAgain:
        returning.stop();
        data = std::move(again);
        offer();
        break;
    case ClipboardOffer::Step::Stand:
        finish();
        break;
    }
}

void WaylandOffer::finish()
{
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    deleteLater();
}
