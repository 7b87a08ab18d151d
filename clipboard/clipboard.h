// The clipboard: the program's side of copy and of the hand-over of the copied text after the
// program's end. This is the one place that tells the hand-over as the code does it (what each
// desktop then does: docs/design.md; the messages on the wire: protocol.h).
//
// The clipboard belongs to the program that set it and goes with it. So from the first copy on,
// a keeper waits beside the program, a small program of its own without Qt: `clipboard-keeper`
// (x11/) on X11, `clipboard-keeper-wayland` (wayland/) on Wayland, started only from
// the program's own libexec folder (keeperprogram.h) and detached from it (detached.h). Each
// copy sends it the text first and only then sets the clipboard (handover.h), so that whatever
// ends the program (its end, a signal, a crash, kill -9), the keeper has the text copied last.
// As soon as the program's ownership ends without another program having set the clipboard, the
// keeper takes it over, unless a clipboard manager or the compositor keeps the text; it ends once
// another program copies or the display goes away, and a copy after that starts a new one. The
// Wayland keeper tells the program's offers from others' by a type of the program's own, so it
// watches before the first offer is made; under Xwayland the X11 keeper hands the text on to the
// Wayland keeper. On Wayland an offer waits for the window to have the keys, and after KWin's
// refusal is made again only as the keeper's answer allows (waylandoffer.h, clipboardoffer.h).
#pragma once

#include <QObject>

#include <memory>

class Handover;
class QMimeData;
class QWidget;

// One for the program, owned by its composition and handed to the windows that copy.
class Clipboard : public QObject {
public:
    Clipboard();
    Clipboard(const Clipboard &) = delete;
    Clipboard &operator=(const Clipboard &) = delete;
    ~Clipboard() override;

    // Puts `data`, which it takes, on the clipboard on behalf of the window of `widget`, and
    // hands its text to the keeper; a later copy for the same window replaces data that still
    // waits for the window to have the keys.
    void copy(QWidget &widget, QMimeData *data);

private:
    std::unique_ptr<Handover> handover;
};
