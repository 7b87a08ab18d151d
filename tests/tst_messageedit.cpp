// The message rule (message/messagerule.h) in the editor, over every way in: what comes is
// composed where the code page holds the composed character, each code point that the message
// file cannot store and read back becomes one '?', and only what fits under 255 (a line break
// counting two) stays, as one undo step; however much comes, only about what fits reaches the
// document. tst_messagerule holds the rule's own cases.
#include "clipboard/clipboard.h"
#include "clipboard/paste.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"
#include "message/codepage.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace WidgetTesting;

namespace {

// The order counts: everyWayIn_data() picks the three keys with a modifier as not Key and at most
// CtrlKey, so a new way that is no key has to come after CtrlKey. The values cross the test data
// as int and are cast back to Way in the test.
enum class Way { Key, MetaKey, CtrlAltKey, CtrlKey, InputMethod, PasteCommand, PasteKey, Drop };

struct WayName {
    Way way;
    const char *name;
};

// The names start the row tags. largeTextIsCutBeforeTheDocument_data() looks a way up here and
// uses the result without a check for the end, so each way it lists needs an entry.
const WayName Ways[] = {
    {Way::Key, "key"},
    {Way::MetaKey, "Super+key"},
    {Way::CtrlAltKey, "Ctrl+Alt+key"},
    {Way::CtrlKey, "Ctrl+key"},
    {Way::InputMethod, "input method"},
    {Way::PasteCommand, "paste command"},
    {Way::PasteKey, "Ctrl+V"},
    {Way::Drop, "drop"},
};

// Sends the whole text as one key event, so that several characters, such as e with a combining
// acute, reach the editor together as one entry.
void sendKey(MessageEdit *editor, const QString &text, Qt::KeyboardModifiers modifiers)
{
    // A lone CR or LF stands for the Return key. Other text goes with Key_unknown, so the editor
    // has only the text and the modifiers to go by, and letters that no keyboard key stands for
    // can be sent too.
    if (text == u"\r" || text == u"\n")
        QTest::keyClick(editor, Qt::Key_Return, modifiers);
    else
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, text, modifiers);
}

// Plays a whole drag in the order in which Qt delivers one: enter, move, drop. The events do not
// take over the data, and sendEvent() returns only when the event is handled, so the caller may
// keep the data on the stack and still has to free it when it is on the heap.
void drop(MessageEdit *editor, QMimeData *data)
{
    // cursorRect() is in viewport coordinates, which fits the viewport as the target of the
    // events. Dropping at the caret makes the text land where typed text would, so that a drop can
    // share the expected results of the other ways.
    const QPoint at = editor->cursorRect().center();
    QWidget *target = editor->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

// Brings the text in by one way, as a single entry. The paste ways replace what the clipboard
// holds.
void enter(MainWindow &window, Way way, const QString &text)
{
    MessageEdit *editor = editorOf(window);
    switch (way) {
    case Way::Key:
        sendKey(editor, text, Qt::NoModifier);
        break;
    case Way::MetaKey:
        sendKey(editor, text, Qt::MetaModifier);
        break;
    case Way::CtrlAltKey:
        sendKey(editor, text, Qt::ControlModifier | Qt::AltModifier);
        break;
    case Way::CtrlKey:
        sendKey(editor, text, Qt::ControlModifier);
        break;
    case Way::InputMethod: {
        // The event has no preedit text, only a commit, as when an input method delivers its
        // finished text.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(editor, &commit);
        break;
    }
    case Way::PasteCommand:
        QGuiApplication::clipboard()->setText(text);
        menuItemOf(window, "Einfgen1")->trigger();
        break;
    case Way::PasteKey:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::Drop: {
        QMimeData data;
        data.setText(text);
        drop(editor, &data);
        break;
    }
    }
}

// The editor holding `before` with the caret at its end, or its last character selected.
void prepare(MessageEdit *editor, const QString &before, bool selectLast)
{
    // The tests count undo steps from here on, so they rely on setText() leaving none behind:
    // after a refused entry they expect that no undo is available.
    editor->setText(before);
    editor->moveCursor(QTextCursor::End);
    if (selectLast)
        editor->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
}

// What the user sees is what a save stores, and the counter shows its size.
// How what the window shows differs from what a save stores; empty when it does not.
QString shownIsNotStored(const MainWindow &window)
{
    // text() gives a line break as CR LF, so the size of the converted text counts it as two. The
    // three checks go from the text to its size to the counter, and the first one that fails is
    // reported.
    const QString text = editorOf(window)->text();
    const QByteArray saved = CodePage::fromUnicode(text);
    if (CodePage::toUnicode(saved) != text)
        return QStringLiteral("a save does not store the text shown: ") + text;
    if (saved.size() > 255)
        return QStringLiteral("%1 bytes would be saved").arg(saved.size());
    if (counterOf(window)->text() != QString::number(saved.size()))
        return QStringLiteral("the counter shows %1 for %2 saved bytes")
            .arg(counterOf(window)->text())
            .arg(saved.size());
    return {};
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which then runs once
// for each row with a window of its own. The objects given to the window are declared before it,
// so they outlive it.
class tst_MessageEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyWayIn_data();
    void everyWayIn();
    void inputMethodReplacingAt255_data();
    void inputMethodReplacingAt255();
    void combiningMarkComposesWithCharacterBefore_data();
    void combiningMarkComposesWithCharacterBefore();
    void fileAddressesAreNoText_data();
    void fileAddressesAreNoText();
    void refusedKeysLeaveTypingAsOneUndoStep();
    void largeTextIsCutBeforeTheDocument_data();
    void largeTextIsCutBeforeTheDocument();
};

void tst_MessageEdit::everyWayIn_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectLast");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // At 254 one byte is left, at 255 none. Replacing the selected last character at 255 leaves
    // one byte again, which is why those rows expect 254 letters and the new character.
    const QString a254(254, u'a');
    const QString a255(255, u'a');
    // The expected text spells a line break as CR LF, whatever form the input had. A break at 253
    // gives 255 and fits; at 254 it would give 256, so nothing of it goes in.
    struct Row {
        const char *tag;
        QString before;
        bool selectLast;
        QString input;
        QString expected;
    };
    // Each row holds for every way in; a selection is replaced by what comes.
    const Row rows[] = {
        {"letter into an empty editor", QString(), false, QStringLiteral("b"), QStringLiteral("b")},
        {"letter at 254", a254, false, QStringLiteral("b"), a254 + u'b'},
        {"letter at 255 is refused", a255, false, QStringLiteral("b"), a255},
        {"letter over a selection at 255", a255, true, QStringLiteral("b"), a254 + u'b'},
        {"foreign letters become ?", QString(), false, QStringLiteral("ж€α"),
         QStringLiteral("?€?")},
        {"foreign letter at 255 is refused", a255, false, QStringLiteral("ж"), a255},
        {"foreign letter over a selection at 255", a255, true, QStringLiteral("ж"), a254 + u'?'},
        {"zero width joiner becomes ?", QString(), false, QStringLiteral("\u200D"),
         QStringLiteral("?")},
        {"zero width joiner at 255 is refused", a255, false, QStringLiteral("\u200D"), a255},
        {"soft hyphen is a code page character", a254, false, QStringLiteral("\u00AD"),
         a254 + u'\u00AD'},
        {"text led by a tab keeps it", QString(), false, QStringLiteral("\tab"),
         QStringLiteral("\tab")},
        {"text led by a tab at 254 keeps the tab", a254, false, QStringLiteral("\tab"),
         a254 + u'\t'},
        {"NUL becomes ?", QString(), false, QStringLiteral("ab").append(QChar(u'\0')).append(u"cd"),
         QStringLiteral("ab?cd")},
        {"e with combining acute is composed", QString(), false, QStringLiteral("e\u0301"),
         QStringLiteral("é")},
        {"composed e fits at 254", a254, false, QStringLiteral("e\u0301"), a254 + u'é'},
        {"composed e over a selection at 255", a255, true, QStringLiteral("e\u0301"), a254 + u'é'},
        {"emoji surrogate pair is one ?", QString(), false, QStringLiteral("😀"),
         QStringLiteral("?")},
        {"emoji at 254 is one ?", a254, false, QStringLiteral("😀"), a254 + u'?'},
        {"emoji at 255 is refused", a255, false, QStringLiteral("😀"), a255},
        {"frame marks of the text document become ?", QString(), false,
         QStringLiteral("a\uFDD0b\uFDD1c"), QStringLiteral("a?b?c")},
        {"last noncharacters of the block become ?", QString(), false,
         QStringLiteral("\uFDEF\uFFFE\uFFFF"), QStringLiteral("???")},
        {"frame mark at 254 is one ?", a254, false, QStringLiteral("\uFDD0"), a254 + u'?'},
        {"frame mark at 255 is refused", a255, false, QStringLiteral("\uFDD1"), a255},
        {"plane noncharacter is one ?", QString(), false, QStringLiteral("\U0001FFFE"),
         QStringLiteral("?")},
        {"line separator is a line break", QStringLiteral("a"), false, QStringLiteral("\u2028b"),
         QStringLiteral("a\r\nb")},
        {"paragraph separator is a line break", QStringLiteral("a"), false,
         QStringLiteral("\u2029b"), QStringLiteral("a\r\nb")},
        {"lone LF is a line break", QStringLiteral("a"), false, QStringLiteral("\n"),
         QStringLiteral("a\r\n")},
        {"lone CR is a line break", QStringLiteral("a"), false, QStringLiteral("\r"),
         QStringLiteral("a\r\n")},
        {"line break at 253 fits", QString(253, u'a'), false, QStringLiteral("\n"),
         QString(253, u'a') + QStringLiteral("\r\n")},
        {"line break at 254 is refused", a254, false, QStringLiteral("\n"), a254},
        {"line break over a selection at 255 is refused", a255, true, QStringLiteral("\r"), a254},
    };
    // Crosses the ways with the rows, and leaves out the pairs for which the way itself works
    // differently. Way name and row tag together make each tag unique.
    for (const WayName &way : Ways) {
        for (const Row &row : rows) {
            // Ctrl alone is for shortcuts: QTextEdit takes only format characters with it, and a
            // line break comes with the Return key alone.
            const bool formatCharacter = row.input.front().category() == QChar::Other_Format;
            // The rows left for Ctrl are the two with the zero width joiner and the one with the
            // soft hyphen. The category is read from the first character, so a row must not have
            // an empty input.
            if (way.way == Way::CtrlKey && !formatCharacter)
                continue;
            // A line break comes from the Return key alone.
            const bool lineBreak = row.input == u"\n" || row.input == u"\r";
            // This skips Super, Ctrl+Alt and Ctrl, but not the plain key, for which sendKey()
            // presses Return. Only an input that is nothing but a CR or LF is meant: a line
            // separator followed by a letter still goes through as key text.
            if (way.way != Way::Key && way.way <= Way::CtrlKey && lineBreak)
                continue;
            // A drop goes in where it is dropped and leaves the selection as it is.
            if (way.way == Way::Drop && row.selectLast)
                continue;
            QTest::addRow("%s: %s", way.name, row.tag)
                << int(way.way) << row.before << row.selectLast << row.input << row.expected;
        }
    }
    // The expected text equals the text before, so everyWayIn() also checks that no undo step is
    // left.
    QTest::addRow("Ctrl+key: letter is a shortcut, no text")
        << int(Way::CtrlKey) << QString() << false << QStringLiteral("b") << QString();
    QTest::addRow("paste command: CR LF pair is one line break")
        << int(Way::PasteCommand) << QString() << false << QStringLiteral("a\r\nb")
        << QStringLiteral("a\r\nb");
    // After 253 letters the b makes 254, and the pair would make 256. The cut comes before the CR,
    // and the c after the pair stays out as well, although it alone would fit: what goes in is the
    // start of the text, without gaps.
    QTest::addRow("paste command: CR LF never split at 254")
        << int(Way::PasteCommand) << QString(253, u'a') << false << QStringLiteral("b\r\nc")
        << QString(253, u'a') + u'b';
    // Each line takes three bytes, the letter and two for its break, so 85 lines make exactly 255
    // and the other 43 are dropped.
    QTest::addRow("drop: Unix lines as far as they fit")
        << int(Way::Drop) << QString() << false << QStringLiteral("a\n").repeated(128)
        << QStringLiteral("a\r\n").repeated(85);
    // Three bytes are free. Each emoji is two UTF-16 units but counts as one '?', so "?b?" fills
    // them and the c stays out.
    QTest::addRow("input method: emoji and letters as far as they fit")
        << int(Way::InputMethod) << QString(252, u'a') << false << QStringLiteral("😀b😀c")
        << QString(252, u'a') + QStringLiteral("?b?");
}

void tst_MessageEdit::everyWayIn()
{
    QFETCH(int, way);
    QFETCH(QString, before);
    QFETCH(bool, selectLast);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    // Keys, shortcuts and the menu item need an active window. When this fails, QVERIFY leaves the
    // test here, before an entry could fail for a misleading reason.
    QVERIFY(showActive(window));
    prepare(editorOf(window), before, selectLast);

    enter(window, Way(way), input);

    QCOMPARE(editorOf(window)->text(), expected);
    // Comparing with an empty string, rather than testing a bool, makes a failure print which of
    // the checks differed.
    QCOMPARE(shownIsNotStored(window), QString());
    // No way in may answer with a message box, even when it refuses or cuts the text; the texts of
    // any boxes are printed on failure.
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(u'\n')));

    // The entry is one undo step, or none when nothing went in.
    QTextDocument *document = editorOf(window)->document();
    // Nothing went in and nothing was removed. The refused line break over a selection does not
    // end here: its selected letter is gone, so 254 letters remain of 255 and the removal is
    // checked as an undo step below.
    if (expected == before) {
        QVERIFY2(!document->isUndoAvailable(), "a refused entry left an undo step");
        return;
    }
    // One undo has to bring back the text before, including a replaced selection, and leave
    // nothing more to undo. Both together show that removing the selection and inserting the text
    // are a single step.
    QTest::keyClick(editorOf(window), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editorOf(window)->text(), before);
    QVERIFY2(!document->isUndoAvailable(), "the entry took more than one undo step");
    // Redo has to restore the converted text, not the raw input, and the counter has to follow.
    QTest::keyClick(editorOf(window), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editorOf(window)->text(), expected);
    QCOMPARE(shownIsNotStored(window), QString());
}

void tst_MessageEdit::inputMethodReplacingAt255_data()
{
    // The expected end follows 253 letters: of the 255, the last is replaced and the one before it
    // stays, which is the a that starts each of these ends.
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("expectedEnd");
    QTest::newRow("one letter for one") << QStringLiteral("b") << QStringLiteral("ab");
    // Taking out one letter leaves 254, so the b fills the message and the c is dropped.
    QTest::newRow("two letters for one: the first fits")
        << QStringLiteral("bc") << QStringLiteral("ab");
    QTest::newRow("foreign letter for one") << QStringLiteral("ж") << QStringLiteral("a?");
    QTest::newRow("decomposed letter for one") << QStringLiteral("e\u0301") << QStringLiteral("aé");
}

void tst_MessageEdit::inputMethodReplacingAt255()
{
    QFETCH(QString, commit);
    QFETCH(QString, expectedEnd);
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    prepare(editorOf(window), QString(255, u'a'), false);
    QInputMethodEvent replacing;
    // Replaces one character starting one before the caret, as an input method does when it
    // corrects what it already committed. Nothing is selected, so the room has to be counted
    // without the replaced letter: measured against the full 255, the commit would be refused.
    replacing.setCommitString(commit, -1, 1);
    QApplication::sendEvent(editorOf(window), &replacing);
    QCOMPARE(editorOf(window)->text(), QString(253, u'a') + expectedEnd);
    QCOMPARE(counterOf(window)->text(), QStringLiteral("255"));
    // The caret has to end behind the new character. There is no line break in the text, so
    // positions and bytes agree here.
    QCOMPARE(editorOf(window)->textCursor().position(), 255);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(u'\n')));
}

void tst_MessageEdit::combiningMarkComposesWithCharacterBefore_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("key") << int(Way::Key);
    QTest::newRow("input method") << int(Way::InputMethod);
    QTest::newRow("paste") << int(Way::PasteCommand);
}

void tst_MessageEdit::combiningMarkComposesWithCharacterBefore()
{
    QFETCH(int, way);
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    // The message is already full with the e as its last byte. The acute alone would be a 256th
    // character, but it composes with the e into one é, so the size stays at 255 and the mark must
    // not be refused.
    prepare(editorOf(window), QString(254, u'a') + u'e', false);
    enter(window, Way(way), QStringLiteral("\u0301"));
    QCOMPARE(editorOf(window)->text(), QString(254, u'a') + u'é');
    QCOMPARE(counterOf(window)->text(), QStringLiteral("255"));
    // The é takes the place of the e, so the caret stays at 255 rather than moving on or stopping
    // before the letter.
    QCOMPARE(editorOf(window)->textCursor().position(), 255);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(u'\n')));
}

void tst_MessageEdit::fileAddressesAreNoText_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::newRow("dropped") << false;
    QTest::newRow("pasted") << true;
}

void tst_MessageEdit::fileAddressesAreNoText()
{
    QFETCH(bool, pasted);
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    prepare(editorOf(window), QStringLiteral("Text"), false);
    // On the heap because the clipboard takes ownership of what setMimeData() gets. The drop does
    // not, so that branch deletes the object itself.
    auto *files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/nachricht.txt")),
                    QUrl::fromLocalFile(QStringLiteral("/tmp/b.sms"))});
    // The same addresses are offered as plain text too, so the editor has a text it could insert
    // and must leave it out because of the file URLs.
    files->setText(QStringLiteral("file:///tmp/nachricht.txt\nfile:///tmp/b.sms"));
    if (pasted) {
        QGuiApplication::clipboard()->setMimeData(files);
        menuItemOf(window, "Einfgen1")->trigger();
    } else {
        drop(editorOf(window), files);
        delete files;
    }
    QCOMPARE(editorOf(window)->text(), QStringLiteral("Text"));
    QVERIFY(!editorOf(window)->document()->isUndoAvailable());

    // A link from a browser is text: its address goes in.
    QMimeData link;
    // The text has a leading space that the URL lacks. The space in the result shows that the
    // offered text went in, and that it went in at the caret behind "Text".
    link.setUrls({QUrl(QStringLiteral("https://example.org/"))});
    link.setText(QStringLiteral(" https://example.org/"));
    drop(editorOf(window), &link);
    QCOMPARE(editorOf(window)->text(), QStringLiteral("Text https://example.org/"));
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(u'\n')));
}

void tst_MessageEdit::refusedKeysLeaveTypingAsOneUndoStep()
{
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    prepare(editorOf(window), QString(250, u'a'), false);
    // Five letters after 250 fill the message to exactly 255, so that each of the three entries
    // that follow is refused for lack of room.
    type(editorOf(window), QStringLiteral("bcdef"));
    QCOMPARE(counterOf(window)->text(), QStringLiteral("255"));
    sendKey(editorOf(window), QStringLiteral("x"), Qt::MetaModifier);
    sendKey(editorOf(window), QStringLiteral("ж"), Qt::NoModifier);
    QTest::keyClick(editorOf(window), Qt::Key_Return);
    QCOMPARE(editorOf(window)->text(), QString(250, u'a') + QStringLiteral("bcdef"));
    // The typed letters form one undo step. If a refused key left a step of its own, this undo
    // would not remove them; if it split the typing, some of them would remain.
    QTest::keyClick(editorOf(window), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editorOf(window)->text(), QString(250, u'a'));
    QCOMPARE(counterOf(window)->text(), QStringLiteral("250"));
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(u'\n')));
}

void tst_MessageEdit::largeTextIsCutBeforeTheDocument_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // A few megabytes each, as a whole document or log copied by mistake.
    struct Row {
        const char *tag;
        QString input;
        QString expected;
    };
    // The expected texts follow from the byte count. Unix lines take four bytes each: 63 make 252,
    // "ab" makes 254, and the next break no longer fits, so one byte stays free. Windows lines
    // take five, and 51 make 255. The mark U+0316 has no composed form with e, so each one becomes
    // a '?' and the e with 254 of them fills the message.
    const Row rows[] = {
        {"letters", QStringLiteral("abcdefghij").repeated(300'000),
         QStringLiteral("abcdefghij").repeated(26).left(255)},
        {"Unix lines", QStringLiteral("ab\n").repeated(1'000'000),
         QStringLiteral("ab\r\n").repeated(63) + QStringLiteral("ab")},
        {"Windows lines", QStringLiteral("abc\r\n").repeated(600'000),
         QStringLiteral("abc\r\n").repeated(51)},
        {"decomposed letters", QStringLiteral("e\u0301").repeated(1'500'000), QString(255, u'é')},
        {"emoji", QStringLiteral("😀").repeated(1'500'000), QString(255, u'?')},
        {"marks on one letter", u'e' + QString(1'500'000, QChar(0x0316)),
         u'e' + QString(254, u'?')},
    };
    // A paste or a drop brings the text as the program's own text, or as UTF-8 bytes in either
    // format that the editor reads: "text/plain;charset=utf-8" beside a short "text/plain", as
    // programs offer both, or "text/plain" alone, as a Wayland compositor hands it over. (X11's
    // UTF8_STRING, STRING and TEXT reach the editor decoded, as the program's own text does.)
    struct Offer {
        const char *name;
        // Empty means that the text is set with setText(); otherwise it is the format under which
        // the UTF-8 bytes are set.
        QString format;
    };
    const Offer offers[] = {{"text", QString()},
                            {"UTF-8 bytes", QStringLiteral("text/plain;charset=utf-8")},
                            {"plain bytes", QStringLiteral("text/plain")}};
    const Way ways[] = {Way::Key, Way::InputMethod, Way::PasteCommand, Way::PasteKey, Way::Drop};
    for (const Way way : ways) {
        const char *name = std::find_if(std::begin(Ways), std::end(Ways), [way](const WayName &w) {
                               return w.way == way;
                           })->name;
        const bool offered = way == Way::PasteCommand || way == Way::PasteKey || way == Way::Drop;
        for (const Offer &offer : offers) {
            // A key or an input method carries a string and no format, so those two ways run with
            // the first offer only.
            if (!offered && !offer.format.isEmpty())
                continue;
            for (const Row &row : rows) {
                QTest::addRow("%s, %s: %s", name, offer.name, row.tag)
                    << int(way) << offer.format << row.input << row.expected;
            }
        }
    }
}

void tst_MessageEdit::largeTextIsCutBeforeTheDocument()
{
    // Counts the reads of the text, as a paste from another program fetches it anew for each.
    class CountedText : public QMimeData {
    public:
        // Mutable because retrieveData() is const.
        mutable int reads = 0;

    protected:
        QVariant retrieveData(const QString &mimeType, QMetaType type) const override
        {
            // Only requests that yield data count, so asking in vain for a format that is not
            // offered is free. The prefix covers both "text/plain" and the form with a charset.
            QVariant data = QMimeData::retrieveData(mimeType, type);
            if (mimeType.startsWith(u"text/plain") && data.isValid())
                ++reads;
            return data;
        }
    };
    QFETCH(int, way);
    QFETCH(QString, format);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto offer = [&format, &input](CountedText *data) {
        if (format.isEmpty()) {
            data->setText(input);
            return;
        }
        // Beside the format with a charset, "text/plain" gets a different short text. If the
        // editor read that one, the comparison with the expected text would fail.
        if (format != u"text/plain")
            data->setText(QStringLiteral("anderer Text"));
        data->setData(format, input.toUtf8());
    };
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    MessageEdit *editor = editorOf(window);
    // Connected before the entry, this keeps the largest number of characters that one change
    // added to the document. The final text alone would not show whether megabytes went in first
    // and were cut afterwards.
    int mostAdded = 0;
    connect(editor->document(), &QTextDocument::contentsChange, editor,
            [&mostAdded](int, int, int added) { mostAdded = std::max(mostAdded, added); });

    // Key and input method have no data object to count on, so they keep this 1 and pass the
    // comparison below; a paste or a drop replaces it with the real count.
    int reads = 1;
    switch (Way(way)) {
    case Way::PasteCommand:
    case Way::PasteKey: {
        // Paste and drop are not left to enter() here, because it would offer the text in a plain
        // QMimeData that counts nothing. The clipboard owns this object, and the pointer is used
        // for the count while the clipboard still holds it.
        auto *data = new CountedText;
        offer(data);
        QGuiApplication::clipboard()->setMimeData(data);
        if (Way(way) == Way::PasteCommand)
            menuItemOf(window, "Einfgen1")->trigger();
        else
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        reads = data->reads;
        break;
    }
    case Way::Drop: {
        CountedText data;
        offer(&data);
        drop(editor, &data);
        reads = data.reads;
        break;
    }
    default:
        enter(window, Way(way), input);
    }

    QCOMPARE(editor->text(), expected);
    // Each expected character is one byte in the code page, and CR and LF are two characters, so
    // the length of the string is also the byte count.
    QCOMPARE(counterOf(window)->text(), QString::number(expected.size()));
    // The caret has to be at the end. The raw text has one character for a line break, as document
    // positions do, while text() has two: the Windows lines are 255 characters in text() but end
    // at position 204.
    QCOMPARE(editor->textCursor().position(), editor->document()->toRawText().size());
    QCOMPARE(reads, 1);
    // What fits and one character more, each with its marks, as a surrogate pair for the emoji;
    // the first change of an empty document counts its end as well.
    QVERIFY2(
        mostAdded <= 2 * 256 + 1,
        qPrintable(QStringLiteral("the document took in %1 characters at once").arg(mostAdded)));
    // One undo must lead back to the empty document, so cutting the text must not have left a step
    // of its own.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), QString());
    QVERIFY2(!editor->document()->isUndoAvailable(), "the entry took more than one undo step");
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(u'\n')));
}

KESTA_TEST_MAIN(tst_MessageEdit)
#include "tst_messageedit.moc"
