// The message editor control: a multi-line plain-text box that holds the message under the
// message rule (message/messagerule.h), as a classic 8-bit rich-text edit box behaves. Its text
// is handed out with every line break as the pair CR LF. Enter inserts a line break, Tab moves
// the focus on, there is no context menu, and the selection is hidden while the box has no focus.
//
// The rule holds for whatever enters the box, however it comes (typed with any modifiers, an
// input-method commit, a paste from the clipboard or the X selection, a drop, undo and redo, or
// the program setting the text): before a key, a commit, a paste or a drop reaches the document,
// it is cut to the start of it that can fit at the caret (a paste or a drop decodes no more of
// what it is offered than that start, message/offeredtext.h), and after every change of the
// document the rule corrects what the change brought. The correction joins the change's own undo
// step; a change taken out entirely leaves no undo step behind. Formatting is never taken in, and
// a drop or paste that carries only file addresses inserts nothing.
//
// Every paste (the paste command, the platform's paste keys, the middle button where the
// platform has a primary selection) is asked of the program's Paste (clipboard/paste.h), which
// reads another program's text without waiting for it; a drop stays Qt's. The box keeps each
// paste's place: its text goes in, once it has arrived, where the caret was when it was asked
// (replacing the selection then), as far as it fits then: what the user typed meanwhile stays
// after it, as it was typed after it, and pastes go in in the order asked. The caret stays where
// the user has left it. Setting or emptying the whole text forgets the pastes that have not
// arrived yet.
//
// The copy and cut keys (whatever QKeySequence::Copy and ::Cut are on the platform) put nothing on
// the clipboard themselves: pressed with text selected, they ask with `copyRequested` and
// `cutRequested`, so that every copy goes through the program's clipboard as the menu's do
// (clipboard/clipboard.h); with nothing selected they do nothing.
//
// `changed` is the box's change event: it fires after every change of the text, once the rule has
// been applied, and when an update bracket closes.
#pragma once

#include "clipboard/paste.h"

#include <QTextCursor>
#include <QTextEdit>

#include <memory>
#include <vector>

class MessageEdit : public QTextEdit {
    Q_OBJECT

public:
    // Pastes through `paste`, which outlives the box.
    explicit MessageEdit(Paste &paste, QWidget *parent = nullptr);
    ~MessageEdit() override;

    // The most characters the box holds; 0 for no limit.
    void setLimit(int limit) { this->limit = limit; }

    // The whole text, each line break as CR LF.
    QString text() const;

    // The length of text(): the message's count, in which a line break counts two.
    qsizetype textLength() const;

    // Replaces the whole text, as far as it fits; like a zero-terminated string, it ends at the
    // first NUL. Setting the text the box already holds does nothing.
    void setText(const QString &text);

    // Empties the box inside an update bracket: it is not redrawn until the text is gone, then
    // repainted once, and the change event fires when the bracket closes. Like QTextEdit::clear(),
    // it drops the undo history as well.
    void clearAll();

    // The start of the selection; the caret position when nothing is selected.
    int selectionStart() const { return textCursor().selectionStart(); }

    // Places the caret at `position` with nothing selected.
    void setCaret(int position);

    // The selection as it goes to the clipboard: plain text with line breaks as LF; none when
    // nothing is selected. The caller takes it.
    QMimeData *selectionForClipboard() const;
    // Pastes the clipboard's plain text at the caret within the limit, once it has arrived.
    void pasteFromClipboard();
    // Takes the selected text out, as one undo step.
    void removeSelection();

Q_SIGNALS:
    void changed();
    void copyRequested();
    void cutRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // Applies the rule to the document's last change and reports the change.
    void admitChange();

    // Applies the rule to what came since the text was last admitted; true when it changed it.
    bool admit();

    // Takes back the undo step of a change that the rule took out entirely.
    void dropEmptyStep();

    // Hands a key on to QTextEdit; `fits` is room() before it.
    void typeKey(QKeyEvent *event, qsizetype fits);

    // How many characters typed at the caret still fit, the selection being replaced.
    qsizetype room() const;

    // Inserts `text` at the caret as a paste or a drop does, noncharacters made '?'.
    void insertOffered(const QString &text);

    // Asks the paste for the text of `selection`, to go in at the caret as it stands now.
    void pasteAtCaret(Paste::Selection selection);

    // Where a paste goes: the start and end of the selection as the paste was asked (the caret,
    // where none), each kept in place by the document as the text changes meanwhile, text typed
    // at it going after it.
    struct PastePlace {
        QTextCursor start;
        QTextCursor end;
    };

    // The text that a paste at `place` replaces, selected.
    QTextCursor rangeOf(const PastePlace &place) const;

    // How many characters a paste at `place` may bring, as the text stands now.
    qsizetype roomAt(const PastePlace &place) const;

    // Inserts the text of a paste that has arrived, which fits, at its place.
    void insertArrived(const PastePlace &place, const QString &text);

    // Forgets the pastes that have not yet arrived.
    void forgetPastes();

    int limit = 0;
    bool admitting = false;
    // The text as the rule last left it, the document's raw form.
    QString ruledText;
    Paste &pasting;
    // The places of the pastes not yet arrived, in the order asked; the paste holds each.
    std::vector<std::weak_ptr<PastePlace>> pastePlaces;
};
