// The paste's queue, without any widget: pastes of another program's selection are read one at a
// time and go in in the order asked, each as far as it fits at its place when its text arrives;
// one that never arrives inserts nothing and holds up no other; forgetting the pending pastes
// (the whole text set meanwhile) lets every place go, and a later paste reads afresh. Where no
// reader serves the platform, Qt's clipboard is read at once.
#include "clipboard/paste.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <deque>
#include <memory>
#include <vector>

namespace {

using Selection = SelectionReader::Selection;
using Encoding = SelectionReader::Encoding;

// The reads the paste asked for and has not seen end, as a reader holds them.
struct Reads {
    struct Read {
        Selection selection;
        SelectionReader::Receive receive;
        SelectionReader::Failed failed;
    };
    std::deque<Read> asked;
    int cancels = 0;
    int opened = 0;

    // The first read ends with `bytes`, all of them: true where they were enough.
    bool arrive(QByteArrayView bytes, Encoding encoding = Encoding::Utf8)
    {
        const Read read = take();
        return read.receive(bytes, encoding, true);
    }

    // The first read ends without its text.
    void fail() { take().failed(); }

    Read take()
    {
        Read read = std::move(asked.front());
        asked.pop_front();
        return read;
    }
};

// A reader that keeps the reads in `reads`, for the test to end.
class HeldReader : public SelectionReader {
public:
    explicit HeldReader(Reads &reads)
        : reads(reads)
    {
    }

    bool connected() const override { return true; }
    void read(Selection selection, Receive receive, Failed failed) override
    {
        reads.asked.push_back({selection, std::move(receive), std::move(failed)});
    }
    void cancel() override
    {
        reads.asked.clear();
        ++reads.cancels;
    }

private:
    Reads &reads;
};

Paste::OpenReader opening(Reads &reads)
{
    return [&reads] {
        ++reads.opened;
        return std::make_unique<HeldReader>(reads);
    };
}

// The texts that went in, each with the name of its place, and the places still held.
struct Target {
    QStringList inserted;
    std::vector<std::weak_ptr<int>> held;
    qsizetype room = 255;

    Paste::Place place(const QString &name)
    {
        // The paste holds the place as long as it may still insert there.
        auto alive = std::make_shared<int>();
        held.push_back(alive);
        return {[this, alive] { return room; },
                [this, alive, name](const QString &text) { inserted << name + u':' + text; }};
    }

    int placesHeld() const
    {
        return int(std::count_if(held.begin(), held.end(),
                                 [](const std::weak_ptr<int> &place) { return !place.expired(); }));
    }
};

} // namespace

class tst_Paste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pastesGoInOneAtATimeInTheOrderAsked();
    void aPasteThatNeverArrivesHoldsUpNoOther();
    void forgettingThePendingPastesLetsEveryPlaceGo();
    void textGoesInOnceItsBytesFixWhatFitsThen_data();
    void textGoesInOnceItsBytesFixWhatFitsThen();
    void withoutReaderQtsClipboardIsReadAtOnce();
};

void tst_Paste::pastesGoInOneAtATimeInTheOrderAsked()
{
    Reads reads;
    Target target;
    Paste paste(opening(reads));
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("erste")));
    paste.paste(Selection::Primary, target.place(QStringLiteral("zweite")));
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("dritte")));
    QCOMPARE(reads.opened, 1);
    // The second is asked for only once the first has gone in.
    QCOMPARE(reads.asked.size(), 1u);
    QCOMPARE(reads.asked.front().selection, Selection::Clipboard);
    QVERIFY(reads.arrive("eins"));
    QCOMPARE(reads.asked.size(), 1u);
    QCOMPARE(reads.asked.front().selection, Selection::Primary);
    QVERIFY(reads.arrive("zwei"));
    QVERIFY(reads.arrive("drei"));
    QCOMPARE(target.inserted,
             QStringList({QStringLiteral("erste:eins"), QStringLiteral("zweite:zwei"),
                          QStringLiteral("dritte:drei")}));
    QCOMPARE(target.placesHeld(), 0);
}

void tst_Paste::aPasteThatNeverArrivesHoldsUpNoOther()
{
    Reads reads;
    Target target;
    Paste paste(opening(reads));
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("erste")));
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("zweite")));
    // The owner did not answer within the reader's bound.
    reads.fail();
    QCOMPARE(target.placesHeld(), 1);
    QVERIFY(reads.arrive("zwei"));
    QCOMPARE(target.inserted, QStringList(QStringLiteral("zweite:zwei")));
    QCOMPARE(target.placesHeld(), 0);
    QVERIFY(reads.asked.empty());
}

void tst_Paste::forgettingThePendingPastesLetsEveryPlaceGo()
{
    Reads reads;
    Target target;
    Paste paste(opening(reads));
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("erste")));
    paste.paste(Selection::Primary, target.place(QStringLiteral("zweite")));
    paste.forgetPending();
    QCOMPARE(reads.cancels, 1);
    QCOMPARE(target.placesHeld(), 0);
    QVERIFY(reads.asked.empty());
    // Nothing waits any more: the next paste is read at once, on the same reader.
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("neue")));
    QCOMPARE(reads.asked.size(), 1u);
    QVERIFY(reads.arrive("neu"));
    QCOMPARE(target.inserted, QStringList(QStringLiteral("neue:neu")));
    QCOMPARE(reads.opened, 1);
    // With none pending, the reader is left alone.
    paste.forgetPending();
    QCOMPARE(reads.cancels, 1);
}

void tst_Paste::textGoesInOnceItsBytesFixWhatFitsThen_data()
{
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("room");
    // How many of the calls, the whole one last, the paste takes before it has enough.
    QTest::addColumn<int>("calls");
    // The start that is enough for all that fits (MessageRule::fittingPrefix): one character
    // beyond the room, which a mark after it may still join; the box's rule cuts the rest.
    QTest::addColumn<QString>("inserted");

    const QByteArray many = "abcdef" + QByteArray(300, 'a');
    QTest::newRow("the start fixes it before the whole has come")
        << QByteArrayList{"ab", "abcdef", many} << int(Encoding::Utf8) << 3 << 2
        << QStringLiteral("abcd");
    QTest::newRow("a character the next bytes may complete waits for them")
        << QByteArrayList{"ab\xc3", "ab\xc3\xa4"} << int(Encoding::Utf8) << 2 << 2
        << QStringLiteral("abä");
    QTest::newRow("Latin-1") << QByteArrayList{"\xe4\xf6\xfc\xdf"} << int(Encoding::Latin1) << 2
                             << 1 << QStringLiteral("äöü");
    QTest::newRow("no room") << QByteArrayList{"abc"} << int(Encoding::Utf8) << 0 << 1
                             << QStringLiteral("a");
}

void tst_Paste::textGoesInOnceItsBytesFixWhatFitsThen()
{
    QFETCH(QByteArrayList, parts);
    QFETCH(int, encoding);
    QFETCH(int, room);
    QFETCH(int, calls);
    QFETCH(QString, inserted);

    Reads reads;
    Target target;
    Paste paste(opening(reads));
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("hier")));
    // The room is what it is when the text arrives, not when it was asked.
    target.room = room;
    const Reads::Read read = reads.take();
    int taken = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        ++taken;
        if (read.receive(parts[i], Encoding(encoding), i + 1 == parts.size()))
            break;
        QVERIFY(target.inserted.isEmpty());
    }
    QCOMPARE(taken, calls);
    QCOMPARE(target.inserted, QStringList(QStringLiteral("hier:") + inserted));
    QCOMPARE(target.placesHeld(), 0);
}

void tst_Paste::withoutReaderQtsClipboardIsReadAtOnce()
{
    Target target;
    target.room = 5;
    Paste paste([] { return nullptr; });
    QGuiApplication::clipboard()->setText(QStringLiteral("Grüße aus dem Zug"));
    paste.paste(Selection::Clipboard, target.place(QStringLiteral("hier")));
    QCOMPARE(target.inserted, QStringList(QStringLiteral("hier:Grüße ")));
    QCOMPARE(target.placesHeld(), 0);
}

QTEST_MAIN(tst_Paste)
#include "tst_paste.moc"
