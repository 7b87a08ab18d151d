// The start of an offered text that can fit, without any widget: decoded from UTF-8 bytes only as
// far as the rule needs, it is what the whole text cut to the fitting start is, for every way the
// bytes can go (invalid and cut-off sequences, a byte-order mark, line breaks, marks) and every
// format an offer brings its text in, read once.
#include "message/messagerule.h"
#include "message/offeredtext.h"

#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

namespace {

// What the editor took before it read the bytes itself: the whole text, cut.
QString wholeCut(const QString &text, qsizetype room)
{
    // QString::left returns the whole text for a negative count, so this cuts only while
    // fittingPrefix answers zero or more, even for a room below zero.
    return text.left(MessageRule::fittingPrefix(text, room));
}

// An offer as a platform's is: it fetches a format when asked for it, as bytes or as a text its
// plug-in has decoded, and counts how often each is fetched.
class Offer : public QMimeData {
public:
    // The type of the value says how a format arrives: a QByteArray stands for raw bytes, a
    // QString for text already decoded. QMimeData converts the bytes itself when text() asks for a
    // string.
    QMap<QString, QVariant> held;
    mutable QMap<QString, int> fetches;

    QStringList formats() const override { return held.keys(); }
    bool hasFormat(const QString &format) const override { return held.contains(format); }

protected:
    // QMimeData's own readers, such as text() and data(), end here, so the fetches of the
    // reference text are counted too. The wanted type is ignored and the value handed out as held.
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        // A format that is not held leaves no count, so asking for it in vain does not pass for a
        // fetch.
        if (!held.contains(format))
            return {};
        ++fetches[format];
        return held.value(format);
    }
};

} // namespace

class tst_OfferedText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fittingStartIsTheWholeCut_data();
    void fittingStartIsTheWholeCut();
    void fittingStartOfRandomBytesIsTheWholeCut();
    void fittingTextReadsAsTextDoes_data();
    void fittingTextReadsAsTextDoes();
};

void tst_OfferedText::fittingStartIsTheWholeCut_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<qsizetype>("room");

    const QByteArray letters = QByteArray("abcdefghij").repeated(200);
    QTest::newRow("letters") << letters << qsizetype(255);
    QTest::newRow("letters, no room") << letters << qsizetype(0);
    QTest::newRow("letters, less than no room") << letters << qsizetype(-3);
    QTest::newRow("letters, room for all") << letters << qsizetype(5000);
    QTest::newRow("letters, no limit") << letters << std::numeric_limits<qsizetype>::max();
    QTest::newRow("empty") << QByteArray() << qsizetype(255);
    // The literal is split because a hex escape runs on over further hex digits: \x9f directly
    // followed by e would be read as one escape.
    QTest::newRow("umlauts") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                           "e ")
                                    .repeated(100)
                             << qsizetype(255);
    QTest::newRow("euro signs") << QByteArray("\xe2\x82\xac").repeated(1000) << qsizetype(255);
    // Four bytes become two UTF-16 units: 127 emoji take 254 units, so unit 255 is the first half
    // of the 128th pair.
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80").repeated(1000) << qsizetype(255);
    QTest::newRow("byte-order mark at the start is dropped")
        << QByteArray("\xef\xbb\xbf") + letters << qsizetype(255);
    QTest::newRow("byte-order marks inside stay")
        << QByteArray("a\xef\xbb\xbf").repeated(500) << qsizetype(255);
    QTest::newRow("Windows lines") << QByteArray("abc\r\n").repeated(500) << qsizetype(255);
    // Character 254 is the CR and character 255 its LF, so a limit of 254 characters lies between
    // the two.
    QTest::newRow("Windows lines, CR LF at the fitting end")
        << QByteArray(253, 'a') + QByteArray("\r\n").repeated(100) << qsizetype(254);
    QTest::newRow("Unix lines") << QByteArray("ab\n").repeated(500) << qsizetype(255);
    QTest::newRow("decomposed letters") << QByteArray("e\xcc\x81").repeated(1000) << qsizetype(255);
    // One letter with 2000 marks is a single character to the eye, so after the e no such
    // character ends until far beyond the room.
    QTest::newRow("marks on one letter")
        << QByteArray("e") + QByteArray("\xcc\x96").repeated(2000) << qsizetype(255);
    QTest::newRow("NUL bytes") << QByteArray(2000, '\0') << qsizetype(255);
    QTest::newRow("invalid bytes")
        << QByteArray("\xff\xfe\xc0\x80").repeated(500) << qsizetype(255);
    QTest::newRow("cut-off sequences") << QByteArray("\xe2\x82"
                                                     "a\xf0\x9f\x98"
                                                     "b")
                                              .repeated(500)
                                       << qsizetype(255);
    // U+D800 and U+DC00, written as three bytes each, are invalid in UTF-8 and must not join into
    // a surrogate pair.
    QTest::newRow("encoded surrogates")
        << QByteArray("\xed\xa0\x80\xed\xb0\x80").repeated(500) << qsizetype(255);
    QTest::newRow("stray continuation bytes") << QByteArray(3000, '\x80') << qsizetype(255);
    // 100 letters leave room to spare, so the end of the bytes is reached with a sequence still
    // open; it must come out as fromUtf8 leaves it.
    QTest::newRow("cut-off sequence at the end")
        << QByteArray(100, 'a') + QByteArray("\xe2\x82") << qsizetype(255);
    QTest::newRow("several megabytes of a log") << QByteArray("Zeile: Gr\xc3\xbc\xc3\x9f"
                                                              "e aus dem Protokoll\n")
                                                       .repeated(200'000)
                                                << qsizetype(255);
}

void tst_OfferedText::fittingStartIsTheWholeCut()
{
    QFETCH(QByteArray, utf8);
    QFETCH(qsizetype, room);
    QCOMPARE(OfferedText::fittingStart(utf8, room), wholeCut(QString::fromUtf8(utf8), room));
}

void tst_OfferedText::fittingStartOfRandomBytesIsTheWholeCut()
{
    // Texts strung together from pieces that make every kind of sequence meet every other at
    // every place, the fitting end among them.
    const QByteArray pieces[] = {"a",
                                 "\r",
                                 "\n",
                                 "\r\n",
                                 "\xc3\xbc",
                                 "\xe2\x82\xac",
                                 "\xf0\x9f\x98\x80",
                                 "\xcc\x81",
                                 "\xcc\x96",
                                 "\xef\xbb\xbf",
                                 "\xe2\x80\xa8",
                                 "\xff",
                                 "\xc0",
                                 "\x80",
                                 "\xbf",
                                 "\xe2\x82",
                                 "\xf0\x9f",
                                 "\xed\xa0\x80",
                                 QByteArray(1, '\0')};
    // The fixed seed draws the same texts and rooms on every run, so a failing round can be
    // repeated.
    QRandomGenerator random(36);
    for (int round = 0; round < 2000; ++round) {
        QByteArray utf8;
        // bounded leaves out its upper end: this gives 1 to 399 pieces, and the room below is 0 to
        // 299, so a text may fit whole or be cut.
        const int count = random.bounded(1, 400);
        // Pieces may complete each other: e2 82 followed by 80 becomes the valid U+2080, while the
        // same two bytes before a letter stay a cut-off sequence.
        for (int i = 0; i < count; ++i)
            utf8 += pieces[random.bounded(int(std::size(pieces)))];
        const qsizetype room = random.bounded(0, 300);
        QCOMPARE(OfferedText::fittingStart(utf8, room), wholeCut(QString::fromUtf8(utf8), room));
    }
}

void tst_OfferedText::fittingTextReadsAsTextDoes_data()
{
    QTest::addColumn<QVariantMap>("held");
    // The format that must give the text: it is to be fetched exactly once, and those after it in
    // the order of preference not at all.
    QTest::addColumn<QString>("read");

    const QString log = QStringLiteral("Zeile: Grüße aus dem Protokoll\n").repeated(200'000);
    const QString other = QStringLiteral("anderer Text");
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    const QString plain = QStringLiteral("text/plain");
    const QString uris = QStringLiteral("text/uri-list");
    QTest::newRow("UTF-8 bytes, several megabytes")
        << QVariantMap{{utf8, log.toUtf8()}, {plain, other.toUtf8()}} << utf8;
    QTest::newRow("plain bytes, several megabytes, as Wayland brings them")
        << QVariantMap{{plain, log.toUtf8()}} << plain;
    QTest::newRow("decoded text, several megabytes, as X11's plug-in brings it")
        << QVariantMap{{plain, log}} << plain;
    QTest::newRow("decoded UTF-8 text") << QVariantMap{{utf8, log}, {plain, other}} << utf8;
    // QByteArray() is null: the format brought nothing, so the reading goes on to the plain text.
    // QByteArray("") further down is empty but not null, which counts as an answer and ends the
    // search with an empty text.
    QTest::newRow("UTF-8 format without bytes: the plain text")
        << QVariantMap{{utf8, QByteArray()}, {plain, log.toUtf8()}} << plain;
    QTest::newRow("plain format without bytes: no text")
        << QVariantMap{{plain, QByteArray()}} << plain;
    QTest::newRow("empty UTF-8 bytes: no text")
        << QVariantMap{{utf8, QByteArray("")}, {plain, log.toUtf8()}} << utf8;
    QTest::newRow("addresses alone: their text")
        << QVariantMap{{uris, QByteArray("https://example.org/a\r\nhttps://example.org/b\r\n")}}
        << uris;
}

void tst_OfferedText::fittingTextReadsAsTextDoes()
{
    QFETCH(QVariantMap, held);
    QFETCH(QString, read);
    Offer offer;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        offer.held.insert(it.key(), it.value());
    // text() fetches through the same counter, so the reference is taken first and the counts
    // cleared after it; otherwise its fetches would add to those of fittingText.
    const QString text = offer.text();
    offer.fetches.clear();

    QCOMPARE(OfferedText::fittingText(offer, 255), wholeCut(text, 255));
    QCOMPARE(offer.fetches.value(read), 1);
    // Nothing after the format that gives the text is fetched, and nothing twice.
    const QStringList order = {QStringLiteral("text/plain;charset=utf-8"),
                               QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
    // For text/plain, at index 1, mid(2) leaves text/uri-list to check; for text/uri-list itself
    // mid(3) is empty and the loop does nothing.
    for (const QString &format : order.mid(order.indexOf(read) + 1))
        QCOMPARE(offer.fetches.value(format), 0);
    // A format before the right one may be fetched once, as the UTF-8 format without bytes is
    // before the plain text.
    for (auto it = offer.fetches.cbegin(); it != offer.fetches.cend(); ++it)
        QVERIFY2(it.value() <= 1, qPrintable(it.key() + QStringLiteral(" fetched again")));
}

QTEST_GUILESS_MAIN(tst_OfferedText)
#include "tst_offeredtext.moc"
