// The program's title, the error box's text, the message of each kind of exception and the text
// of the final box at a failed start, without showing a box.
#include "handlers/errorbox.h"
#include "message/exceptions.h"

#include <QTest>

#include <new>
#include <stdexcept>

class tst_ErrorBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titleFromProgramPath_data();
    void titleFromProgramPath();
    void errorBoxText_data();
    void errorBoxText();
    void messageOfEachKind_data();
    void messageOfEachKind();
    void startupFailureText();
    void startupFailureNamesTheKind_data();
    void startupFailureNamesTheKind();
};

// The rows fix these steps: take what follows the last separator, cut it at the first full stop,
// keep the first character and lower the rest. "C:\Programme\EDITOR.EXE" gives "EDITOR.EXE", then
// "EDITOR", then "Editor".
void tst_ErrorBox::titleFromProgramPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("program file") << QStringLiteral("/usr/bin/vivuradu")
                                  << QStringLiteral("vivuradu");
    QTest::newRow("upper case with extension")
        << QStringLiteral("C:\\Programme\\EDITOR.EXE") << QStringLiteral("Editor");
    // Cutting at the last full stop instead would give "a.b.c".
    QTest::newRow("cut at the first full stop")
        << QStringLiteral("/opt/a.b.c.exe") << QStringLiteral("a");
    // The small "v" stays and only "IVURADU" is lowered; capitalising the first letter would give
    // "Vivuradu".
    QTest::newRow("first character kept as it is")
        << QStringLiteral("/x/vIVURADU") << QStringLiteral("vivuradu");
    // Slash and backslash both separate, and the later one counts; looking for the slash alone
    // would leave "c\Kesta".
    QTest::newRow("backslash after slash")
        << QStringLiteral("/mnt/c\\Kesta.exe") << QStringLiteral("Kesta");
    QTest::newRow("no separator") << QStringLiteral("ÄPFEL.EXE") << QStringLiteral("Äpfel");
    // The cut falls before the first character, so the title is empty.
    QTest::newRow("name starting with a full stop") << QStringLiteral("/x/.hidden") << QString();
}

void tst_ErrorBox::titleFromProgramPath()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    // The leading :: is needed, as the test function of the same name hides the free function
    // inside the class.
    QCOMPARE(::titleFromProgramPath(path), title);
}

// The rows agree with one comparison: a full stop is added when the last character sorts after the
// full stop itself. That covers digits, letters, umlauts, the colon and the question mark, but not
// a blank, a line break or an exclamation mark.
void tst_ErrorBox::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a digit")
        << QStringLiteral("E/A-Fehler 112") << QStringLiteral("E/A-Fehler 112.");
    QTest::newRow("ends in a letter") << QStringLiteral("Fehler bei Bereichsprüfung")
                                      << QStringLiteral("Fehler bei Bereichsprüfung.");
    QTest::newRow("ends in an umlaut")
        << QStringLiteral("Datei für Ä") << QStringLiteral("Datei für Ä.");
    QTest::newRow("ends in a colon") << QStringLiteral("Fehler:") << QStringLiteral("Fehler:.");
    QTest::newRow("ends in a question mark") << QStringLiteral("Wie?") << QStringLiteral("Wie?.");
    // The slash is 0x2F, directly after the full stop at 0x2E, so it is the first character that
    // gets one added.
    QTest::newRow("ends in a slash") << QStringLiteral("a/") << QStringLiteral("a/.");
    QTest::newRow("ends in an exclamation mark")
        << QStringLiteral("Halt!") << QStringLiteral("Halt!");
    QTest::newRow("ends in a full stop")
        << QStringLiteral("Schluss.") << QStringLiteral("Schluss.");
    // The hyphen is 0x2D, directly before the full stop, so nothing is added.
    QTest::newRow("ends in a hyphen") << QStringLiteral("a-") << QStringLiteral("a-");
    QTest::newRow("ends in a blank") << QStringLiteral("a ") << QStringLiteral("a ");
    QTest::newRow("ends in a line break") << QStringLiteral("a\n") << QStringLiteral("a\n");
    // There is no last character to look at; the text stays empty rather than becoming a lone full
    // stop.
    QTest::newRow("empty") << QString() << QString();
}

void tst_ErrorBox::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(::errorBoxText(message), shown);
}

// An exception_ptr can hold a thrown value of any type, so the program's own classes, the
// library's and a plain int fit in one column.
void tst_ErrorBox::messageOfEachKind_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("the program's own, an umlaut in its text")
        << std::make_exception_ptr(FileOperationError(3)) << QStringLiteral("Ungültiger Dateiname");
    QTest::newRow("the library's, its own words")
        << std::make_exception_ptr(std::runtime_error("kaputt")) << QStringLiteral("kaputt");
    // Expects the program's own wording here, whereas runtime_error in the row above passes its
    // text on unchanged.
    QTest::newRow("memory ran out")
        << std::make_exception_ptr(std::bad_alloc()) << QStringLiteral("Zu wenig Arbeitsspeicher");
    // An int has no what() to ask, so a fixed message has to stand in.
    QTest::newRow("a thrown value of no exception class")
        << std::make_exception_ptr(42) << QStringLiteral("Unbekannter Fehler");
}

void tst_ErrorBox::messageOfEachKind()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, message);
    QCOMPARE(messageOf(error), message);
}

void tst_ErrorBox::startupFailureText()
{
    const QString text = ::startupFailureText(std::make_exception_ptr(RangeError()),
                                              QStringLiteral("/usr/bin/vivuradu"));
    // The first line names the kind of exception, the module and the place, the second gives the
    // message.
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.size(), 2);
    // The test leaves open what follows "bei" and pins down only the text before it and the
    // closing full stop.
    QVERIFY2(lines[0].startsWith(QStringLiteral("Exception ERangeError in Modul vivuradu bei ")),
             qPrintable(lines[0]));
    QVERIFY(lines[0].endsWith(u'.'));
    QCOMPARE(lines[1], QStringLiteral("Fehler bei Bereichsprüfung."));

    // A message that already ends in a full stop must not get a second one. The program path is
    // empty, and only the end of the text is compared.
    const QString withStop =
        ::startupFailureText(std::make_exception_ptr(ProgramError(QStringLiteral("Ende."))), {});
    QVERIFY2(withStop.endsWith(QStringLiteral("\nEnde.")), qPrintable(withStop));
}

void tst_ErrorBox::startupFailureNamesTheKind_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("kind");
    QTest::newRow("range error") << std::make_exception_ptr(RangeError())
                                 << QStringLiteral("ERangeError");
    QTest::newRow("no display") << std::make_exception_ptr(DisplayError())
                                << QStringLiteral("EDisplayError");
    QTest::newRow("file operation")
        << std::make_exception_ptr(FileOperationError(100)) << QStringLiteral("EInOutError");
    // ProgramError thrown directly has no name of its own, so the line begins "Exception Exception
    // in Modul".
    QTest::newRow("the program's own, of no kind")
        << std::make_exception_ptr(ProgramError(QStringLiteral("Ende")))
        << QStringLiteral("Exception");
    // The readable name with its namespace is expected, not the mangled one that typeid gives with
    // GCC and Clang.
    QTest::newRow("the library's") << std::make_exception_ptr(std::runtime_error("kaputt"))
                                   << QStringLiteral("std::runtime_error");
}

void tst_ErrorBox::startupFailureNamesTheKind()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, kind);
    const QString text = ::startupFailureText(error, QStringLiteral("/usr/bin/vivuradu"));
    // The words after the kind belong to the comparison, so a longer name that merely starts with
    // the expected one fails.
    QVERIFY2(text.startsWith(QStringLiteral("Exception %1 in Modul vivuradu bei ").arg(kind)),
             qPrintable(text));
}

// Starts a QCoreApplication without widgets, so the test needs no display, and the functions it
// calls must not create a window.
QTEST_GUILESS_MAIN(tst_ErrorBox)
#include "tst_errorbox.moc"
