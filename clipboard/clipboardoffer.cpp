// What becomes of an offer to a Wayland compositor that may refuse it.
#include "clipboard/clipboardoffer.h"

void ClipboardOffer::made()
{
    state = State::Offered;
    changesWhileOwned = 0;
}

// KWin refuses an offer by cancelling its source at once, before it tells anything else about
// the clipboard. An offer it takes, it announces back as the selection at once; a later
// cancellation is another program's copy, which stands. Qt reports each announcement as a
// change, and one more when keyboard focus leaves after an announcement. So a cancellation is the
// refusal only when it comes within the refusal time, with no selection announced, after at most
// one change reported while the program owned the clipboard. As focus comes back, KWin announces
// the selection as it stands; the keeper, which sees every change of the selection, tells whether
// another program's copy came since the refused offer.
ClipboardOffer::Step ClipboardOffer::changed(const Change &change)
{
    switch (state) {
    case State::Offered:
        if (change.owned) {
            ++changesWhileOwned;
            return Step::Wait;
        }
        if (change.withinRefusalTime && !change.anotherSelection && changesWhileOwned <= 1) {
            state = State::Refused;
            return Step::Refused;
        }
        state = State::Ended;
        return Step::Stand;
    case State::Refused:
        if (change.owned)
            return Step::Wait;
        announcedAnother = change.anotherSelection;
        announcedWithinFocusReturnTime = change.withinFocusReturnTime;
        state = State::Asking;
        return Step::AskKeeper;
    case State::Asking:
        return Step::Wait;
    case State::Ended:
        break;
    }
    return Step::Stand;
}

// Without a keeper to ask, the announcement as focus comes back from the menu is the clipboard
// from before the command; once they have been away longer, only an announcement of no
// selection at all is made good.
ClipboardOffer::Step ClipboardOffer::answered(KeeperAnswer answer)
{
    if (state != State::Asking)
        return Step::Wait;
    const bool offerAgain =
        answer == KeeperAnswer::NoOtherOffer ||
        (answer == KeeperAnswer::NoKeeper && (announcedWithinFocusReturnTime || !announcedAnother));
    state = offerAgain ? State::Offered : State::Ended;
    return offerAgain ? Step::OfferAgain : Step::Stand;
}
