#include "mainwindow/messageedit.h"

#include "desktop/clipboardowner.h"
#include "message/codepage.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextDocumentFragment>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

bool isBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// How many characters a piece of the document's raw text stands for: a break counts two.
qsizetype countedLength(QStringView raw)
{
    return raw.size() + std::count_if(raw.begin(), raw.end(), isBreak);
}

// Whether the message file stores the character and reads it back as it was: not NUL and
// Ctrl-Z, which end the text when it is read, nor a lone CR or LF, which is read as a line break.
bool storable(QChar c)
{
    return CodePage::contains(c) && c != u'\0' && c != u'\x1a' && c != u'\r' && c != u'\n';
}

// The text composed as far as the code page holds the composed characters, with every code point
// other than a line break that the message file cannot store made one '?' (a character beyond
// the 16-bit range, which arrives as a surrogate pair, too).
QString admitted(QStringView text)
{
    const QString composed = CodePage::composed(text);
    QString result;
    result.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed[i];
        if (c.isHighSurrogate() && i + 1 < composed.size() && composed[i + 1].isLowSurrogate())
            ++i;
        result.append(isBreak(c) || storable(c) ? c : QChar(CodePage::Substitute));
    }
    return result;
}

// How long a start of `text` is enough for everything of it that fits into `room` characters at
// the caret, found without composing or converting the rest. The rule makes one character of each
// code point at most, and composing joins combining marks to the character before them, at most
// one mark each (see CodePage::MostMarksComposed): so each character that is no combining mark
// stands for at least one character, a line break for two (a CR LF pair for one break), the first
// mark after a character (or at the start, after the one before the caret) for none, and every
// further mark for one. The start ends once more than `room` is certain, never inside a surrogate
// or a CR LF pair, and after a character's first mark; what the rule keeps of it is what it would
// keep of the whole text, but where more marks than fit follow one character and a later one of
// them would have composed with it.
qsizetype fittingPrefix(QStringView text, qsizetype room)
{
    qsizetype counted = 0;
    int composable = CodePage::MostMarksComposed;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (QChar::combiningClass(code) == 0) {
            if (counted > room)
                break;
            const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
            counted += isBreak(text[i]) || text[i] == u'\r' || text[i] == u'\n' ? 2 : 1;
            composable = CodePage::MostMarksComposed;
            if (crlf)
                ++i;
        } else if (composable > 0) {
            --composable;
        } else {
            if (counted > room)
                break;
            ++counted;
        }
        i += pair ? 2 : 1;
    }
    return i;
}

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

// A drop or paste of files from a file manager: their addresses are no message text.
bool onlyFileAddresses(const QMimeData *source)
{
    const QList<QUrl> urls = source->urls();
    return !urls.isEmpty() &&
           std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

qsizetype commonPrefix(QStringView a, QStringView b)
{
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

qsizetype commonSuffix(QStringView a, QStringView b)
{
    return std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin();
}

} // namespace

MessageEdit::MessageEdit(QWidget *parent)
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

    // Every change of the text, whatever made it, ends in the document's contentsChanged.
    connect(document(), &QTextDocument::contentsChanged, this, &MessageEdit::admitChange);
}

QString MessageEdit::text() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, LineBreak);
    raw.replace(QChar::LineSeparator, LineBreak);
    return raw;
}

void MessageEdit::setText(const QString &text)
{
    const qsizetype terminator = text.indexOf(QChar(u'\0'));
    const QString held = terminator < 0 ? text : text.left(terminator);
    if (held == this->text())
        return;
    setPlainText(held);
}

void MessageEdit::clearLines()
{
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

void MessageEdit::copyToClipboard()
{
    if (textCursor().hasSelection())
        setClipboardFromWindow(this, createMimeDataFromSelection());
}

void MessageEdit::cutToClipboard()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    setClipboardFromWindow(this, createMimeDataFromSelection());
    cursor.removeSelectedText();
}

void MessageEdit::pasteFromClipboard()
{
    paste();
}

void MessageEdit::clearText()
{
    clear();
}

void MessageEdit::admitChange()
{
    if (Admitting)
        return;
    {
        const QScopedValueRollback<bool> admitting(Admitting, true);
        const bool corrected = admit();
        const QString raw = document()->toRawText();
        if (corrected && raw == Admitted) {
            dropEmptyStep();
            return;
        }
        Admitted = raw;
        if (corrected)
            ensureCursorVisible();
    }
    Q_EMIT changed();
}

bool MessageEdit::admit()
{
    // What came is what lies between the parts that stayed as they were at either end. Where the
    // same characters came as stood beside them, it is taken to end at the caret, as an insertion
    // leaves it.
    const QString raw = document()->toRawText();
    const qsizetype suffix =
        std::min(commonSuffix(raw, Admitted), raw.size() - textCursor().position());
    const qsizetype prefix =
        commonPrefix(QStringView(raw).chopped(suffix), QStringView(Admitted).chopped(suffix));
    // The character before may compose with what came, as an 'e' with a combining accent does.
    const qsizetype start = prefix > 0 ? prefix - 1 : prefix;
    const QStringView came = QStringView(raw).sliced(start, raw.size() - suffix - start);
    QString kept = admitted(came);
    if (MaxLength > 0) {
        // What does not fit goes from the end of what came, a line break with both characters.
        qsizetype excess =
            countedLength(raw) - countedLength(came) + countedLength(kept) - MaxLength;
        while (excess > 0 && kept.size() > prefix - start) {
            excess -= countedLength(QStringView(kept).last(1));
            kept.chop(1);
        }
    }
    if (kept == came)
        return false;

    // Only what differs is replaced, so that the caret stays where the change left it.
    const qsizetype head = commonPrefix(kept, came);
    const qsizetype tail =
        commonSuffix(QStringView(kept).sliced(head), QStringView(came).sliced(head));
    QTextCursor correction(document());
    correction.joinPreviousEditBlock();
    correction.setPosition(int(start + head));
    correction.setPosition(int(start + came.size() - tail), QTextCursor::KeepAnchor);
    correction.insertText(kept.sliced(head, kept.size() - head - tail));
    correction.endEditBlock();
    return true;
}

void MessageEdit::dropEmptyStep()
{
    // The last undo step is the change together with its correction, which left the text as it
    // was. Undone, it leaves nothing for redo; anything else is put back as it was.
    if (!document()->isUndoAvailable())
        return;
    document()->undo();
    if (document()->toRawText() == Admitted)
        document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    else
        document()->redo();
}

qsizetype MessageEdit::room() const
{
    if (MaxLength <= 0)
        return std::numeric_limits<qsizetype>::max();
    return MaxLength - countedLength(document()->toRawText()) +
           countedLength(textCursor().selection().toRawText());
}

void MessageEdit::keyPressEvent(QKeyEvent *event)
{
    // A key may bring any amount of text; only what can fit goes on, noncharacters made '?'.
    const QString typed = event->text();
    const qsizetype fits = room();
    const QString handed = withoutNoncharacters(typed.left(fittingPrefix(typed, fits)));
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
    if (admitted(typed) == typed && countedLength(typed) <= fits) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor step(document());
    step.beginEditBlock();
    QTextEdit::keyPressEvent(event);
    step.endEditBlock();
}

bool MessageEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText() && !onlyFileAddresses(source);
}

void MessageEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // The commit replaces the selection and the characters it names around the caret, each of
    // which makes room for two at most.
    const QString commit = event->commitString();
    const qsizetype fits = room() + 2 * qsizetype(event->replacementLength());
    const QString handed = withoutNoncharacters(commit.left(fittingPrefix(commit, fits)));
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
    // can fit is handed on to be inserted and laid out. Only the text is taken in anyway;
    // formatting never is.
    const QString text = source->text();
    QMimeData fitting;
    fitting.setText(withoutNoncharacters(text.left(fittingPrefix(text, room()))));
    QTextEdit::insertFromMimeData(&fitting);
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
