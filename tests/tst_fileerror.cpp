// The error numbers the user sees for a failed call's errno, their German texts, and the
// exception that carries them.
#include "message/exceptions.h"
#include "message/fileerror.h"

#include <QTest>

#include <cerrno>

// Checks two translations with tables: errnoValue and transfer direction go through ioErrorNumber
// to a number, and a number goes through fileErrorText and FileOperationError to a German text.
// QtTest pairs each slot with the `_data` slot of the same name and calls it once per row. The
// tables meet in the numbers: what the first expects as a result, such as 112 for a full disk, the
// second takes as input.
class tst_FileError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorNumbers_data();
    void errorNumbers();
    void errorTexts_data();
    void errorTexts();
};

void tst_FileError::errorNumbers_data()
{
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<FileTransfer>("transfer");
    QTest::addColumn<int>("number");

    const auto read = FileTransfer::Read;
    const auto write = FileTransfer::Write;
    QTest::newRow("ENOENT: file not found") << ENOENT << read << 2;
    QTest::newRow("ENOTDIR: folder on the path missing") << ENOTDIR << read << 3;
    QTest::newRow("EMFILE: process out of handles") << EMFILE << read << 4;
    QTest::newRow("ENFILE: system out of handles") << ENFILE << write << 4;
    QTest::newRow("EACCES: no permission") << EACCES << write << 5;
    QTest::newRow("EPERM: operation not permitted") << EPERM << write << 5;
    QTest::newRow("EISDIR: folder chosen as file") << EISDIR << read << 5;
    QTest::newRow("EROFS: read-only file system") << EROFS << write << 19;
    QTest::newRow("EWOULDBLOCK: locked by another") << EWOULDBLOCK << read << 32;
    QTest::newRow("ENOSPC: disk full") << ENOSPC << write << 112;
    QTest::newRow("EDQUOT: quota used up") << EDQUOT << write << 112;
    // The same errno stands in two rows: EIO gives 30 for Read but 29 for Write, so here the
    // direction alone decides.
    QTest::newRow("EIO while reading: read fault") << EIO << read << 30;
    QTest::newRow("EIO while writing: write fault") << EIO << write << 29;
    // An errno with no number of its own comes back unchanged. ELOOP's value depends on the
    // platform, so the macro stands on both sides.
    QTest::newRow("ELOOP: passed on as it is") << ELOOP << read << ELOOP;
}

void tst_FileError::errorNumbers()
{
    QFETCH(int, errnoValue);
    QFETCH(FileTransfer, transfer);
    QFETCH(int, number);
    QCOMPARE(ioErrorNumber(errnoValue, transfer), number);
}

void tst_FileError::errorTexts_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    QTest::newRow("2, file not found") << 2 << QStringLiteral("Datei nicht gefunden");
    QTest::newRow("3, path not found") << 3 << QStringLiteral("Ungültiger Dateiname");
    QTest::newRow("4, too many open files") << 4 << QStringLiteral("Zu viele geöffnete Dateien");
    QTest::newRow("5, access denied") << 5 << QStringLiteral("Dateizugriff verweigert");
    QTest::newRow("100, read beyond the end")
        << 100 << QStringLiteral("Versuch hinter dem Dateiende zu lesen");
    QTest::newRow("101, disk write error") << 101 << QStringLiteral("Zu wenig Speicherplatz");
    QTest::newRow("106, invalid numeric format")
        << 106 << QStringLiteral("Ungültige numerische Eingabe");
    // From here on the numbers have no wording of their own and get the general form with the
    // number appended: 19 becomes "E/A-Fehler 19".
    QTest::newRow("19, write-protected") << 19 << QStringLiteral("E/A-Fehler 19");
    QTest::newRow("29, write fault") << 29 << QStringLiteral("E/A-Fehler 29");
    QTest::newRow("30, read fault") << 30 << QStringLiteral("E/A-Fehler 30");
    QTest::newRow("32, lock violation") << 32 << QStringLiteral("E/A-Fehler 32");
    QTest::newRow("112, disk full") << 112 << QStringLiteral("E/A-Fehler 112");
    QTest::newRow("an errno passed on") << ELOOP << QStringLiteral("E/A-Fehler %1").arg(ELOOP);
}

void tst_FileError::errorTexts()
{
    QFETCH(int, number);
    QFETCH(QString, message);
    QCOMPARE(fileErrorText(number), message);
    // The exception must keep the number it was built with and give the same text as the free
    // function.
    const FileOperationError error(number);
    QCOMPARE(error.errorNumber(), number);
    QCOMPARE(error.message(), message);
}

QTEST_GUILESS_MAIN(tst_FileError)
#include "tst_fileerror.moc"
