// The open and save commands of the main window, with their dialogs answered by the test.
#include "clipboard/clipboard.h"
#include "clipboard/paste.h"
#include "filetesting.h"
#include "look/picturebutton.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"
#include "message/codepage.h"
#include "message/messagefile.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace FileTesting;
using namespace WidgetTesting;

// Each test builds its own window and sets up Dialogs before it triggers a command, because the
// answer must be in place when the command opens its dialog. The results are then read from the
// editor, the counter, the focus, the recorded boxes and the folder.
class tst_FileCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogSettings_data();
    void dialogSettings();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void openLoadsFile_data();
    void openLoadsFile();
    void openFailureShowsOwnMessage_data();
    void openFailureShowsOwnMessage();
    void saveWritesBytes_data();
    void saveWritesBytes();
    void saveFailureShowsOwnMessage_data();
    void saveFailureShowsOwnMessage();
    void saveDialogRefusesMissingFolder();
    void dialogsRememberLastFileSeparately();
    void saveThenOpenReadsBackTheText();
    void namesNotInUtf8ThroughTheDialogs();
    void lookAlikeNamesAreRefusedByTheDialogs_data();
    void lookAlikeNamesAreRefusedByTheDialogs();
};

// The two lists differ in more than number: opening shows "(*.*)" after the last filter, saving
// shows no pattern there.
void tst_FileCommands::dialogSettings_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("shownFilters");
    QTest::newRow("open") << false
                          << QStringList{QStringLiteral("TEXT-Dateien (*.txt)"),
                                         QStringLiteral("SMS-Dateien (*.sms)"),
                                         QStringLiteral("alle Dateien (*.*)")};
    QTest::newRow("save") << true
                          << QStringList{QStringLiteral("TEXT-Datei (*.txt)"),
                                         QStringLiteral("SMS-Datei (*.sms)"),
                                         QStringLiteral("alle Dateien")};
}

void tst_FileCommands::dialogSettings()
{
    QFETCH(bool, save);
    QFETCH(QStringList, shownFilters);
    // Without an answer the dialog counts as cancelled, but its settings are recorded all the
    // same, so no file is needed here.
    Dialogs dialogs;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    (save ? menuItemOf(window, "Speichern1") : menuItemOf(window, "ffnen1"))->trigger();
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const Dialogs::Shown &shown = dialogs.fileDialogs.first();

    // With the details hidden, the dialog shows each name filter up to its last parenthesis.
    QStringList displayed;
    // The pattern stands twice where it is to be seen: "TEXT-Dateien (*.txt) (*.txt)" is cut to
    // "TEXT-Dateien (*.txt)", while "alle Dateien (*)" is cut to "alle Dateien".
    for (const QString &filter : shown.nameFilters)
        displayed << filter.left(filter.lastIndexOf(u'(')).trimmed();
    QCOMPARE(displayed, shownFilters);
    // The text after the last parenthesis is the pattern that really filters. It must be "*",
    // because "*.*" would hide names without a full stop, whatever the label shows.
    QCOMPARE(shown.nameFilters.last().section(u'(', -1), QStringLiteral("*)"));
    // Compares just the beginning, so it holds with or without the hidden pattern at the end.
    QVERIFY2(shown.selectedNameFilter.startsWith(shownFilters.first()),
             qPrintable(shown.selectedNameFilter));
    QCOMPARE(shown.defaultSuffix, QStringLiteral("txt"));
    // Saving must accept a name that does not exist yet, opening must not.
    QCOMPARE(shown.fileMode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QCOMPARE(shown.acceptMode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QVERIFY2(!shown.noOverwriteQuestion, "the save dialog must ask before replacing a file");
}

void tst_FileCommands::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void tst_FileCommands::cancelChangesNothing()
{
    QFETCH(bool, save);
    QTemporaryDir folder;
    Dialogs dialogs;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    editorOf(window)->setText(QStringLiteral("bleibt"));
    // A successful open moves the focus to the editor. Starting on the counter makes such a move
    // visible, so the check below can show that cancelling leaves the focus alone.
    counterOf(window)->setFocus();
    (save ? menuItemOf(window, "Speichern1") : menuItemOf(window, "ffnen1"))->trigger();
    QCOMPARE(editorOf(window)->text(), QStringLiteral("bleibt"));
    QCOMPARE(counterOf(window)->text(), QStringLiteral("6"));
    QCOMPARE(QApplication::focusWidget(), counterOf(window));
    QCOMPARE(entriesOf(folder.path()), QStringList());
    QVERIFY(dialogs.boxes.isEmpty());
}

// The count column is the number of characters in the editor, where a line break counts as two,
// and not the size of the file.
void tst_FileCommands::openLoadsFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("count");
    QTest::newRow("ten characters")
        << QByteArray("0123456789") << QStringLiteral("0123456789") << QStringLiteral("10");
    QTest::newRow("empty file empties the editor")
        << QByteArray() << QString() << QStringLiteral("0");
    // The "e" is written \x65 because a plain e after \xDF would be read as another hexadecimal
    // digit. The count is five letters, two for the line break and one for the euro sign: 8.
    QTest::newRow("CR LF and code page bytes")
        << QByteArray("Gr\xFC\xDF\x65\r\n\x80") << QStringLiteral("Grüße\r\n€")
        << QStringLiteral("8");
    QTest::newRow("more than 255 bytes loads the first 255")
        << pattern(300) << QString::fromLatin1(pattern(255)) << QStringLiteral("255");
    // The literal is split because "def" directly after \x1A would be read as more hexadecimal
    // digits.
    QTest::newRow("stops before 0x1A") << QByteArray("abc\x1A"
                                                     "def")
                                       << QStringLiteral("abc") << QStringLiteral("3");
    // The length is passed explicitly; without it the byte array would end at the NUL and the row
    // would not test it.
    QTest::newRow("only what precedes a NUL reaches the editor")
        << QByteArray("ab\0cd", 5) << QStringLiteral("ab") << QStringLiteral("2");
    QTest::newRow("lone LF becomes a line break")
        << QByteArray("a\nb") << QStringLiteral("a\r\nb") << QStringLiteral("4");
    // A lone CR or LF is one byte on disk but a line break of two characters in the editor:
    // the editor takes as much of the text as fits, whole line breaks only.
    QTest::newRow("200 lone LFs load as the 127 line breaks that fit")
        << QByteArray(200, '\n') << QStringLiteral("\r\n").repeated(127) << QStringLiteral("254");
    // The file has 256 bytes, but each "a\n" becomes three characters in the editor, and 255 / 3 =
    // 85 lines fit exactly. In the row above, 127 breaks of two characters make 254, and one more
    // would need 256.
    QTest::newRow("lines of a Unix text file load as far as they fit")
        << QByteArray("a\n").repeated(128) << QStringLiteral("a\r\n").repeated(85)
        << QStringLiteral("255");
    // The first 255 bytes end in the CR. As a line break it would need two characters, 254 + 2 =
    // 256, so it is dropped whole and 254 remain.
    QTest::newRow("CR LF split at byte 255 leaves the break out")
        << QByteArray(254, 'a') + "\r\n"
        << QString(254, u'a') << QStringLiteral("254");
    // One character fewer than in the row above: 253 + 2 = 255, so the break just fits although
    // the file holds a single byte for it.
    QTest::newRow("lone CR at byte 255 after 253 characters fits")
        << QByteArray(253, 'a') + "\r" << QString(253, u'a') + QStringLiteral("\r\n")
        << QStringLiteral("255");
}

void tst_FileCommands::openLoadsFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, count);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nachricht.sms"));
    QVERIFY(writeFile(path, bytes));
    Dialogs dialogs(path);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    // Text to be replaced; without it the row with the empty file would pass even if nothing had
    // been loaded.
    editorOf(window)->setText(QStringLiteral("vorher"));
    counterOf(window)->setFocus();

    // Goes through the picture button, while other tests trigger the menu item, so both ways to
    // the command are exercised.
    QTest::mouseClick(buttonOf(window, "open1"), Qt::LeftButton);

    QCOMPARE(editorOf(window)->text(), text);
    QCOMPARE(counterOf(window)->text(), count);
    QCOMPARE(QApplication::focusWidget(), editorOf(window));
    QVERIFY(dialogs.boxes.isEmpty());
}

// The rows tell two failures apart: 2 when just the file is missing, 3 when its folder is missing
// too.
void tst_FileCommands::openFailureShowsOwnMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("file vanished") << QStringLiteral("weg.txt") << 2;
    QTest::newRow("folder vanished") << QStringLiteral("weg/datei.txt") << 3;
}

void tst_FileCommands::openFailureShowsOwnMessage()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QTemporaryDir folder;
    // Neither name is ever created, so the dialog returns a path that is no longer there, as when
    // a file is removed while the dialog is open.
    Dialogs dialogs(folder.filePath(name));
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    editorOf(window)->setText(QStringLiteral("bleibt"));
    counterOf(window)->setFocus();
    menuItemOf(window, "ffnen1")->trigger();
    // A box is recorded as its title and its text with a bar between them. Comparing the whole
    // list also shows that there was just one box.
    QCOMPARE(dialogs.boxes,
             QStringList{
                 QStringLiteral("Fehler|Konnte Datei nicht öffnen. I/O-Fehler: %1!").arg(error)});
    // value(0) gives a default when no box was recorded, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(dialogs.icons.value(0), QMessageBox::Critical);
    // The failure must leave everything as it was: the text, its count of 6 and the focus.
    QCOMPARE(editorOf(window)->text(), QStringLiteral("bleibt"));
    QCOMPARE(counterOf(window)->text(), QStringLiteral("6"));
    QCOMPARE(QApplication::focusWidget(), counterOf(window));
}

void tst_FileCommands::saveWritesBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty editor, zero bytes") << QString() << QByteArray();
    QTest::newRow("line break as CR LF, none added")
        << QStringLiteral("Hallo\r\nWelt") << QByteArray::fromHex("48616c6c6f0d0a57656c74");
    QTest::newRow("trailing line break kept") << QStringLiteral("a\r\n") << QByteArray("a\r\n");
    // Three characters, three bytes; in UTF-8 the same text would take 2 + 2 + 3 = 7.
    QTest::newRow("one byte per code page character")
        << QStringLiteral("äß€") << QByteArray("\xE4\xDF\x80");
    QTest::newRow("255 characters") << QString(255, u'z') << QByteArray(255, 'z');
}

void tst_FileCommands::saveWritesBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nachricht.txt"));
    // The file already holds 400 bytes, more than any row writes. If saving did not shorten it,
    // the old tail would remain, even for the empty editor.
    QVERIFY(writeFile(path, pattern(400)));
    Dialogs dialogs(path);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    editorOf(window)->setText(text);
    counterOf(window)->setFocus();
    QTest::mouseClick(buttonOf(window, "save1"), Qt::LeftButton);
    QCOMPARE(contentOf(path), bytes);
    // The folder must hold just the one file, so saving may leave no temporary or backup file
    // beside it.
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("nachricht.txt")});
    QCOMPARE(editorOf(window)->text(), text);
    QVERIFY(dialogs.boxes.isEmpty());
    // The click gave the button the focus; unlike opening, saving does not pass it on to the
    // editor.
    QCOMPARE(QApplication::focusWidget(), buttonOf(window, "save1"));
}

void tst_FileCommands::saveFailureShowsOwnMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("folder missing") << QStringLiteral("weg/datei.txt") << 3;
    QTest::newRow("read-only file") << QStringLiteral("schreibgeschuetzt.txt") << 5;
}

void tst_FileCommands::saveFailureShowsOwnMessage()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QTemporaryDir folder;
    const QString readOnly = folder.filePath(QStringLiteral("schreibgeschuetzt.txt"));
    QVERIFY(writeFile(readOnly, "alt"));
    // Made in both rows, though only the second tries to save over it; in the first it must simply
    // stay as it was.
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup));
    Dialogs dialogs(folder.filePath(name));
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    editorOf(window)->setText(QStringLiteral("neu"));
    menuItemOf(window, "Speichern1")->trigger();
    QCOMPARE(dialogs.boxes,
             QStringList{
                 QStringLiteral("Fehler|Konnte Datei nicht anlegen. I/O-Fehler: %1!").arg(error)});
    QCOMPARE(dialogs.icons.value(0), QMessageBox::Critical);
    // The old content must survive, so the failure has to come before the file is emptied.
    QCOMPARE(contentOf(readOnly), QByteArray("alt"));
}

void tst_FileCommands::saveDialogRefusesMissingFolder()
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("weg/datei.txt"));
    Dialogs dialogs(missing);
    // Lets the dialog check the name as it does when a user confirms it. In the test above the
    // missing folder gets as far as the command and its I/O error; here the dialog stops it first.
    dialogs.confirmAsUser = true;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    editorOf(window)->setText(QStringLiteral("neu"));
    menuItemOf(window, "Speichern1")->trigger();
    QCOMPARE(dialogs.boxes.size(), 1);
    // The box names the missing folder by its path, which tells the dialog's message from the
    // command's.
    QVERIFY2(dialogs.boxes.first().contains(QFileInfo(missing).absolutePath()),
             qPrintable(dialogs.boxes.first()));
    QVERIFY2(!dialogs.boxes.first().contains(QStringLiteral("I/O-Fehler")),
             "the command tried to save into a missing folder");
    // The dialog warns, whereas the command's own failures are shown as critical.
    QCOMPARE(dialogs.icons.value(0), QMessageBox::Warning);
    QCOMPARE(entriesOf(folder.path()), QStringList());
    // The refused file is not remembered: the next save dialog does not start from it.
    dialogs.answer.clear();
    // With the answer cleared this dialog is cancelled; it is opened to see which file it starts
    // from.
    menuItemOf(window, "Speichern1")->trigger();
    QCOMPARE(dialogs.fileDialogs.size(), 2);
    QVERIFY2(
        !dialogs.fileDialogs.last().selectedFiles.join(u'|').contains(QStringLiteral("datei.txt")),
        qPrintable(dialogs.fileDialogs.last().selectedFiles.join(u'|')));
}

// The window stays the same throughout, as it is what remembers the files, while each Dialogs
// object ends with its block before the next one is made.
void tst_FileCommands::dialogsRememberLastFileSeparately()
{
    QTemporaryDir folder;
    const QString opened = folder.filePath(QStringLiteral("a.sms"));
    const QString saved = folder.filePath(QStringLiteral("b.txt"));
    QVERIFY(writeFile(opened, "x"));
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    {
        Dialogs dialogs(opened);
        // Chosen with the hidden pattern at the end; the later dialog is expected to report the
        // same filter without it.
        dialogs.filterAnswer = QStringLiteral("SMS-Dateien (*.sms) (*.sms)");
        menuItemOf(window, "ffnen1")->trigger();
    }
    {
        Dialogs dialogs(saved);
        menuItemOf(window, "Speichern1")->trigger();
        // At this point just the open command has been used, so its file must not turn up in the
        // save dialog.
        QVERIFY2(!dialogs.fileDialogs.first().selectedFiles.contains(opened),
                 "the save dialog starts from the open dialog's file");
    }
    Dialogs cancelled;
    menuItemOf(window, "ffnen1")->trigger();
    // Opened a second time because the first was cancelled: cancelling must not forget the
    // remembered file.
    menuItemOf(window, "ffnen1")->trigger();
    menuItemOf(window, "Speichern1")->trigger();
    QCOMPARE(cancelled.fileDialogs.size(), 3);
    QCOMPARE(cancelled.fileDialogs[0].selectedFiles, QStringList{opened});
    QCOMPARE(cancelled.fileDialogs[0].selectedNameFilter, QStringLiteral("SMS-Dateien (*.sms)"));
    QCOMPARE(cancelled.fileDialogs[1].selectedFiles, QStringList{opened});
    QCOMPARE(cancelled.fileDialogs[2].selectedFiles, QStringList{saved});
    // The save dialog still has its first filter, so the SMS filter chosen for opening did not
    // carry over.
    QCOMPARE(cancelled.fileDialogs[2].selectedNameFilter, QStringLiteral("TEXT-Datei (*.txt)"));
}

void tst_FileCommands::saveThenOpenReadsBackTheText()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rund.txt"));
    // The dash and the euro sign lie outside Latin-1, so the round trip needs the code page's own
    // table, not a plain widening of bytes.
    const QString text = QStringLiteral("Grüße\r\naus Köln – 5 €\r\n");
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    Dialogs dialogs(path);
    editorOf(window)->setText(text);
    menuItemOf(window, "Speichern1")->trigger();
    menuItemOf(window, "Lschen1")->trigger();
    menuItemOf(window, "ffnen1")->trigger();
    QCOMPARE(editorOf(window)->text(), text);
    // Works with the length of the string because each character here takes one byte and a line
    // break counts as two in both.
    QCOMPARE(counterOf(window)->text(), QString::number(text.size()));
}

namespace {

// Makes a file under a name given as bytes, holding those bytes; false when it cannot.
bool writeNamed(const QByteArray &path)
{
    // Uses the system call because QFile takes a QString, which cannot carry these bytes
    // unchanged. O_EXCL makes it fail when the name is already taken.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A partial write counts as a failure. With the path as its content, a file can later be
    // recognised by what it holds.
    const bool written =
        fd != -1 && ::write(fd, path.constData(), size_t(path.size())) == path.size();
    if (fd != -1)
        ::close(fd);
    return written;
}

// The names of a folder as bytes, as QDir leaves out those that are not UTF-8; removed with
// removeNamed, as QTemporaryDir cannot remove them.
QByteArrayList namesIn(const QByteArray &folder)
{
    QByteArrayList names;
    DIR *listing = ::opendir(folder.constData());
    // If the folder cannot be opened the loop does not run and the list is empty. The name is
    // copied at once, as the next readdir may overwrite the entry.
    while (const dirent *entry = listing != nullptr ? ::readdir(listing) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (listing != nullptr)
        ::closedir(listing);
    // readdir returns names in no fixed order; sorting lets the tests compare with a written list.
    std::sort(names.begin(), names.end());
    return names;
}

// The folder must end in a slash, as the names are appended directly. They are all read before the
// first is removed, so the listing does not change under the loop.
void removeNamed(const QByteArray &folder)
{
    for (const QByteArray &name : namesIn(folder))
        ::unlink((folder + name).constData());
}

} // namespace

// A file whose name is Latin-1 comes out of the dialog with U+FFFD in its name; it is the file
// opened, and the one replaced after the dialog's own question: no second file beside it.
void tst_FileCommands::namesNotInUtf8ThroughTheDialogs()
{
    QTemporaryDir folder;
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/gr\xfc\xdf.txt";
    QVERIFY2(writeNamed(bytes), "fixture file could not be written");
    // Declared after the folder, so it runs before the folder's destructor, which then finds it
    // empty and can remove it.
    const auto cleanUp = qScopeGuard([&] { removeNamed(QFile::encodeName(folder.path()) + '/'); });
    const QString decoded = QFile::decodeName(bytes);
    // Checks the premise: if the name decoded without loss, the rest of the test would prove
    // nothing about such names.
    QVERIFY(decoded.contains(QChar::ReplacementCharacter));
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    {
        Dialogs dialogs(decoded);
        dialogs.confirmAsUser = true;
        buttonOf(window, "open1")->click();
        // The file holds its own path, so the expected text is that path read in the code page.
        // This relies on the path being shorter than the editor's limit of 255.
        QCOMPARE(editorOf(window)->text(), CodePage::toUnicode(bytes));
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.join(u'\n')));
    }
    editorOf(window)->setText(QStringLiteral("neu"));
    {
        Dialogs dialogs(decoded);
        dialogs.confirmAsUser = true;
        // First the answer No: the dialog asks once, and neither the name nor the content may
        // change.
        dialogs.boxAnswer = QMessageBox::No;
        buttonOf(window, "save1")->click();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(namesIn(QFile::encodeName(folder.path()) + '/'), QByteArrayList{"gr\xfc\xdf.txt"});
    }
    QByteArray kept;
    // Returns 0 on success and finds the file from the decoded name, just as the commands must.
    QCOMPARE(readMessage(decoded, kept), 0);
    QCOMPARE(kept, bytes);
    {
        Dialogs dialogs(decoded);
        dialogs.confirmAsUser = true;
        dialogs.boxAnswer = QMessageBox::Yes;
        buttonOf(window, "save1")->click();
        QCOMPARE(dialogs.boxes.size(), 1);
    }
    // Still one name with its original bytes. Had the save used the decoded name as it stands, a
    // second file in UTF-8 would be listed here.
    QCOMPARE(namesIn(QFile::encodeName(folder.path()) + '/'), QByteArrayList{"gr\xfc\xdf.txt"});
    QByteArray read;
    QCOMPARE(readMessage(decoded, read), 0);
    QCOMPARE(read, QByteArray("neu"));
}

void tst_FileCommands::lookAlikeNamesAreRefusedByTheDialogs_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

// Two names that decode the same: the dialog says so and stays open; neither file is touched.
void tst_FileCommands::lookAlikeNamesAreRefusedByTheDialogs()
{
    QFETCH(bool, save);
    QTemporaryDir folder;
    const QByteArray prefix = QFile::encodeName(folder.path()) + '/';
    // The bytes 0xFC and 0xE4 both turn into U+FFFD, so the two decoded names are equal while the
    // files remain distinct.
    QVERIFY2(writeNamed(prefix + "gr\xfc\xdf.txt") && writeNamed(prefix + "gr\xe4\xdf.txt"),
             "fixture files could not be written");
    const auto cleanUp = qScopeGuard([&] { removeNamed(prefix); });
    Dialogs dialogs(QFile::decodeName(prefix + "gr\xfc\xdf.txt"));
    dialogs.confirmAsUser = true;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    // Differs from the content of both files, so a load would show in the editor and a save would
    // show in a file.
    editorOf(window)->setText(QStringLiteral("vorher"));

    (save ? buttonOf(window, "save1") : buttonOf(window, "open1"))->click();

    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY2(dialogs.boxes.first().contains(QStringLiteral("Mehrere Dateien")),
             qPrintable(dialogs.boxes.first()));
    QCOMPARE(editorOf(window)->text(), QStringLiteral("vorher"));
    // Sorted by byte value, 0xE4 comes before 0xFC. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    QCOMPARE(namesIn(prefix), (QByteArrayList{"gr\xe4\xdf.txt", "gr\xfc\xdf.txt"}));
    for (const QByteArray &name : namesIn(prefix)) {
        const int fd = ::open((prefix + name).constData(), O_RDONLY | O_CLOEXEC);
        char content[256];
        // A file that cannot be opened gives -1, which becomes length 0 below, so the comparison
        // fails with an empty content instead of using a negative length.
        const ssize_t length = fd == -1 ? -1 : ::read(fd, content, sizeof content);
        if (fd != -1)
            ::close(fd);
        // Each file must still hold its own path, which shows that neither was overwritten nor
        // swapped with the other.
        QCOMPARE(QByteArray(content, int(qMax<ssize_t>(length, 0))), prefix + name);
    }
}

KESTA_TEST_MAIN(tst_FileCommands)
#include "tst_filecommands.moc"
