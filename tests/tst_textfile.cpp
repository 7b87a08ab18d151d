/*
 * Checks how TextFile reads and writes in 128-byte blocks, and how errno values become error
 * numbers and German messages. The TextFile tests bind a path, open it, move single characters and
 * then look at the result, mostly on a file in a fresh temporary folder. Opening returns 0 on
 * success, while a later read fault arrives as an exception. Row lengths cluster around 128 and
 * 256 because a block buffer is most likely to slip there.
 */
#include "core/exceptions.h"
#include "core/textfile.h"
#include "filetesting.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace FileTesting;
class tst_TextFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test and first calls the slot of the same name plus
    // _data to fill its rows, so the two must be renamed together.
    void errorNumbers_data();
    void errorNumbers();
    void endTestConsumesNothing();
    void readStopsAtEndOrMark_data();
    void readStopsAtEndOrMark();
    void writesAcrossBlocks_data();
    void writesAcrossBlocks();
    void unfinishedSaveKeepsOldFile_data();
    void unfinishedSaveKeepsOldFile();
    void readFaultRaises();
};

void tst_TextFile::errorNumbers_data()
{
    // Values are streamed into a row in column order, and QFETCH looks columns up by name and
    // type, so a change here must be repeated in errorNumbers().
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<FileTransfer>("transfer");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");

    const auto read = FileTransfer::Read;
    const auto write = FileTransfer::Write;
    QTest::newRow("ENOENT: file not found")
        << ENOENT << read << 2 << QStringLiteral("Datei nicht gefunden");
    QTest::newRow("ENOTDIR: folder on the path missing")
        << ENOTDIR << read << 3 << QStringLiteral("Ungültiger Dateiname");
    QTest::newRow("EMFILE: process out of handles")
        << EMFILE << read << 4 << QStringLiteral("Zu viele geöffnete Dateien");
    QTest::newRow("ENFILE: system out of handles")
        << ENFILE << write << 4 << QStringLiteral("Zu viele geöffnete Dateien");
    QTest::newRow("EACCES: no permission")
        << EACCES << write << 5 << QStringLiteral("Dateizugriff verweigert");
    QTest::newRow("EPERM: operation not permitted")
        << EPERM << write << 5 << QStringLiteral("Dateizugriff verweigert");
    QTest::newRow("EISDIR: folder chosen as file")
        << EISDIR << read << 5 << QStringLiteral("Dateizugriff verweigert");
    QTest::newRow("EROFS: read-only file system")
        << EROFS << write << 19 << QStringLiteral("E/A-Fehler 19");
    QTest::newRow("EWOULDBLOCK: locked by another")
        << EWOULDBLOCK << read << 32 << QStringLiteral("E/A-Fehler 32");
    QTest::newRow("ENOSPC: disk full")
        << ENOSPC << write << 112 << QStringLiteral("E/A-Fehler 112");
    QTest::newRow("EDQUOT: quota used up")
        << EDQUOT << write << 112 << QStringLiteral("E/A-Fehler 112");
    // EIO is the one errno listed twice: only the transfer direction separates 30 from 29.
    QTest::newRow("EIO while reading: read fault")
        << EIO << read << 30 << QStringLiteral("E/A-Fehler 30");
    QTest::newRow("EIO while writing: write fault")
        << EIO << write << 29 << QStringLiteral("E/A-Fehler 29");
    // The expected values are built from ELOOP itself because its number differs between
    // platforms; where it is 40, the message must be "E/A-Fehler 40".
    QTest::newRow("ELOOP: passed on as it is")
        << ELOOP << read << ELOOP << QStringLiteral("E/A-Fehler %1").arg(ELOOP);
}

void tst_TextFile::errorNumbers()
{
    QFETCH(int, errnoValue);
    QFETCH(FileTransfer, transfer);
    QFETCH(int, number);
    QFETCH(QString, message);

    QCOMPARE(ioErrorNumber(errnoValue, transfer), number);
    // The exception and fileErrorText() must give the same text for a number, so both are compared
    // with one expected message.
    const EInOutError error(number);
    QCOMPARE(error.ErrorCode, number);
    QCOMPARE(error.Message, message);
    QCOMPARE(fileErrorText(number), message);
}

void tst_TextFile::endTestConsumesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ab.txt"));
    QVERIFY2(writeFile(path, "ab"), "fixture file could not be written");

    TextFile file;
    file.bind(path);
    QCOMPARE(file.openForReading(), 0);
    QVERIFY2(!file.atEnd(), "a file with two bytes reported its end at once");
    QVERIFY2(!file.atEnd(), "a second end test consumed the first byte");
    QCOMPARE(file.readChar(), 'a');
    QVERIFY(!file.atEnd());
    QCOMPARE(file.readChar(), 'b');
    QVERIFY2(file.atEnd(), "no end after the last byte");
    file.close();
}

void tst_TextFile::readStopsAtEndOrMark_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty file") << QByteArray() << QByteArray();
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1Acd"
    // would be one oversized escape. The next row needs no split, since x is not a hex digit.
    QTest::newRow("mark after two bytes") << QByteArray("ab\x1A"
                                                        "cd")
                                          << QByteArray("ab");
    QTest::newRow("mark first") << QByteArray("\x1Axyz") << QByteArray();
    QTest::newRow("one byte short of a block") << pattern(127) << pattern(127);
    QTest::newRow("a whole block") << pattern(128) << pattern(128);
    QTest::newRow("a block and one byte") << pattern(129) << pattern(129);
    QTest::newRow("two whole blocks") << pattern(256) << pattern(256);
    QTest::newRow("300 bytes, no length limit here") << pattern(300) << pattern(300);
    // The mark sits at offset 128, so it is found only after a refill, and the 50 bytes behind it
    // must stay unread.
    QTest::newRow("mark opening the second block")
        << pattern(128) + "\x1A" + pattern(50) << pattern(128);
}

// Reads until the end test answers true; then readChar keeps answering the mark without moving.
void tst_TextFile::readStopsAtEndOrMark()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    QVERIFY2(writeFile(path, content), "fixture file could not be written");

    TextFile file;
    file.bind(path);
    QCOMPARE(file.openForReading(), 0);
    QByteArray read;
    // The size check stops the loop one byte past the content if atEnd() never answers true, so a
    // fault shows as a failed comparison instead of an endless loop.
    while (!file.atEnd() && read.size() <= content.size())
        read.append(file.readChar());
    QCOMPARE(read, expected);
    // Most rows contain no mark, so readChar() must also supply it at the physical end of the
    // file.
    QCOMPARE(file.readChar(), TextFile::EndOfFileMark);
    QCOMPARE(file.readChar(), TextFile::EndOfFileMark);
    QVERIFY2(file.atEnd(), "reading at the end moved past the mark");
    file.close();
}

void tst_TextFile::writesAcrossBlocks_data()
{
    QTest::addColumn<int>("length");

    // Even with no writeChar() call, close() must leave an empty message.txt behind.
    QTest::newRow("nothing") << 0;
    QTest::newRow("a whole block") << 128;
    QTest::newRow("a block and one byte") << 129;
    QTest::newRow("two whole blocks") << 256;
    QTest::newRow("300 bytes") << 300;
}

void tst_TextFile::writesAcrossBlocks()
{
    QFETCH(int, length);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));

    TextFile file;
    file.bind(path);
    QCOMPARE(file.createForWriting(), 0);
    for (const char c : pattern(length))
        file.writeChar(c);
    // The content is compared only after close(), which completes the save; 300 bytes, for
    // example, end in a partial block of 44.
    file.close();
    QCOMPARE(contentOf(path), pattern(length));
    // The exact list also proves that no helper file stays in the folder.
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("message.txt")});
}

void tst_TextFile::unfinishedSaveKeepsOldFile_data()
{
    QTest::addColumn<QByteArray>("old");

    QTest::newRow("over an old file") << QByteArray("old text");
    QTest::newRow("new file") << QByteArray();
}

// A save given up without close (an exception unwinding) leaves the folder as it was.
void tst_TextFile::unfinishedSaveKeepsOldFile()
{
    QFETCH(QByteArray, old);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    // A null array means that no old file exists, whereas an empty but non-null one would create
    // an empty file.
    if (!old.isNull())
        QVERIFY2(writeFile(path, old), "fixture file could not be written");
    const QStringList before = entriesOf(dir.path());
    {
        // The inner scope destroys the file object without close() before the folder is checked.
        TextFile file;
        file.bind(path);
        QCOMPARE(file.createForWriting(), 0);
        for (const char c : pattern(300))
            file.writeChar(c);
    }
    QCOMPARE(entriesOf(dir.path()), before);
    // In the "new file" row this expects contentOf() to give an empty array for a missing path, as
    // null and empty arrays compare equal.
    QCOMPARE(contentOf(path), old);
}

// Reading /proc/self/mem at offset 0 fails with EIO: the unmapped first page.
void tst_TextFile::readFaultRaises()
{
    TextFile file;
    file.bind(QStringLiteral("/proc/self/mem"));
    if (file.openForReading() != 0)
        QSKIP("/proc/self/mem cannot be opened here, so no read fault can be caused");
    // The end test has to fetch data, so the fault surfaces here and not on opening; 30 matches
    // the EIO read row above.
    QCOMPARE(thrownErrorNumber([&] { file.atEnd(); }), 30);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
