/*
 * Keeps a plain-text box within its limit by passing typed, pasted and input-method text through
 * fitting(), which unifies line breaks, restricts the characters and cuts what is too long. Keys
 * and pastes get there by insertLimited(), input-method commits directly; setText() does not apply
 * the limit. The document holds one separator per line break, so text() and the counting turn each
 * into two characters. The public calls that change the text end with Dispatch::raisePending(),
 * which passes on an error kept from a change handler that ran inside the Qt call.
 */
#include "richedit.h"

#include "codepage.h"
#include "dispatch.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocumentFragment>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// How many characters a piece of the document's raw text stands for: a break counts two.
qsizetype countedLength(QStringView raw)
{
    // Each separator is already counted once in size(), so one more is added: two letters, a break
    // and a letter are 4 raw characters and count as 5.
    return raw.size() + raw.count(QChar::ParagraphSeparator) + raw.count(QChar::LineSeparator);
}

bool isPrintable(QStringView typed)
{
    // Judged by the first character alone; Backspace, Tab and Escape deliver control characters
    // and so fall through to Qt's key handling.
    return !typed.isEmpty() && typed.front() >= u' ' && typed.front() != u'\x7f';
}

} // namespace

TRichEdit::TRichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setLineWrapMode(WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Hide the selection while the box has no focus: unfocused, it paints in the inactive group.
    QPalette colours = palette();
    colours.setBrush(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(QPalette::Inactive, QPalette::Text));
    setPalette(colours);

    connect(this, &QTextEdit::textChanged, this, &TRichEdit::changed);
}

QString TRichEdit::text() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, LineBreak);
    raw.replace(QChar::LineSeparator, LineBreak);
    return raw;
}

void TRichEdit::setText(const QString &text)
{
    const qsizetype terminator = text.indexOf(QChar(u'\0'));
    const QString held = terminator < 0 ? text : text.left(terminator);
    // Compared in the CR LF form, so a text with bare LF breaks never matches a box with several
    // lines and is set again.
    if (held == this->text())
        return;
    setPlainText(held);
    Dispatch::raisePending();
}

void TRichEdit::clearLines()
{
    setUpdatesEnabled(false);
    clear();
    setUpdatesEnabled(true);
    Q_EMIT changed();
    Dispatch::raisePending();
}

void TRichEdit::setCaret(int position)
{
    QTextCursor caret = textCursor();
    caret.setPosition(position);
    setTextCursor(caret);
}

void TRichEdit::copyToClipboard()
{
    copy();
}

void TRichEdit::cutToClipboard()
{
    cut();
    Dispatch::raisePending();
}

void TRichEdit::pasteFromClipboard()
{
    paste();
    Dispatch::raisePending();
}

void TRichEdit::clearText()
{
    clear();
    Dispatch::raisePending();
}

QString TRichEdit::fitting(QStringView text) const
{
    QString normalised = text.toString();
    // Pairs go first; otherwise the CR of a CR LF would become a second line break.
    normalised.replace(LineBreak, QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    normalised = CodePage::restricted(normalised);
    if (MaxLength <= 0)
        return normalised;

    const qsizetype selected = countedLength(textCursor().selection().toRawText());
    // The selection will be replaced, so its length is free again. With a limit of 10, 9
    // characters held and 2 of them selected, room is 3: of "a", break, "b", the letter leaves 2,
    // the break 0, and "b" no longer fits.
    qsizetype room = MaxLength - (textLength() - selected);
    qsizetype taken = 0;
    for (const QChar c : std::as_const(normalised)) {
        room -= c == u'\n' ? LineBreak.size() : 1;
        if (room < 0)
            break;
        ++taken;
    }
    return normalised.left(taken);
}

void TRichEdit::insertLimited(QStringView text)
{
    const QString fit = fitting(text);
    if (fit.isEmpty())
        return;
    insertPlainText(fit);
    ensureCursorVisible();
}

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertLimited(u"\n");
        event->accept();
    } else if (isPrintable(event->text()) &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        insertLimited(event->text());
        event->accept();
    } else {
        // Arrows, deletion and shortcuts stay with Qt; a paste shortcut comes back through
        // insertFromMimeData(), so the limit still holds.
        QTextEdit::keyPressEvent(event);
    }
}

void TRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Without a commit string the event only updates the composition, which is not yet part of the
    // document's text.
    if (event->commitString().isEmpty()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent limited(event->preeditString(), event->attributes());
    limited.setCommitString(fitting(event->commitString()), event->replacementStart(),
                            event->replacementLength());
    QTextEdit::inputMethodEvent(&limited);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText())
        insertLimited(source->text());
}

QMimeData *TRichEdit::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    QString plain = textCursor().selection().toRawText();
    plain.replace(QChar::ParagraphSeparator, u'\n');
    plain.replace(QChar::LineSeparator, u'\n');
    data->setText(plain);
    return data;
}
