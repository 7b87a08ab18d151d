#include "core/codepage.h"

#include <QTest>

class tst_CodePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyByteRoundTrips();
    void charactersToBytes_data();
    void charactersToBytes();
};

void tst_CodePage::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = CodePage::toUnicode(all);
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
    QTest::newRow("typographic quotes and dash")
        << QStringLiteral("„x“–") << QByteArray("\x84x\x93\x96");
    QTest::newRow("undefined slots are C1 controls")
        << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << QByteArray("\x81\x8D\x8F\x90\x9D");
    QTest::newRow("character outside the code page") << QStringLiteral("Ω") << QByteArray("?");
}

void tst_CodePage::charactersToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CodePage::fromUnicode(text), bytes);
}

QTEST_GUILESS_MAIN(tst_CodePage)
#include "tst_codepage.moc"
