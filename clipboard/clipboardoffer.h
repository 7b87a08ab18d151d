// What becomes of an offer of the clipboard to a Wayland compositor that may refuse it (KWin, as
// keyboard focus comes back from a closing menu): from the compositor's reports and the keeper's
// answer, whether it stands, waits, or is made again. Kept apart from Qt's clipboard so that any
// sequence of refusals and other programs' copies can be played through it.
#pragma once

// What the Wayland keeper beside the program answers when asked whether another client's offer
// has been the selection since the text sent to it last (protocol.h).
enum class KeeperAnswer { NoOtherOffer, AnotherOffer, NoKeeper };

class ClipboardOffer {
public:
    // A change of the clipboard as Qt reports it, and the times running then.
    struct Change {
        // The program owns the clipboard: the compositor announced its offer back, or Qt forgot
        // an announcement as keyboard focus left.
        bool owned = false;
        // Not owned: the compositor announced another program's selection rather than none.
        bool anotherSelection = false;
        // The compositor may still refuse the offer (RefusalTime since it was made).
        bool withinRefusalTime = false;
        // Keyboard focus counts as coming back from the menu that has just closed
        // (FocusReturnTime since the refusal).
        bool withinFocusReturnTime = false;
    };

    enum class Step {
        // Nothing to do but wait for the next report.
        Wait,
        // The offer was refused: the focus return time starts, and the data waits for focus.
        Refused,
        // Focus has come back: ask the keeper whether another program copied since.
        AskKeeper,
        // Make the offer again.
        OfferAgain,
        // The clipboard as it stands stays: the offer was taken and then replaced, or another
        // program copied after the refusal.
        Stand,
    };

    // The offer has just been made (again).
    void made();
    Step changed(const Change &change);
    Step answered(KeeperAnswer answer);

private:
    enum class State { Offered, Refused, Asking, Ended };
    State state = State::Offered;
    // The changes that Qt reported since the offer while the program owned the clipboard.
    int changesWhileOwned = 0;
    // What the announcement as focus came back showed, for a program without a keeper: another
    // program's selection, and within the focus return time.
    bool announcedAnother = false;
    bool announcedWithinFocusReturnTime = false;
};
