// The message editor control: a multi-line plain-text box with a character limit, as a classic
// 8-bit rich-text edit box behaves. Its text is handed out with every line break as the pair
// CR LF, and the limit counts a line break as those two characters, so what the user can type
// is exactly what the counter counts and the message file stores. Only characters of the
// message's code page go in: any other typed, pasted or dropped character becomes '?', and
// formatting is never taken in. Enter inserts a line break, Tab moves the focus on, there is no
// context menu, and the selection is hidden while the box has no focus.
//
// `changed` is the box's change event: it fires after every change of the text, and when an
// update bracket closes.
#pragma once

#include <QTextEdit>

class TRichEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit TRichEdit(QWidget *parent = nullptr);

    // The most characters the user can type or paste; 0 for no limit.
    void setMaxLength(int maxLength) { MaxLength = maxLength; }

    // The whole text, each line break as CR LF.
    QString text() const;

    // The length of text(): a line break counts two.
    qsizetype textLength() const { return text().size(); }

    // Replaces the whole text; like a zero-terminated string, it ends at the first NUL. Setting
    // the text the box already holds does nothing.
    void setText(const QString &text);

    // Empties the lines inside an update bracket: the box is not redrawn until they are gone,
    // then repainted once, and the change event fires when the bracket closes.
    void clearLines();

    // The start of the selection; the caret position when nothing is selected.
    int selStart() const { return textCursor().selectionStart(); }

    // Places the caret at `position` with nothing selected.
    void setCaret(int position);

    // The box's own clipboard operations. The text goes out as plain text with line breaks as
    // LF; paste takes plain text at the caret within the limit.
    void copyToClipboard();
    void cutToClipboard();
    void pasteFromClipboard();

    // Empties the box.
    void clearText();

Q_SIGNALS:
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // The part of `text` that fits under the limit at the caret, whole line breaks only, with
    // line breaks in any form made one '\n' and every character outside the code page a '?'.
    QString fitting(QStringView text) const;

    // Inserts text at the caret, replacing the selection, as far as it fits; when nothing fits,
    // the box stays as it was, selection included.
    void insertLimited(QStringView text);

    int MaxLength = 0;
};
