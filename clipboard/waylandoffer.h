// A copy on its way to the clipboard of a Wayland compositor. A compositor takes the clipboard
// only from the client whose surface has the keyboard focus, and a command chosen from the
// keyboard menu runs while the focus is on its way back to the window; KWin then refuses the
// offer and keeps what it held. So the data waits until Qt reports the window focused, and is
// offered again after a refusal as ClipboardOffer decides.
#pragma once

#include "clipboard/clipboardoffer.h"

#include <QObject>
#include <QTimer>

#include <memory>

class Handover;
class QMimeData;
class QWindow;

// A child of the window, so that it goes with it; a later copy for the window deletes it.
class WaylandOffer : public QObject {
    Q_OBJECT

public:
    // Offers `waiting`, which it takes, through `handover` once the window has keyboard focus.
    WaylandOffer(QWindow *window, QMimeData *waiting, Handover &handover);
    ~WaylandOffer() override;

private:
    void offer();
    void changed();
    void perform(ClipboardOffer::Step step);
    void finish();

    Handover &handover;
    std::unique_ptr<QMimeData> data;
    // A copy of the data offered, to offer again after a refusal.
    std::unique_ptr<QMimeData> retryData;
    // The state machine that decides, from each change of the clipboard, what comes next.
    ClipboardOffer stateMachine;
    // Runs from each offer for as long as the compositor may still refuse it (RefusalTime).
    QTimer refusalTimer;
    // Runs from a refusal for as long as keyboard focus counts as coming back from the closed
    // menu (FocusReturnTime).
    QTimer focusReturnTimer;
};
