// Random sequences of what a user does with the main window (typing with any modifiers,
// input-method commits, pastes, drops, undo and redo, the four whole-text commands, saving and
// opening), with awkward text everywhere. After every step the editor must hold at most 255
// characters, show only what a save stores, and count what a save writes; what is saved opens
// again as the same text.
#include "clipboard/clipboard.h"
#include "clipboard/paste.h"
#include "filetesting.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"
#include "message/codepage.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace FileTesting;
using namespace WidgetTesting;

namespace {

// Pieces that each way in has mishandled at some time: characters outside the code page,
// format characters, controls that end the text when it is read, decomposed letters, characters
// that decompose, surrogate pairs and lone surrogates, every form of line break, and Qt's own
// separator characters.
const QString Pieces[] = {
    QStringLiteral("a"),       QStringLiteral("Zz"),         QStringLiteral("ß"),
    QStringLiteral("€"),       QStringLiteral("ä"),          QStringLiteral("ж"),
    QStringLiteral("α"),       QStringLiteral("\u200D"),     QStringLiteral("\u00AD"),
    QStringLiteral("\t"),      QString(1, QChar(u'\0')),     QStringLiteral("\x1A"),
    QStringLiteral("e\u0301"), QStringLiteral("\u0301"),     QStringLiteral("😀"),
    QStringLiteral("\r"),      QStringLiteral("\n"),         QStringLiteral("\r\n"),
    QStringLiteral("\u2028"),  QStringLiteral("\u2029"),     QStringLiteral("\uE000"),
    QStringLiteral("\uFFFC"),  QStringLiteral("\uFDD0"),     QString(1, QChar(u'\xD83D')),
    QStringLiteral(" "),       QStringLiteral("Hallo"),      QStringLiteral("\u0958"),
    QStringLiteral("q\u0301"), QStringLiteral("\U0001D160"),
};

// Prefix by which the main loop recognises a step that found an error of its own. The other
// descriptions start with fixed words such as "key " or "drop ", so random text after them cannot
// be taken for it.
const QString Failed = QStringLiteral("failed: ");

// An array of single characters rather than a string literal, so std::size gives the ten entries
// and no terminating NUL is added to the choice.
const char FileBytes[] = {'a', 'b', '\n', '\r', '\0', '\x1A', '\x80', '\xE4', '\x9D', '\t'};

// Drives one window from one seeded generator, so a seed repeats the same choices in the same
// order. It keeps references to the window and the dialogs and owns neither; both must outlive it.
class Session {
public:
    Session(MainWindow &window, Dialogs &dialogs, const QString &folder, quint32 seed)
        : window(window)
        , editor(editorOf(window))
        , dialogs(dialogs)
        , folder(folder)
        , random(seed)
    {
    }

    // One random action; returns what it was, for the failure message.
    QString step();

    MainWindow &window;
    MessageEdit *editor;
    Dialogs &dialogs;
    QString folder;
    // Every random choice draws from here. An extra draw anywhere, or two draws swapped, changes
    // all that follows for a given seed.
    QRandomGenerator random;
    // Counted up before use, so the first file is 1.txt. The save step and the open step share it,
    // so neither meets a file of an earlier step.
    int files = 0;

private:
    // Gives 0 to bound - 1; the bound must be positive.
    int below(int bound) { return int(random.bounded(bound)); }

    // Joins one to four pieces, and one time in eight repeats the result up to 120 times: four
    // times "Hallo" is 20 characters, repeated 120 times 2400, far over the limit of 255.
    QString text()
    {
        QString result;
        const int pieces = 1 + below(4);
        for (int i = 0; i < pieces; ++i)
            result += Pieces[below(int(std::size(Pieces)))];
        // Now and then a long text, longer than the editor takes.
        return below(8) == 0 ? result.repeated(1 + below(120)) : result;
    }

    void key(const QString &typed)
    {
        const Qt::KeyboardModifiers modifiers[] = {
            Qt::NoModifier, Qt::ShiftModifier, Qt::MetaModifier,
            Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier};
        // The whole text travels in one key event under an unknown key code, so it is the text and
        // the modifiers, not a key, that the editor has to judge.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, typed,
                            modifiers[below(int(std::size(modifiers)))]);
    }

    // The count includes the document's closing paragraph mark, so the bound is at least 1. "abc"
    // counts 4 and gives 0 to 3, where 3 is the end of the text; an empty document gives 0.
    int randomPosition() { return below(int(editor->document()->characterCount())); }

    // The enter event has to come first: QApplication passes a drop on to the widget that accepted
    // the drag before it. Both events hold a pointer to the data, which the caller keeps alive
    // until they are handled.
    void drop(const QMimeData &data)
    {
        QTextCursor at(editor->document());
        at.setPosition(randomPosition());
        // cursorRect answers in viewport coordinates, which is why the events go to the viewport
        // and not to the editor itself.
        const QPoint point = editor->cursorRect(at).center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &enter);
        QDropEvent dropped(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &dropped);
    }
};

// Draws an action, carries it out and describes it. Nineteen times in twenty it is one of the
// cases 0 to 14, otherwise 15 or 16, and 16 lands in the default branch. A new quick action needs
// its own number and a higher bound for the draw.
QString Session::step()
{
    // Saving and opening go through the file dialogs, which take their time: one step in twenty.
    switch (below(20) == 0 ? 15 + below(2) : below(15)) {
    case 0: {
        // Kept in a variable because a second call of text() would draw another text, and the
        // description would not match what was typed.
        const QString typed = text();
        key(typed);
        return QStringLiteral("key ") + typed;
    }
    case 1:
        // Qt's text widgets take Shift+Return as a line separator and plain Return as a new
        // paragraph, so both kinds of break get in.
        QTest::keyClick(editor, Qt::Key_Return, below(2) ? Qt::ShiftModifier : Qt::NoModifier);
        return QStringLiteral("Return");
    case 2:
        QTest::keyClick(editor, below(2) ? Qt::Key_Backspace : Qt::Key_Delete);
        return QStringLiteral("Backspace or Delete");
    case 3: {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(randomPosition());
        // Without a second position the anchor moves along and nothing is selected. With one, the
        // selection may run backwards or be empty, and the following steps then type, paste or
        // delete over it.
        if (below(2))
            cursor.setPosition(randomPosition(), QTextCursor::KeepAnchor);
        // textCursor() handed out a copy; the editor's own cursor moves here.
        editor->setTextCursor(cursor);
        return QStringLiteral("select %1 to %2").arg(cursor.anchor()).arg(cursor.position());
    }
    case 4: {
        QInputMethodEvent commit;
        const QString committed = text();
        // Half the commits also replace the character just before the cursor (start -1, length 1).
        // At position 0 there is none, so the commit then only inserts.
        const bool replacing = below(2) && editor->textCursor().position() > 0;
        commit.setCommitString(committed, replacing ? -1 : 0, replacing ? 1 : 0);
        QApplication::sendEvent(editor, &commit);
        return QStringLiteral("input method ") + committed;
    }
    case 5: {
        const QString pasted = text();
        QGuiApplication::clipboard()->setText(pasted);
        menuItemOf(window, "Einfgen1")->trigger();
        return QStringLiteral("paste command ") + pasted;
    }
    case 6: {
        const QString pasted = text();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        return QStringLiteral("Ctrl+V ") + pasted;
    }
    case 7: {
        QMimeData data;
        const QString dropped = text();
        data.setText(dropped);
        drop(data);
        return QStringLiteral("drop ") + dropped;
    }
    case 8: {
        QMimeData data;
        // The data carries the address both as a URL and as text, and the file need not exist. The
        // step does not say whether the drop is taken; the rules checked by the loop must hold
        // either way.
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
        data.setText(QStringLiteral("file:///tmp/a.txt"));
        drop(data);
        return QStringLiteral("drop of a file");
    }
    // Two numbers lead here, so undo comes twice as often as redo.
    case 9:
    case 10:
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        return QStringLiteral("undo");
    case 11:
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        return QStringLiteral("redo");
    case 12:
        menuItemOf(window, "Kopieren1")->trigger();
        return QStringLiteral("copy command");
    case 13:
        menuItemOf(window, "Ausschneiden1")->trigger();
        return QStringLiteral("cut command");
    case 14:
        menuItemOf(window, "Lschen1")->trigger();
        return QStringLiteral("delete command");
    case 15: {
        // Save, then open what was saved: the same text comes back.
        const QString before = editor->text();
        // One answer serves both dialogs below, so the open command reads the very file the save
        // command wrote.
        dialogs.answer = folder + QStringLiteral("/%1.txt").arg(++files);
        menuItemOf(window, "Speichern1")->trigger();
        // Empties the editor in between; otherwise an open that did nothing would look like one
        // that brought the text back.
        menuItemOf(window, "Lschen1")->trigger();
        menuItemOf(window, "ffnen1")->trigger();
        // Compared here because the loop's checks look at the text as it now is and would also
        // pass for a different, well-formed one.
        return editor->text() == before ? QStringLiteral("save and open")
                                        : Failed + QStringLiteral("save and open changed the text");
    }
    default: {
        QByteArray bytes;
        // From 0 to 399 bytes, so empty files and files longer than the limit both occur.
        const int length = below(400);
        for (int i = 0; i < length; ++i)
            bytes += FileBytes[below(int(std::size(FileBytes)))];
        dialogs.answer = folder + QStringLiteral("/%1.txt").arg(++files);
        if (!writeFile(dialogs.answer, bytes))
            return Failed + QStringLiteral("writing ") + dialogs.answer;
        menuItemOf(window, "ffnen1")->trigger();
        // Shown in hexadecimal, since a NUL or another control character would spoil the failure
        // message.
        return QStringLiteral("open ") + QString::fromLatin1(bytes.toHex());
    }
    }
}

} // namespace

class tst_EditorSequences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyStepKeepsTheRules_data();
    void everyStepKeepsTheRules();
};

void tst_EditorSequences::everyStepKeepsTheRules_data()
{
    QTest::addColumn<quint32>("seed");
    // Each seed is a row of its own, so a failure names its seed and that row can be run alone.
    for (const quint32 seed : {1u, 2u, 3u, 4u})
        QTest::addRow("seed %u", seed) << seed;
}

// The window lives through all 1000 steps of a seed, so each step starts from the text, selection
// and undo history the earlier ones left.
void tst_EditorSequences::everyStepKeepsTheRules()
{
    QFETCH(quint32, seed);
    QTemporaryDir folder;
    Dialogs dialogs;
    Clipboard clipboard;
    Paste paste;
    // The clipboard and paste objects are declared before the window that is given them, so they
    // are destroyed after it.
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    Session session(window, dialogs, folder.path(), seed);
    // A second editor opens what a save of the first would write.
    MessageEdit reopened(paste);
    reopened.setLimit(255);

    QStringList done;
    for (int i = 0; i < 1000; ++i) {
        done << session.step();
        // The last eight descriptions, oldest first: after 3 steps the start is max(0, -5) = 0 and
        // all three are shown, after 1000 steps it is 992.
        const QString why = done.mid(std::max<qsizetype>(0, done.size() - 8)).join(u" | ");
        const QString text = editorOf(window)->text();
        const QByteArray saved = CodePage::fromUnicode(text);
        QVERIFY2(!done.last().startsWith(Failed), qPrintable(why));
        QVERIFY2(saved.size() <= 255, qPrintable(why));
        QVERIFY2(counterOf(window)->text() == QString::number(saved.size()), qPrintable(why));
        // A character the code page lacks could not come back from its bytes as itself, so this
        // finds text that is shown but would be lost in a save.
        QVERIFY2(CodePage::toUnicode(saved) == text, qPrintable(why));
        // Reading a file stops at either byte, so one inside the text would cut off the rest when
        // it is opened again.
        QVERIFY2(!saved.contains('\0') && !saved.contains('\x1A'), qPrintable(why));
        // An "e" followed by U+0301 must already stand as the single character "é"; left as two,
        // it would differ from its composed form here.
        QVERIFY2(text.normalized(QString::NormalizationForm_C) == text, qPrintable(why));
        // The same second editor is used after every step, so setText must replace the whole of
        // the previous text.
        reopened.setText(CodePage::toUnicode(saved));
        QVERIFY2(reopened.text() == text, qPrintable(why));
        // No step may raise a message box, not even opening a file of random bytes. The texts of
        // the boxes come first in the failure message, then the steps.
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.join(u'\n') + u'\n' + why));
    }
}

KESTA_TEST_MAIN(tst_EditorSequences)
#include "tst_editorsequences.moc"
