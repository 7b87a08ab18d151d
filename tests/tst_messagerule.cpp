// The message rule without any widget: what a text becomes as it enters, how the message counts,
// the start of a large text that is enough for what fits, and the correction of one change under
// the limit of 255. The editor's tests check that every way in applies it.
#include "message/messagerule.h"

#include <QTest>

namespace {

// One QChar in the string but two in the count, so a text's size() falls short of its counted
// length by one for each break it holds.
const QString Break(QChar::ParagraphSeparator);

// `after` with the rule's correction of the change from `before` applied.
QString corrected(const QString &before, const QString &after, qsizetype caret, qsizetype limit)
{
    // An empty optional means the changed text stands as it is, so both outcomes give a plain
    // string the rows can compare.
    const std::optional<MessageRule::Correction> correction =
        MessageRule::correction(before, after, caret, limit);
    if (!correction)
        return after;
    // Position and length index into `after`, the text that already holds the change, not into
    // `before`. The replacement is made on a copy because `after` is const, and an empty
    // correction text simply removes the span.
    return QString(after).replace(correction->position, correction->length, correction->text);
}

} // namespace

class tst_MessageRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each slot with the one of the same name ending in _data and runs it once per
    // row, so the two must be renamed together. A slot without such a partner runs once.
    void admitted_data();
    void admitted();
    void countedLength_data();
    void countedLength();
    void room_data();
    void room();
    void fittingPrefixNeverSplits_data();
    void fittingPrefixNeverSplits();
    void fittingPrefixKeepsWhatTheWholeKeeps_data();
    void fittingPrefixKeepsWhatTheWholeKeeps();
    void correction_data();
    void correction();
    void correctionReplacesOnlyWhatDiffers();
};

void tst_MessageRule::admitted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("code page letters stay")
        << QStringLiteral("Grüße €") << QStringLiteral("Grüße €");
    QTest::newRow("foreign letters become ?") << QStringLiteral("ж€α") << QStringLiteral("?€?");
    QTest::newRow("tab stays") << QStringLiteral("\tab") << QStringLiteral("\tab");
    QTest::newRow("soft hyphen is a code page character")
        << QStringLiteral("\u00AD") << QStringLiteral("\u00AD");
    QTest::newRow("zero width joiner becomes ?") << QStringLiteral("\u200D") << QStringLiteral("?");
    QTest::newRow("private use character becomes ?")
        << QStringLiteral("\uE000") << QStringLiteral("?");
    QTest::newRow("NUL becomes ?")
        << QStringLiteral("ab").append(QChar(u'\0')).append(u"cd") << QStringLiteral("ab?cd");
    // The literal is in two pieces because a hex escape takes every hex digit that follows:
    // written as one, c and d would become part of the escape.
    QTest::newRow("Ctrl-Z character becomes ?") << QStringLiteral("ab\x1A"
                                                                  "cd")
                                                << QStringLiteral("ab?cd");
    QTest::newRow("lone CR and LF become ?, not line breaks")
        << QStringLiteral("a\rb\nc") << QStringLiteral("a?b?c");
    QTest::newRow("line and paragraph separators are line breaks")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\u2028b\u2029c");
    // Two characters enter and one comes out, so a result can be shorter than its input.
    QTest::newRow("e with combining acute is composed")
        << QStringLiteral("e\u0301") << QStringLiteral("é");
    QTest::newRow("combining mark without a base becomes ?")
        << QStringLiteral("\u0301") << QStringLiteral("?");
    QTest::newRow("q with combining acute keeps the q")
        << QStringLiteral("q\u0301") << QStringLiteral("q?");
    // Unicode has a composed e with macron, but the expected text still keeps the plain e. A mark
    // is joined to its letter only where the result can be stored; otherwise the letter survives
    // and the mark alone becomes ?.
    QTest::newRow("e with combining macron keeps the e")
        << QStringLiteral("e\u0304") << QStringLiteral("e?");
    QTest::newRow("Angstrom sign is the code page's A with ring")
        << QStringLiteral("\u212B") << QStringLiteral("Å");
    QTest::newRow("emoji surrogate pair is one ?") << QStringLiteral("😀") << QStringLiteral("?");
    // D800 directly followed by DC00 forms a valid pair, so those two units share the first ?. The
    // DC00 after the b has no partner and gets its own.
    QTest::newRow("lone surrogates are one ? each") << QStringLiteral("a")
                                                           .append(QChar(0xD800))
                                                           .append(QChar(0xDC00))
                                                           .append(u'b')
                                                           .append(QChar(0xDC00))
                                                    << QStringLiteral("a?b?");
    QTest::newRow("plane noncharacter is one ?")
        << QStringLiteral("\U0001FFFE") << QStringLiteral("?");
    // Normalization takes this letter apart into a base and a mark and doesn't put it back
    // together, even in composed form. Replacing after that step would give two ? for one
    // character. The next three rows guard the same case with other characters, the shin falling
    // apart into three.
    QTest::newRow("Devanagari qa is one ?") << QStringLiteral("\u0958") << QStringLiteral("?");
    QTest::newRow("Greek dialytika tonos is one ?")
        << QStringLiteral("\u0344") << QStringLiteral("?");
    QTest::newRow("Hebrew shin with dagesh and shin dot is one ?")
        << QStringLiteral("\uFB2C") << QStringLiteral("?");
    QTest::newRow("musical eighth note is one ?")
        << QStringLiteral("\U0001D160") << QStringLiteral("?");
    // These two would compose to one Hangul syllable, which still could not be stored, so they
    // count as the two characters that came.
    QTest::newRow("Hangul jamo are one ? each")
        << QStringLiteral("\u1100\u1161") << QStringLiteral("??");
}

void tst_MessageRule::admitted()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MessageRule::admitted(text), expected);
    // What entered once enters again as it is.
    QCOMPARE(MessageRule::admitted(expected), expected);
}

void tst_MessageRule::countedLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("letters count one each") << QStringLiteral("Grüße") << qsizetype(5);
    QTest::newRow("paragraph separator counts two") << QStringLiteral("a\u2029b") << qsizetype(4);
    QTest::newRow("line separator counts two") << QStringLiteral("\u2028") << qsizetype(2);
    // Each repeat counts 3 letters and 2 for the break, so 51 repeats make exactly 255, though the
    // string holds only 204 QChars.
    QTest::newRow("full message with line breaks")
        << QStringLiteral("abc\u2029").repeated(51) << qsizetype(255);
}

void tst_MessageRule::countedLength()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    QCOMPARE(MessageRule::countedLength(text), expected);
}

void tst_MessageRule::room_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("empty text") << QString() << QString() << qsizetype(255) << qsizetype(255);
    QTest::newRow("full text") << QString(255, u'a') << QString() << qsizetype(255) << qsizetype(0);
    // What is about to be replaced gives its count back: 255 - 255 + 2 = 2.
    QTest::newRow("selection makes room")
        << QString(255, u'a') << QStringLiteral("aa") << qsizetype(255) << qsizetype(2);
    // The text counts 253 + 2 = 255, and replacing the one selected QChar frees 2, not 1.
    QTest::newRow("selected line break makes room for two")
        << QString(253, u'a') + Break << Break << qsizetype(255) << qsizetype(2);
    // A limit of 0 means unlimited, not full: the result is the largest qsizetype even for a text
    // already beyond 255. Callers must not add to it, as that would overflow.
    QTest::newRow("no limit") << QString(300, u'a') << QString() << qsizetype(0)
                              << std::numeric_limits<qsizetype>::max();
}

void tst_MessageRule::room()
{
    QFETCH(QString, text);
    QFETCH(QString, replaced);
    QFETCH(qsizetype, limit);
    QFETCH(qsizetype, expected);
    QCOMPARE(MessageRule::room(text, replaced, limit), expected);
}

// The expected value is a length in UTF-16 units, while the room is in counted characters, so the
// two differ wherever pairs, marks or line breaks occur.
void tst_MessageRule::fittingPrefixNeverSplits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("room");
    QTest::addColumn<qsizetype>("expected");
    // The start holds what fits and the character after it, which tells the rule that the text
    // goes on.
    QTest::newRow("letters: what fits and one more")
        << QStringLiteral("abcdef") << qsizetype(2) << qsizetype(3);
    QTest::newRow("all of a short text") << QStringLiteral("abc") << qsizetype(255) << qsizetype(3);
    QTest::newRow("no room: one character")
        << QStringLiteral("abc") << qsizetype(0) << qsizetype(1);
    // The a uses up the room, and the character after it is a pair, giving 1 + 2 = 3. A result of
    // 2 would cut the pair in half.
    QTest::newRow("surrogate pair stays whole")
        << QStringLiteral("a😀b") << qsizetype(1) << qsizetype(3);
    QTest::newRow("CR LF pair stays whole")
        << QStringLiteral("a\r\nb") << qsizetype(1) << qsizetype(3);
    // The first break fills the room of 2, and the second is the one character beyond: two units
    // in all. Raw line feeds are measured as breaks here, while admitted() turns them into ?.
    QTest::newRow("a line break counts two")
        << QStringLiteral("\n\n\n") << qsizetype(2) << qsizetype(2);
    QTest::newRow("the first mark of a character counts none")
        << QStringLiteral("e\u0301f") << qsizetype(1) << qsizetype(3);
    // The e and its first mark count 1 together, two more marks bring the count to 3, and one more
    // mark is added as the character beyond: 5 units.
    QTest::newRow("further marks count one each")
        << u'e' + QString(10, QChar(0x0316)) << qsizetype(3) << qsizetype(5);
}

void tst_MessageRule::fittingPrefixNeverSplits()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, room);
    QFETCH(qsizetype, expected);
    QCOMPARE(MessageRule::fittingPrefix(text, room), expected);
}

void tst_MessageRule::fittingPrefixKeepsWhatTheWholeKeeps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("room");

    // The text as the editor holds it once it went in: each line break one separator.
    const QString lines = QStringLiteral("ab").append(Break).repeated(200);
    QTest::newRow("letters") << QStringLiteral("abcdefghij").repeated(100) << qsizetype(255);
    QTest::newRow("lines") << lines << qsizetype(255);
    QTest::newRow("lines, an odd room") << lines << qsizetype(100);
    QTest::newRow("decomposed letters")
        << QStringLiteral("e\u0301").repeated(300) << qsizetype(255);
    QTest::newRow("emoji") << QStringLiteral("😀").repeated(300) << qsizetype(255);
    QTest::newRow("marks on one letter") << u'e' + QString(300, QChar(0x0316)) << qsizetype(255);
    QTest::newRow("foreign letters and line breaks")
        << QStringLiteral("ж").append(Break).append(u"€").repeated(100) << qsizetype(7);
}

void tst_MessageRule::fittingPrefixKeepsWhatTheWholeKeeps()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, room);
    const qsizetype length = MessageRule::fittingPrefix(text, room);
    // If the start were the whole text, the comparison below would compare a value with itself and
    // prove nothing.
    QVERIFY2(length < text.size(), "the start is the whole text");
    // One counted character takes at most two units here, as a surrogate pair or a letter with its
    // mark, and one character beyond the room is added. For a room of 255 the bound is 512,
    // however long the text is.
    QVERIFY(length <= 2 * (room + 1));
    const QString start = text.left(length);
    // With an empty text before and the caret at the end, everything counts as having just come,
    // so the room can serve directly as the limit.
    QCOMPARE(corrected(QString(), start, start.size(), room),
             corrected(QString(), text, text.size(), room));
}

// The caret is a position in `after`, just behind what came. It marks where the inserted text ends
// and the untouched text begins.
void tst_MessageRule::correction_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<qsizetype>("caret");
    QTest::addColumn<QString>("expected");

    const QString a253(253, u'a');
    const QString a254(254, u'a');
    const QString a255(255, u'a');
    QTest::newRow("letter into an empty text")
        << QString() << QStringLiteral("b") << qsizetype(1) << QStringLiteral("b");
    QTest::newRow("letter at 254") << a254 << a254 + u'b' << qsizetype(255) << a254 + u'b';
    QTest::newRow("letter at 255 is taken out") << a255 << a255 + u'b' << qsizetype(256) << a255;
    QTest::newRow("foreign letter at 254 is one ?")
        << a254 << a254 + u'ж' << qsizetype(255) << a254 + u'?';
    QTest::newRow("what came is cut from its end")
        << a253 << a253 + QStringLiteral("bcd") << qsizetype(256) << a253 + QStringLiteral("bc");
    // What came is "bc", ending at the caret at 255, and the count is 257. Both letters go, which
    // restores the text before. Cutting from the end of the whole text would lose the old "az"
    // instead.
    QTest::newRow("in the middle, what came is cut, not what stood after it")
        << a254 + u'z' << a253 + QStringLiteral("bc") + QStringLiteral("az") << qsizetype(255)
        << a254 + u'z';
    QTest::newRow("line break at 253 fits")
        << a253 << a253 + Break << qsizetype(254) << a253 + Break;
    QTest::newRow("line break at 254 is taken out whole")
        << a254 << a254 + Break << qsizetype(255) << a254;
    // The count is 253 + 1 + 2 + 1 = 257. Taking out c leaves 256, still one too many, so the
    // break goes with both its counts and the result ends at 254, one below the limit.
    QTest::newRow("a line break goes whole from the end of what came")
        << a253 << a253 + u'b' + Break + u'c' << qsizetype(256) << a253 + u'b';
    // Only the mark came, but the correction has to reach back before the change and replace the e
    // as well.
    QTest::newRow("mark composes with the character before")
        << QStringLiteral("e") << QStringLiteral("e\u0301") << qsizetype(2) << QStringLiteral("é");
    // The changed text has 256 units, but the mark joins the last e, so the limit must be applied
    // to the composed text. Otherwise the mark would be cut.
    QTest::newRow("composed at 255 fits")
        << a254 + u'e' << a254 + QStringLiteral("e\u0301") << qsizetype(256) << a254 + u'é';
    // Counted as one ?, the shin leaves room for b: 253 + 1 + 1 = 255. Taken apart into three ?,
    // it would fill the limit by itself and push b out.
    QTest::newRow("Hebrew shin at 253 is one ? and the letter after it fits")
        << a253 << a253 + QStringLiteral("\uFB2Cb") << qsizetype(255)
        << a253 + QStringLiteral("?b");
    QTest::newRow("a selection replaced")
        << QStringLiteral("abc") << QStringLiteral("aжc") << qsizetype(2) << QStringLiteral("a?c");
    QTest::newRow("text removed is kept as it is")
        << QStringLiteral("abc") << QStringLiteral("ac") << qsizetype(1) << QStringLiteral("ac");
}

void tst_MessageRule::correction()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(qsizetype, caret);
    QFETCH(QString, expected);
    QCOMPARE(corrected(before, after, caret, 255), expected);
    // A correction must exist exactly when the text changes. One that replaces a span with the
    // same characters would pass the comparison above but fails here.
    QCOMPARE(MessageRule::correction(before, after, caret, 255).has_value(), expected != after);
    // Without a limit only what the file cannot store changes.
    QCOMPARE(corrected(before, after, caret, 0), MessageRule::admitted(after));
}

void tst_MessageRule::correctionReplacesOnlyWhatDiffers()
{
    // Only the foreign letter is replaced, so that the caret after it stays where it was.
    const std::optional<MessageRule::Correction> correction =
        MessageRule::correction(QStringLiteral("ab"), QStringLiteral("abcжde"), 6, 255);
    // QVERIFY returns from the slot on failure, so the empty optional is never dereferenced below.
    QVERIFY(correction);
    // What came is "cжde", yet only index 3 is replaced. The parentheses keep the commas in the
    // braces from being read as further macro arguments.
    QCOMPARE(*correction, (MessageRule::Correction{3, 1, QStringLiteral("?")}));

    // Where the same letters came as stood after them, those before the caret came: a letter
    // typed at the start of a full text is taken out there.
    const QString full(255, u'a');
    // Removing any one of the 256 equal letters gives the same text, so only comparing the
    // position itself shows that the caret decided it.
    QCOMPARE(MessageRule::correction(full, full + u'a', 1, 255),
             (MessageRule::Correction{0, 1, QString()}));
}

// The guiless main sets up a core application only, so the test needs no display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(tst_MessageRule)
#include "tst_messagerule.moc"
