// The code page: every byte to its character and back, characters to bytes, and composing only
// into characters the code page holds.
#include "message/codepage.h"

#include <QTest>

// Qt Test runs each slot that has a `_data` partner once per row, the others once. The conversions
// are compared with literal bytes and text, so an error that cancels out in a round trip still
// shows.
class tst_CodePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyByteRoundTrips();
    void charactersToBytes_data();
    void charactersToBytes();
    void composedOnlyIntoTheCodePage_data();
    void composedOnlyIntoTheCodePage();
    void composedCharactersTakeOneMarkAtMost();
};

void tst_CodePage::everyByteRoundTrips()
{
    QByteArray all;
    // The counter is an int because an 8-bit one would wrap before reaching 256.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = CodePage::toUnicode(all);
    // One UTF-16 unit per byte keeps positions in text and bytes equal.
    QCOMPARE(text.size(), 256);
    QCOMPARE(CodePage::fromUnicode(text), all);
    for (const QChar c : text)
        QVERIFY2(CodePage::contains(c), qPrintable(QString::number(c.unicode(), 16)));
}

void tst_CodePage::charactersToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Hallo") << QByteArray("Hallo");
    QTest::newRow("umlauts and sharp s")
        << QStringLiteral("äöüÄÖÜß") << QByteArray("\xE4\xF6\xFC\xC4\xD6\xDC\xDF");
    QTest::newRow("euro sign") << QStringLiteral("€") << QByteArray("\x80");
    // A hex escape takes in every hex digit after it; the x is none, so `\x84` ends there.
    QTest::newRow("typographic quotes and dash")
        << QStringLiteral("„x“–") << QByteArray("\x84x\x93\x96");
    // These five bytes map to the code points of the same number, so even they survive a round
    // trip.
    QTest::newRow("undefined slots are C1 controls")
        << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << QByteArray("\x81\x8D\x8F\x90\x9D");
    // This direction loses information: the question mark does not turn back into the omega.
    QTest::newRow("character outside the code page") << QStringLiteral("Ω") << QByteArray("?");
}

void tst_CodePage::charactersToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CodePage::fromUnicode(text), bytes);
}

void tst_CodePage::composedOnlyIntoTheCodePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // For rows whose text must come back unchanged.
    const auto same = [](const char *tag, const QString &text) {
        QTest::newRow(tag) << text << text;
    };
    QTest::newRow("e with combining acute") << QStringLiteral("e\u0301") << QStringLiteral("é");
    QTest::newRow("A with ring above") << QStringLiteral("A\u030A") << QStringLiteral("Å");
    QTest::newRow("S with caron") << QStringLiteral("S\u030C") << QStringLiteral("Š");
    QTest::newRow("y with diaeresis amid letters")
        << QStringLiteral("ay\u0308b") << QStringLiteral("aÿb");
    // U+0341 is canonically equivalent to U+0301, so it composes to the same letter.
    QTest::newRow("e with the Greek acute tone mark")
        << QStringLiteral("e\u0341") << QStringLiteral("é");
    // This row and the next two hold single characters whose canonical equivalent is in the code
    // page; they are replaced without any mark being involved.
    QTest::newRow("Angstrom sign") << QStringLiteral("\u212B") << QStringLiteral("Å");
    QTest::newRow("Kelvin sign") << QStringLiteral("\u212A") << QStringLiteral("K");
    QTest::newRow("Greek question mark") << QStringLiteral("\u037E") << QStringLiteral(";");
    // Cedilla and acute have different combining classes, so the cedilla does not block the acute.
    // The e takes the acute, and the cedilla stays behind as a mark of its own.
    QTest::newRow("acute composes past a cedilla it does not join")
        << QStringLiteral("e\u0327\u0301") << QStringLiteral("é\u0327");
    // The first acute is used up; é has no composed form with another, so the second remains.
    QTest::newRow("second acute after e acute")
        << QStringLiteral("e\u0301\u0301") << QStringLiteral("é\u0301");
    same("q with acute has no composed form", QStringLiteral("q\u0301"));
    same("e with macron is not in the code page", QStringLiteral("e\u0304"));
    // Macron and acute share a combining class, so their order matters: joining the acute to the e
    // would pass over the macron and change the text.
    same("acute blocked by a macron of its class", QStringLiteral("e\u0304\u0301"));
    same("combining mark without a base", QStringLiteral("\u0301"));
    same("combining mark after a line break", QStringLiteral("\n\u0301"));
    // Normalizing to NFC would split this character and the next four, as Unicode excludes them
    // from recomposition. None is in the code page, so they must pass through whole.
    same("Devanagari qa is not decomposed", QStringLiteral("\u0958"));
    same("Greek dialytika tonos is not decomposed", QStringLiteral("\u0344"));
    same("Hebrew shin with dagesh and shin dot is not decomposed", QStringLiteral("\uFB2C"));
    same("musical half note is not decomposed", QStringLiteral("\U0001D15E"));
    same("musical eighth note is not decomposed", QStringLiteral("\U0001D160"));
    // NFC would make one syllable, U+AC00, of these two, but the code page does not hold it.
    same("Hangul jamo are not joined into a syllable", QStringLiteral("\u1100\u1161"));
    // Its canonical equivalent is the Greek omega, so unlike the Angstrom sign it stays as it is.
    same("Ohm sign stands for a letter outside the code page", QStringLiteral("\u2126"));
    same("emoji", QStringLiteral("😀"));
    same("lone surrogate", QString(QChar(0xD800)));
    same("text of the code page", QStringLiteral("Grüße, 5 €\r\n„x“"));
}

void tst_CodePage::composedOnlyIntoTheCodePage()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CodePage::composed(text), expected);
}

void tst_CodePage::composedCharactersTakeOneMarkAtMost()
{
    for (int b = 0; b < 256; ++b) {
        const QString c = CodePage::toUnicode(QByteArray(1, char(b)));
        // Form D splits é into e and U+0301, size 2, which is one base and one mark; a plain
        // letter keeps size 1. A character needing more marks than the constant allows would fail
        // here.
        const QString decomposed = c.normalized(QString::NormalizationForm_D);
        QVERIFY2(decomposed.size() <= 1 + CodePage::MostMarksComposed, qPrintable(c));
    }
}

// No widgets or clipboard are used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_CodePage)
#include "tst_codepage.moc"
