// The message editor: the message rule applied to every change of its document, and each way in
// cut to what can fit before it reaches the document.
#include "mainwindow/messageedit.h"

#include "message/codepage.h"
#include "message/messagerule.h"
#include "message/offeredtext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTextDocumentFragment>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// The text document takes U+FDD0 and U+FDD1 as frame marks and makes block separators of them
// before the rule sees the change; so every noncharacter becomes '?' as it comes, before the
// document has it. U+2028 and U+2029 are left to become line breaks: the document holds every
// line break as one of them, and a save stores each as CR LF, so what shows is what is stored.
QString withoutNoncharacters(QString text)
{
    std::replace_if(
        text.begin(), text.end(), [](QChar c) { return c.isNonCharacter(); },
        QChar(CodePage::Substitute));
    return text;
}

} // namespace

MessageEdit::MessageEdit(Paste &paste, QWidget *parent)
    : QTextEdit(parent)
    , pasting(paste)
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

    // Every change of the text, whatever made it, ends in the document's contentsChanged.
    connect(document(), &QTextDocument::contentsChanged, this, &MessageEdit::admitChange);
}

MessageEdit::~MessageEdit()
{
    forgetPastes();
}

QString MessageEdit::text() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, LineBreak);
    raw.replace(QChar::LineSeparator, LineBreak);
    return raw;
}

qsizetype MessageEdit::textLength() const
{
    return MessageRule::countedLength(document()->toRawText());
}

void MessageEdit::setText(const QString &text)
{
    const qsizetype terminator = text.indexOf(QChar(u'\0'));
    const QString held = terminator < 0 ? text : text.left(terminator);
    if (held == this->text())
        return;
    forgetPastes();
    setPlainText(held);
}

void MessageEdit::clearAll()
{
    forgetPastes();
    setUpdatesEnabled(false);
    clear();
    setUpdatesEnabled(true);
    Q_EMIT changed();
}

void MessageEdit::setCaret(int position)
{
    QTextCursor caret = textCursor();
    caret.setPosition(position);
    setTextCursor(caret);
}

QMimeData *MessageEdit::selectionForClipboard() const
{
    return textCursor().hasSelection() ? createMimeDataFromSelection() : nullptr;
}

void MessageEdit::pasteFromClipboard()
{
    pasteAtCaret(Paste::Selection::Clipboard);
}

void MessageEdit::removeSelection()
{
    QTextCursor caret = textCursor();
    caret.removeSelectedText();
    setTextCursor(caret);
}

void MessageEdit::admitChange()
{
    if (admitting)
        return;
    {
        const QScopedValueRollback<bool> rollback(admitting, true);
        const bool corrected = admit();
        const QString raw = document()->toRawText();
        if (corrected && raw == ruledText) {
            dropEmptyStep();
            return;
        }
        ruledText = raw;
        if (corrected)
            ensureCursorVisible();
    }
    Q_EMIT changed();
}

bool MessageEdit::admit()
{
    const std::optional<MessageRule::Correction> correction =
        MessageRule::correction(ruledText, document()->toRawText(), textCursor().position(), limit);
    if (!correction)
        return false;
    QTextCursor cursor(document());
    cursor.joinPreviousEditBlock();
    cursor.setPosition(int(correction->position));
    cursor.setPosition(int(correction->position + correction->length), QTextCursor::KeepAnchor);
    cursor.insertText(correction->text);
    cursor.endEditBlock();
    return true;
}

void MessageEdit::dropEmptyStep()
{
    // The last undo step is the change together with its correction, which left the text as it
    // was. Undone, it leaves nothing for redo; anything else is put back as it was.
    if (!document()->isUndoAvailable())
        return;
    document()->undo();
    if (document()->toRawText() == ruledText)
        document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    else
        document()->redo();
}

qsizetype MessageEdit::room() const
{
    return MessageRule::room(document()->toRawText(), textCursor().selection().toRawText(), limit);
}

void MessageEdit::keyPressEvent(QKeyEvent *event)
{
    // QTextEdit would read the clipboard through Qt, which waits for its owner.
    if (event->matches(QKeySequence::Paste)) {
        pasteAtCaret(Paste::Selection::Clipboard);
        event->accept();
        return;
    }
    const bool cut = event->matches(QKeySequence::Cut);
    if (cut || event->matches(QKeySequence::Copy)) {
        event->accept();
        if (!textCursor().hasSelection())
            return;
        if (cut)
            Q_EMIT cutRequested();
        else
            Q_EMIT copyRequested();
        return;
    }
    // A key may bring any amount of text; only what can fit goes on, noncharacters made '?'.
    const QString typed = event->text();
    const qsizetype fits = room();
    const QString handed =
        withoutNoncharacters(typed.left(MessageRule::fittingPrefix(typed, fits)));
    if (handed != typed) {
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                           event->nativeVirtualKey(), event->nativeModifiers(), handed,
                           event->isAutoRepeat(), quint16(event->count()));
        typeKey(&replaced, fits);
        event->setAccepted(replaced.isAccepted());
        return;
    }
    typeKey(event, fits);
}

void MessageEdit::typeKey(QKeyEvent *event, qsizetype fits)
{
    // QTextEdit merges plain typing into one undo step. A key whose text the rule would change or
    // cut is handled in an edit block of its own, so that the correction joins the key's own step
    // and not the typing before it.
    const QString typed = event->text();
    if (MessageRule::admitted(typed) == typed && MessageRule::countedLength(typed) <= fits) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor step(document());
    step.beginEditBlock();
    QTextEdit::keyPressEvent(event);
    step.endEditBlock();
}

void MessageEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // QTextEdit would read the primary selection through Qt, which waits for its owner.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        setTextCursor(cursorForPosition(event->position().toPoint()));
        pasteAtCaret(Paste::Selection::Primary);
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

bool MessageEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return OfferedText::offersText(*source);
}

void MessageEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // The commit replaces the selection and the characters it names around the caret, each of
    // which makes room for two at most.
    const QString commit = event->commitString();
    const qsizetype fits = room() + 2 * qsizetype(event->replacementLength());
    const QString handed =
        withoutNoncharacters(commit.left(MessageRule::fittingPrefix(commit, fits)));
    if (handed == commit) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(handed, event->replacementStart(), event->replacementLength());
    QTextEdit::inputMethodEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void MessageEdit::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    // The source may hold a whole document: its text is read once, and only the start of it that
    // can fit is decoded and handed on to be inserted and laid out.
    insertOffered(OfferedText::fittingText(*source, room()));
}

void MessageEdit::insertOffered(const QString &text)
{
    // Only the text is taken in; formatting never is.
    QMimeData fitting;
    fitting.setText(withoutNoncharacters(text));
    QTextEdit::insertFromMimeData(&fitting);
}

void MessageEdit::pasteAtCaret(Paste::Selection selection)
{
    const QTextCursor caret = textCursor();
    auto place = std::make_shared<PastePlace>();
    place->start = QTextCursor(document());
    place->start.setPosition(caret.selectionStart());
    place->end = QTextCursor(document());
    place->end.setPosition(caret.selectionEnd());
    place->start.setKeepPositionOnInsert(true);
    place->end.setKeepPositionOnInsert(true);
    pastePlaces.push_back(place);
    pasting.paste(selection, {[this, place] { return roomAt(*place); },
                              [this, place](const QString &text) { insertArrived(*place, text); }});
}

QTextCursor MessageEdit::rangeOf(const PastePlace &place) const
{
    QTextCursor range(document());
    range.setPosition(place.start.position());
    range.setPosition(std::max(place.start.position(), place.end.position()),
                      QTextCursor::KeepAnchor);
    return range;
}

qsizetype MessageEdit::roomAt(const PastePlace &place) const
{
    return MessageRule::room(document()->toRawText(), rangeOf(place).selection().toRawText(),
                             limit);
}

void MessageEdit::insertArrived(const PastePlace &place, const QString &text)
{
    const QTextCursor range = rangeOf(place);
    // Inserted as a paste at the caret is, with the caret there, which then goes back to where
    // the user left it (moved along by the paste where it lay at or after the paste's place).
    const QTextCursor caret = textCursor();
    const int from = range.selectionStart();
    setTextCursor(range);
    insertOffered(text);
    const int to = textCursor().position();
    setTextCursor(caret);
    // Pastes asked after this one at its place go after it.
    std::erase_if(pastePlaces,
                  [](const std::weak_ptr<PastePlace> &held) { return held.expired(); });
    for (const std::weak_ptr<PastePlace> &held : pastePlaces) {
        const std::shared_ptr<PastePlace> other = held.lock();
        if (!other || other.get() == &place)
            continue;
        for (QTextCursor *edge : {&other->start, &other->end}) {
            if (edge->position() == from)
                edge->setPosition(to);
        }
    }
}

void MessageEdit::forgetPastes()
{
    pasting.forgetPending();
    pastePlaces.clear();
}

QMimeData *MessageEdit::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    QString plain = textCursor().selection().toRawText();
    plain.replace(QChar::ParagraphSeparator, u'\n');
    plain.replace(QChar::LineSeparator, u'\n');
    data->setText(plain);
    return data;
}
