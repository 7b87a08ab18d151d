// The clipboard: the program's side of copy and of the hand-over of the copied text after the
// program's end (the hand-over on each desktop: docs/design.md, "The clipboard"; the messages
// to the keepers: protocol.h). How the classes fit together:
// - Clipboard, one for the program, owned by the composition and handed to the main window,
//   takes each copy: on X11 straight to the Handover, on Wayland through a WaylandOffer, which
//   waits until the window has the keyboard focus and, after KWin's refusal, offers again as
//   ClipboardOffer decides;
// - Handover starts the keeper beside the program on the first copy, and again after another
//   program's copy ended it, from the folder that keeperprogram.h finds and detached from the
//   program (detached.h); it sends the keeper each text before the data goes on the clipboard,
//   so that however the program ends the keeper has the text copied last, and asks the Wayland
//   keeper after a refusal;
// - the keeper programs, without Qt: `clipboard-keeper-wayland` in wayland/ (data-control) and
//   `clipboard-keeper` in x11/.
// Paste is the Paste's (paste.h), owned beside the Clipboard: it reads another program's
// selection with the platform's SelectionReader (selectionreader.h), not through Qt's clipboard,
// which waits for the owner on the GUI thread.
#pragma once

#include <QObject>

#include <memory>

class Handover;
class QMimeData;
class QWidget;

// One for the program, owned by its composition and handed to the windows that copy.
class Clipboard : public QObject {
public:
    // With the hand-over to the keeper of Qt's platform plug-in.
    Clipboard();
    // With `handover` (a test's, with a keeper of its own).
    explicit Clipboard(std::unique_ptr<Handover> handover);
    Clipboard(const Clipboard &) = delete;
    Clipboard &operator=(const Clipboard &) = delete;
    ~Clipboard() override;

    // Puts `data`, which it takes, on the clipboard on behalf of the window of `widget`, and
    // hands its text to the keeper; a later copy for the same window replaces data that still
    // waits for the window to have the keyboard focus.
    void copy(QWidget &widget, QMimeData *data);

private:
    std::unique_ptr<Handover> handover;
};
