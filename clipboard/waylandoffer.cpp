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

// How long after a refusal keyboard focus counts as coming back from the menu that has just closed
// (within a frame or two), where no keeper beside the program can tell whether another program
// copied since: a clipboard that the compositor announces then is the one from before the
// command. A user who has gone to another window meanwhile takes longer to come back.
constexpr std::chrono::seconds FocusReturnTime{2};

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
    refusalTimer.setSingleShot(true);
    refusalTimer.setInterval(RefusalTime);
    connect(&refusalTimer, &QTimer::timeout, this, &WaylandOffer::finish);
    focusReturnTimer.setSingleShot(true);
    focusReturnTimer.setInterval(FocusReturnTime);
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
    stateMachine.made();
    // The keeper beside the program gets the text first, and on a first copy it is started only
    // now that the window has keyboard focus: started while focus comes back from a menu, on a
    // slow machine, it could leave KWin giving focus to nobody.
    retryData = copyOf(*data);
    handover.set(data.release(), this, [this, clipboard] {
        // Connected once the offer is made, so that Qt's report of the offer itself does not
        // call it.
        connect(clipboard, &QClipboard::dataChanged, this, &WaylandOffer::changed);
        refusalTimer.start();
    });
}

void WaylandOffer::changed()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool owned = clipboard->ownsClipboard();
    const ClipboardOffer::Change change{owned, !owned && holdsAnotherSelection(clipboard),
                                        refusalTimer.isActive(), focusReturnTimer.isActive()};
    if (!owned)
        refusalTimer.stop();
    perform(stateMachine.changed(change));
}

void WaylandOffer::perform(ClipboardOffer::Step step)
{
    switch (step) {
    case ClipboardOffer::Step::Wait:
        break;
    case ClipboardOffer::Step::Refused:
        focusReturnTimer.start();
        break;
    case ClipboardOffer::Step::AskKeeper:
        handover.ask(this, [this](KeeperAnswer answer) { perform(stateMachine.answered(answer)); });
        break;
    case ClipboardOffer::Step::OfferAgain:
        focusReturnTimer.stop();
        data = std::move(retryData);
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
