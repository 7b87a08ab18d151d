// The whole-text commands of the main window: copy, cut, paste and delete, each started from its
// menu item and from its tool-bar button; and the editor's copy and cut keys, which copy the
// selection through the same clipboard, and so to the keeper, as the commands do.
#include "clipboard/clipboard.h"
#include "clipboard/handover.h"
#include "clipboard/paste.h"
#include "look/picturebutton.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace WidgetTesting;

namespace {

// A whole-text command by the object names of its menu item and its tool-bar button.
struct Command {
    // The key that command() searches for and that the rows of wholeTextCommands_data() give as
    // their command.
    const char *name;
    const char *item;
    const char *button;
};

// The second and third strings must match the object names in the window letter for letter,
// because run() finds its targets by them alone.
const Command Commands[] = {
    {"copy", "Kopieren1", "copy1"},
    {"cut", "Ausschneiden1", "cut1"},
    {"paste", "Einfgen1", "insert1"},
    {"delete", "Lschen1", "del1"},
};

// Compares the characters with qstrcmp, not the pointers, since the name comes from a test row and
// not from this table. The result is dereferenced without a check for the end, so the name has to
// be one of those in Commands.
const Command &command(const char *name)
{
    return *std::find_if(std::begin(Commands), std::end(Commands),
                         [&](const Command &c) { return qstrcmp(name, c.name) == 0; });
}

// The button is clicked through mouse events, so it must be shown and reachable. The menu item's
// action is triggered directly, without opening the menu.
void run(MainWindow &window, const Command &c, bool fromButton)
{
    if (fromButton)
        QTest::mouseClick(buttonOf(window, c.button), Qt::LeftButton);
    else
        menuItemOf(window, c.item)->trigger();
}

// The caret ends up at end, whichever way round the two lie: 8 and 2 give a backwards selection
// with the caret at 2, while 3 and 3 give a bare caret. Positions count a line break as one
// character, unlike the text set in the editor, where CR LF is two.
void select(MessageEdit *editor, int start, int end)
{
    QTextCursor cursor = editor->textCursor();
    // Without a mode, setPosition moves anchor and caret together. The second call then moves only
    // the caret, which opens the selection between them.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so nothing changes in the editor until the cursor is set back.
    editor->setTextCursor(cursor);
}

// One use of a whole-text command: the editor's text and selection and the clipboard before,
// and what the user sees after. Unnamed members are empty or 0.
struct WholeTextCase {
    const char *command = "";
    QString text = {};
    // Typed after the text is set, so that the editor has something to undo.
    QString typed = {};
    // Passed to select() as anchor and caret. A row that leaves both at 0 starts with the caret
    // before the first character.
    int start = 0;
    int end = 0;
    QString clipboardBefore = {};
    QString expectedText = {};
    int expectedCaret = 0;
    // Checked in each row, also where the command must leave the clipboard alone. Such rows repeat
    // clipboardBefore here.
    QString expectedClipboard = {};
    QString expectedCount = {};
    // Whether what was typed can be undone after the command (checked where the row types).
    bool expectedUndo = false;
};

// The program's clipboard with a stand-in for the keeper beside the program, started as the
// Wayland keeper is: it says at once that it watches, and records every text it is sent.
class RecordedClipboard {
public:
    // Writes a small shell script into the temporary folder and gives its path to the Handover as
    // the keeper to run. What the script is sent ends up in the file "sent" beside it, which
    // textsSent() reads.
    RecordedClipboard()
    {
        const QString path = folder.filePath(QStringLiteral("keeper"));
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the keeper stand-in %s", qPrintable(path));
        // The line feed is written to descriptor 0, the script's own input, so this works only if
        // that input is open both ways, as a socket is. After it, exec puts cat in the shell's
        // place, so one process reads up to the end of the input. The single quotes keep a space
        // in the folder's path from splitting the file name.
        script.write("#!/bin/sh\nprintf '\\n' >&0\nexec cat > '" +
                     QFile::encodeName(folder.filePath(QStringLiteral("sent"))) + "'\n");
        // Closing flushes the script to disk. It also has to come before the script is started,
        // since Linux refuses to execute a file that is still open for writing.
        script.close();
        // A file created by QFile is not executable, so the script could not be started without
        // this.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        clipboard = std::make_unique<Clipboard>(
            std::make_unique<Handover>(ClipboardKeeper::Wayland, path, 1h));
    }

    // The texts the keeper was sent, in order, each whole.
    QStringList textsSent() const
    {
        // The file appears only once the script has run as far as its last line. Until then the
        // list is empty, which lets a caller poll this method.
        QFile sent(folder.filePath(QStringLiteral("sent")));
        if (!sent.open(QIODevice::ReadOnly))
            return {};
        // Each text is ended by a NUL, so "Anfang Ende", NUL, "Ende", NUL splits into the two
        // texts and an empty rest. An empty file splits into one empty string, so there is always
        // a last entry to remove. A character cut off halfway can only stand in that rest, as no
        // UTF-8 sequence contains a NUL.
        QStringList texts = QString::fromUtf8(sent.readAll()).split(u'\0');
        // What follows the last NUL has not been sent whole yet.
        texts.removeLast();
        return texts;
    }

    // Declared before the clipboard, so destroyed after it: the folder with the script and the
    // record is removed only once the clipboard and its Handover are gone.
    QTemporaryDir folder;
    std::unique_ptr<Clipboard> clipboard;
};

} // namespace

// Lets the struct travel through a QTest column and QFETCH. The macro has to stand at global
// scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(WholeTextCase)

class tst_Commands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot ending in _data first to fill the table, then runs the slot of the same
    // name once for each row.
    void wholeTextCommands_data();
    void wholeTextCommands();
    void cutThenPasteBringsTextBack();
    void pasteWithoutTextLeavesEditor_data();
    void pasteWithoutTextLeavesEditor();
    void keysCopyTheSelectionToTheKeeper_data();
    void keysCopyTheSelectionToTheKeeper();
    void aKeyCopyAfterKopierenReplacesItInTheKeeper();
};

// Line breaks make caret and count differ: pasting "a", LF, "b" gives a count of 4, as the break
// becomes CR LF, but a caret at 3, as the document holds the break as one character. A pasted
// emoji is two UTF-16 units yet becomes a single question mark, so that row expects 3 characters.
void tst_Commands::wholeTextCommands_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::addColumn<WholeTextCase>("given");

    const QString hw = QStringLiteral("Hallo Welt");
    // A full editor: the paste rows expect no more than 255 characters. With 250 there, five of
    // ten pasted digits go in. With 254 there, a line break needs two places and finds one, so
    // nothing goes in, not even the "b" after it.
    const QString full(255, u'a');
    // Designated initialisers must follow the order in which WholeTextCase declares its members,
    // so a new member's place there decides its place in these rows.
    const struct {
        const char *tag;
        WholeTextCase given;
    } rows[] = {
        {"copy with caret inside",
         {.command = "copy",
          .text = hw,
          .start = 3,
          .end = 3,
          .clipboardBefore = QStringLiteral("alt"),
          .expectedText = hw,
          .expectedCaret = 3,
          .expectedClipboard = hw,
          .expectedCount = QStringLiteral("10")}},
        {"copy takes whole text, not the selection",
         {.command = "copy",
          .text = hw,
          .start = 6,
          .end = 10,
          .clipboardBefore = QStringLiteral("alt"),
          .expectedText = hw,
          .expectedCaret = 6,
          .expectedClipboard = hw,
          .expectedCount = QStringLiteral("10")}},
        {"copy of a backwards selection",
         {.command = "copy",
          .text = hw,
          .start = 8,
          .end = 2,
          .clipboardBefore = QStringLiteral("alt"),
          .expectedText = hw,
          .expectedCaret = 2,
          .expectedClipboard = hw,
          .expectedCount = QStringLiteral("10")}},
        {"copy hands out line breaks as LF",
         {.command = "copy",
          .text = QStringLiteral("Hallo\r\nWelt"),
          .expectedText = QStringLiteral("Hallo\r\nWelt"),
          .expectedClipboard = QStringLiteral("Hallo\nWelt"),
          .expectedCount = QStringLiteral("11")}},
        {"copy of umlauts and euro",
         {.command = "copy",
          .text = QStringLiteral("Grüße €"),
          .start = 7,
          .end = 7,
          .expectedText = QStringLiteral("Grüße €"),
          .expectedCaret = 7,
          .expectedClipboard = QStringLiteral("Grüße €"),
          .expectedCount = QStringLiteral("7")}},
        {"cut with part selected takes all",
         {.command = "cut",
          .text = hw,
          .start = 0,
          .end = 5,
          .clipboardBefore = QStringLiteral("alt"),
          .expectedClipboard = hw,
          .expectedCount = QStringLiteral("0")}},
        {"cut on empty editor",
         {.command = "cut",
          .clipboardBefore = QStringLiteral("vorher"),
          .expectedClipboard = QStringLiteral("vorher"),
          .expectedCount = QStringLiteral("0")}},
        {"cut of typed text leaves nothing to undo",
         {.command = "cut",
          .typed = QStringLiteral("Hallo"),
          .clipboardBefore = QStringLiteral("alt"),
          .expectedClipboard = QStringLiteral("Hallo"),
          .expectedCount = QStringLiteral("0"),
          .expectedUndo = false}},
        {"delete of typed text leaves nothing to undo",
         {.command = "delete",
          .typed = QStringLiteral("Hallo"),
          .clipboardBefore = QStringLiteral("Kopie"),
          .expectedClipboard = QStringLiteral("Kopie"),
          .expectedCount = QStringLiteral("0"),
          .expectedUndo = false}},
        {"delete leaves the clipboard",
         {.command = "delete",
          .text = hw,
          .start = 2,
          .end = 4,
          .clipboardBefore = QStringLiteral("Kopie"),
          .expectedClipboard = QStringLiteral("Kopie"),
          .expectedCount = QStringLiteral("0")}},
        {"delete on empty editor",
         {.command = "delete",
          .clipboardBefore = QStringLiteral("Kopie"),
          .expectedClipboard = QStringLiteral("Kopie"),
          .expectedCount = QStringLiteral("0")}},
        {"paste at the caret",
         {.command = "paste",
          .text = QStringLiteral("Hallo"),
          .start = 5,
          .end = 5,
          .clipboardBefore = QStringLiteral(" Welt"),
          .expectedText = hw,
          .expectedCaret = 10,
          .expectedClipboard = QStringLiteral(" Welt"),
          .expectedCount = QStringLiteral("10")}},
        {"paste replaces the selection",
         {.command = "paste",
          .text = hw,
          .start = 6,
          .end = 10,
          .clipboardBefore = QStringLiteral("Kesta"),
          .expectedText = QStringLiteral("Hallo Kesta"),
          .expectedCaret = 11,
          .expectedClipboard = QStringLiteral("Kesta"),
          .expectedCount = QStringLiteral("11")}},
        {"paste into a full editor inserts nothing",
         {.command = "paste",
          .text = full,
          .start = 255,
          .end = 255,
          .clipboardBefore = QStringLiteral("b"),
          .expectedText = full,
          .expectedCaret = 255,
          .expectedClipboard = QStringLiteral("b"),
          .expectedCount = QStringLiteral("255")}},
        {"paste inserts as much as fits",
         {.command = "paste",
          .text = QString(250, u'a'),
          .clipboardBefore = QStringLiteral("0123456789"),
          .expectedText = QStringLiteral("01234") + QString(250, u'a'),
          .expectedCaret = 5,
          .expectedClipboard = QStringLiteral("0123456789"),
          .expectedCount = QStringLiteral("255")}},
        {"paste never splits a line break",
         {.command = "paste",
          .text = QString(254, u'a'),
          .start = 254,
          .end = 254,
          .clipboardBefore = QStringLiteral("\nb"),
          .expectedText = QString(254, u'a'),
          .expectedCaret = 254,
          .expectedClipboard = QStringLiteral("\nb"),
          .expectedCount = QStringLiteral("254")}},
        {"paste of umlauts and euro",
         {.command = "paste",
          .clipboardBefore = QStringLiteral("äöüß€"),
          .expectedText = QStringLiteral("äöüß€"),
          .expectedCaret = 5,
          .expectedClipboard = QStringLiteral("äöüß€"),
          .expectedCount = QStringLiteral("5")}},
        {"paste turns foreign characters into ?",
         {.command = "paste",
          .clipboardBefore = QStringLiteral("Ωx😀"),
          .expectedText = QStringLiteral("?x?"),
          .expectedCaret = 3,
          .expectedClipboard = QStringLiteral("Ωx😀"),
          .expectedCount = QStringLiteral("3")}},
        {"paste of a lone LF",
         {.command = "paste",
          .clipboardBefore = QStringLiteral("a\nb"),
          .expectedText = QStringLiteral("a\r\nb"),
          .expectedCaret = 3,
          .expectedClipboard = QStringLiteral("a\nb"),
          .expectedCount = QStringLiteral("4")}},
        {"paste of a lone CR",
         {.command = "paste",
          .clipboardBefore = QStringLiteral("a\rb"),
          .expectedText = QStringLiteral("a\r\nb"),
          .expectedCaret = 3,
          .expectedClipboard = QStringLiteral("a\rb"),
          .expectedCount = QStringLiteral("4")}},
        {"paste of CR LF",
         {.command = "paste",
          .clipboardBefore = QStringLiteral("a\r\nb"),
          .expectedText = QStringLiteral("a\r\nb"),
          .expectedCaret = 3,
          .expectedClipboard = QStringLiteral("a\r\nb"),
          .expectedCount = QStringLiteral("4")}},
    };
    // Runs each row once from the menu and once from the button with the same expectations, so the
    // two ways cannot drift apart unnoticed.
    for (const auto &row : rows) {
        for (const bool fromButton : {false, true}) {
            QTest::addRow("%s, from the %s", row.tag, fromButton ? "button" : "menu")
                << fromButton << row.given;
        }
    }
}

void tst_Commands::wholeTextCommands()
{
    QFETCH(bool, fromButton);
    QFETCH(WholeTextCase, given);

    // The system clipboard outlives a row, so it is set even when the row gives no text. Otherwise
    // the text of the row before would still be there.
    QGuiApplication::clipboard()->setText(given.clipboardBefore);
    // Clipboard and Paste are declared before the window they are passed to, so they are destroyed
    // after it.
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    // The window must be active, as the focus check at the end and the typed keys depend on it.
    QVERIFY(showActive(window));
    editorOf(window)->setText(given.text);
    if (!given.typed.isEmpty()) {
        type(editorOf(window), given.typed);
        // Proves that there is something to undo before the command runs. Without this, the later
        // check that nothing can be undone would pass even if typing had never been recorded.
        QVERIFY(editorOf(window)->document()->isUndoAvailable());
    }
    // Comes after typing, which would move the caret and replace a selection.
    select(editorOf(window), given.start, given.end);
    // The editor keeps its caret and selection while another control has the focus.
    counterOf(window)->setFocus();

    run(window, command(given.command), fromButton);
    if (!given.typed.isEmpty())
        QCOMPARE(editorOf(window)->document()->isUndoAvailable(), given.expectedUndo);

    QCOMPARE(editorOf(window)->text(), given.expectedText);
    QCOMPARE(editorOf(window)->textCursor().position(), given.expectedCaret);
    // The caret's position alone would not show this: a selection from 6 to 10 and a bare caret at
    // 10 both report 10.
    QVERIFY2(!editorOf(window)->textCursor().hasSelection(), "a selection is left");
    QCOMPARE(QGuiApplication::clipboard()->text(), given.expectedClipboard);
    QCOMPARE(counterOf(window)->text(), given.expectedCount);
    // The focus was moved to the counter before the command, so this holds only if the command
    // itself brings it back to the editor.
    QCOMPARE(QApplication::focusWidget(), editorOf(window));
}

void tst_Commands::cutThenPasteBringsTextBack()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    editorOf(window)->setText(QStringLiteral("Hallo\r\nWelt"));
    // Only part of the text is selected, so the test also fails if the menu's cut takes just the
    // selection.
    select(editorOf(window), 2, 4);
    menuItemOf(window, "Ausschneiden1")->trigger();
    // Makes sure the text really left the editor, so that finding it again below is the work of
    // the paste. The 11 expected afterwards is 5 + 2 + 4, with the break as CR LF.
    QCOMPARE(counterOf(window)->text(), QStringLiteral("0"));
    menuItemOf(window, "Einfgen1")->trigger();
    QCOMPARE(editorOf(window)->text(), QStringLiteral("Hallo\r\nWelt"));
    QCOMPARE(counterOf(window)->text(), QStringLiteral("11"));
}

// The format picks what the next slot puts on the clipboard. An empty one matches neither branch
// there and leaves the data without any content.
void tst_Commands::pasteWithoutTextLeavesEditor_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("empty clipboard") << QString();
    QTest::newRow("picture only") << QStringLiteral("image");
    QTest::newRow("formatted text keeps only its characters") << QStringLiteral("html");
}

void tst_Commands::pasteWithoutTextLeavesEditor()
{
    QFETCH(QString, format);
    auto *data = new QMimeData;
    if (format == QLatin1String("image"))
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    if (format == QLatin1String("html")) {
        // HTML and plain text are set side by side, as programs usually offer formatted text. The
        // paste must take the plain one.
        data->setHtml(QStringLiteral("<b>fett</b><img src=\"x.png\">"));
        data->setText(QStringLiteral("fett"));
    }
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    editorOf(window)->setText(QStringLiteral("abc"));
    // Puts the caret behind "abc", so that pasted text is appended and the expected result is
    // "abcfett".
    editorOf(window)->moveCursor(QTextCursor::End);
    menuItemOf(window, "Einfgen1")->trigger();
    const QString expected =
        format == QLatin1String("html") ? QStringLiteral("abcfett") : QStringLiteral("abc");
    QCOMPARE(editorOf(window)->text(), expected);
    QCOMPARE(counterOf(window)->text(), QString::number(expected.size()));
    // The plain text compared above cannot show bold type or a picture, so the document's HTML is
    // searched for them.
    const QString html = editorOf(window)->toHtml();
    QVERIFY2(!html.contains(QLatin1String("font-weight:700")) &&
                 !html.contains(QLatin1String("<img")),
             "formatting came in with the paste");
}

// An empty expectedCopy means that the key must copy nothing. In those rows the text stays whole
// for the cut keys too.
void tst_Commands::keysCopyTheSelectionToTheKeeper_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedCopy");

    const QString ends = QStringLiteral("Anfang Ende");
    const QString lines = QStringLiteral("Hallo\r\nWelt");
    const struct {
        const char *name;
        QKeySequence key;
        bool cuts;
    } keys[] = {
        {"Ctrl+C", QKeySequence(Qt::CTRL | Qt::Key_C), false},
        {"Ctrl+Insert", QKeySequence(Qt::CTRL | Qt::Key_Insert), false},
        {"Ctrl+X", QKeySequence(Qt::CTRL | Qt::Key_X), true},
        {"Shift+Delete", QKeySequence(Qt::SHIFT | Qt::Key_Delete), true},
    };
    // In "Anfang Ende", 7 to 11 is "Ende", and a cut leaves "Anfang " with its space. In the
    // second text, 8 back to 3 covers "lo", the break and "We", so a cut joins "Hal" and "lt" to
    // "Hallt", and the copy carries the break as a lone LF.
    for (const auto &key : keys) {
        QTest::addRow("%s, a word selected", key.name)
            << key.key << ends << 7 << 11 << (key.cuts ? QStringLiteral("Anfang ") : ends)
            << QStringLiteral("Ende");
        // The document holds the line break as one character, between 5 and 6.
        QTest::addRow("%s, backwards over a line break", key.name)
            << key.key << lines << 8 << 3 << (key.cuts ? QStringLiteral("Hallt") : lines)
            << QStringLiteral("lo\nWe");
        QTest::addRow("%s, nothing selected", key.name)
            << key.key << ends << 3 << 3 << ends << QString();
    }
}

void tst_Commands::keysCopyTheSelectionToTheKeeper()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedCopy);

    // A known text to recognise later: if it is still there, the key has not touched the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    RecordedClipboard recorded;
    Paste paste;
    MainWindow window(*recorded.clipboard, paste);
    QVERIFY(showActive(window));
    MessageEdit *editor = editorOf(window);
    editor->setText(text);
    select(editor, start, end);
    // Kept for comparison with itself after a copy. It cannot be compared with expectedCopy,
    // because QTextCursor gives a line break as U+2029 and not as LF.
    const QString selected = editor->textCursor().selectedText();

    QTest::keySequence(editor, key);
    // Lets events that the key has queued run before the checks that do not wait.
    QCoreApplication::processEvents();

    QCOMPARE(editor->text(), expectedText);
    QCOMPARE(counterOf(window)->text(), QString::number(expectedText.size()));
    // With nothing selected there is no change to wait for, so these are plain comparisons: the
    // clipboard keeps its old text and the keeper has been sent nothing.
    if (expectedCopy.isEmpty()) {
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        QCOMPARE(recorded.textsSent(), QStringList());
        return;
    }
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), expectedCopy);
    // An unchanged expected text marks the copy keys, which must leave the selection as it was.
    // The cut keys go to the other branch.
    if (expectedText == text) {
        QCOMPARE(editor->textCursor().selectedText(), selected);
    } else {
        QVERIFY2(!editor->textCursor().hasSelection(), "the cut left a selection");
        // Unlike the whole-text cut, a cut by key can be undone, and a single undo must bring back
        // the text, line break included.
        editor->undo();
        QCOMPARE(editor->text(), text);
    }
    QTRY_COMPARE(recorded.textsSent(), QStringList{expectedCopy});
}

void tst_Commands::aKeyCopyAfterKopierenReplacesItInTheKeeper()
{
    RecordedClipboard recorded;
    Paste paste;
    MainWindow window(*recorded.clipboard, paste);
    QVERIFY(showActive(window));
    MessageEdit *editor = editorOf(window);
    editor->setText(QStringLiteral("Anfang Ende"));
    menuItemOf(window, "Kopieren1")->trigger();
    // Waits for the first copy to arrive before the second is made, so that the two cannot
    // overlap.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Anfang Ende"));
    select(editor, 7, 11);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Ende"));
    // The parentheses around the list are needed: the macro would otherwise take the comma between
    // the two texts as the start of another argument.
    QTRY_COMPARE(recorded.textsSent(),
                 (QStringList{QStringLiteral("Anfang Ende"), QStringLiteral("Ende")}));
}

KESTA_TEST_MAIN(tst_Commands)
#include "tst_commands.moc"
