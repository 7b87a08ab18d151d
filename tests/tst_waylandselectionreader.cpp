// The parts of the Wayland selection reader that need no compositor: the type it reads an offer's
// text in, and the transfer of a text through a pipe, fed here by the test as a source would.
#include "clipboard/keeperlink/protocol.h"
#include "clipboard/pipetransfer.h"
#include "clipboard/waylandselectionreader.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What a transfer handed on and how it ended, with the source's end of its pipe.
class Source {
public:
    Source(std::chrono::milliseconds stallTime = PipeTransfer::StallTime)
    {
        std::array<int, 2> ends{};
        QVERIFY(::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == 0);
        writeEnd = ends[1];
        transfer.emplace(
            ends[0],
            [this](QByteArrayView bytes, bool whole) {
                handed.push_back({bytes.toByteArray(), whole});
                return enoughAt >= 0 && bytes.size() >= enoughAt;
            },
            [this](PipeTransfer::End end) { ended.push_back(end); }, stallTime);
    }
    ~Source() { closeEnd(); }

    struct Handed {
        QByteArray bytes;
        bool whole;
    };

    // Writes what the pipe takes of `bytes`; returns how much that was, -1 once its reader has
    // closed it.
    qsizetype write(QByteArrayView bytes)
    {
        const ssize_t written = ::write(writeEnd, bytes.data(), size_t(bytes.size()));
        return written < 0 && errno == EAGAIN ? 0 : qsizetype(written);
    }
    void closeEnd()
    {
        if (writeEnd >= 0)
            ::close(std::exchange(writeEnd, -1));
    }

    // The size from which the bytes handed on are enough; none while negative.
    qsizetype enoughAt = -1;
    std::vector<Handed> handed;
    std::vector<PipeTransfer::End> ended;
    std::optional<PipeTransfer> transfer;

private:
    int writeEnd = -1;
};

} // namespace

class tst_WaylandSelectionReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsTheTypeThatTextTakes_data();
    void readsTheTypeThatTextTakes();
    void handsTheBytesOnAsTheyCome();
    void closesThePipeOnceTheBytesAreEnough();
    void givesUpOnASourceThatStalls_data();
    void givesUpOnASourceThatStalls();
    void forgottenClosesThePipeUnread();
};

void tst_WaylandSelectionReader::initTestCase()
{
    // A source whose pipe the transfer closed gets EPIPE, as a real source does.
    std::signal(SIGPIPE, SIG_IGN);
}

void tst_WaylandSelectionReader::readsTheTypeThatTextTakes_data()
{
    QTest::addColumn<QByteArrayList>("types");
    QTest::addColumn<QByteArray>("read");
    const QByteArray utf8 = "text/plain;charset=utf-8";
    const QByteArray plain = "text/plain";
    QTest::newRow("UTF-8 alone") << QByteArrayList{utf8} << utf8;
    QTest::newRow("plain alone, read as UTF-8") << QByteArrayList{plain} << plain;
    QTest::newRow("UTF-8 before plain, in either order")
        << QByteArrayList{"text/html", plain, "STRING", utf8} << utf8;
    QTest::newRow("another spelling of the charset, as text() does not take it")
        << QByteArrayList{"text/plain;charset=UTF-8", plain} << plain;
    QTest::newRow("the X names alone: no text for text()")
        << QByteArrayList{"UTF8_STRING", "STRING", "TEXT"} << QByteArray();
    QTest::newRow("no text at all") << QByteArrayList{"image/png"} << QByteArray();
    QTest::newRow("no types") << QByteArrayList{} << QByteArray();
    QTest::newRow("the program's own offer, whose source is the reader's own thread")
        << QByteArrayList{utf8, plain, KeeperProtocol::OwnType} << QByteArray();
}

void tst_WaylandSelectionReader::readsTheTypeThatTextTakes()
{
    QFETCH(QByteArrayList, types);
    QFETCH(QByteArray, read);
    QCOMPARE(WaylandSelectionReader::textType(types).value_or(QByteArray()), read);
}

void tst_WaylandSelectionReader::handsTheBytesOnAsTheyCome()
{
    Source source;
    QCOMPARE(source.write("Grü"), 4);
    QTRY_COMPARE(source.handed.size(), 1u);
    QCOMPARE(source.handed[0].bytes, QByteArray("Grü"));
    QVERIFY(!source.handed[0].whole);
    // Less than doubled: kept, not handed on, until the end of the text.
    QCOMPARE(source.write("ß"), 2);
    QCOMPARE(source.write(" aus dem Rohr"), 13);
    QTRY_COMPARE(source.handed.size(), 2u);
    QCOMPARE(source.handed[1].bytes, QByteArray("Grüß aus dem Rohr"));
    QVERIFY(!source.handed[1].whole);
    source.closeEnd();
    QTRY_COMPARE(source.ended, std::vector{PipeTransfer::End::Taken});
    QCOMPARE(source.handed.back().bytes, QByteArray("Grüß aus dem Rohr"));
    QVERIFY(source.handed.back().whole);
}

void tst_WaylandSelectionReader::closesThePipeOnceTheBytesAreEnough()
{
    // A text far larger than the pipe: the source fills it, the transfer reads a piece and has
    // enough, and the source's next write finds the pipe closed.
    Source source;
    source.enoughAt = 1;
    const QByteArray piece(64 * 1024, 'x');
    qsizetype written = 0;
    while (source.write(piece) > 0)
        written += piece.size();
    QVERIFY(written > 0);
    QTRY_COMPARE(source.ended, std::vector{PipeTransfer::End::Taken});
    QCOMPARE(source.handed.size(), 1u);
    QVERIFY2(source.handed[0].bytes.size() <= 16 * 1024,
             "more was read than one piece of the pipe");
    QCOMPARE(source.write(piece), -1);
    QCOMPARE(errno, EPIPE);
}

void tst_WaylandSelectionReader::givesUpOnASourceThatStalls_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("a source that never writes") << QByteArray();
    QTest::newRow("a source that stops writing half-way") << QByteArray("halb");
}

void tst_WaylandSelectionReader::givesUpOnASourceThatStalls()
{
    QFETCH(QByteArray, written);
    Source source(50ms);
    QCOMPARE(source.write(written), written.size());
    // The pipe stays open: only the bound ends the transfer.
    QTRY_COMPARE(source.ended, std::vector{PipeTransfer::End::Stalled});
    for (const Source::Handed &handed : source.handed)
        QVERIFY2(!handed.whole, "a stalled text handed on as whole");
}

void tst_WaylandSelectionReader::forgottenClosesThePipeUnread()
{
    Source source;
    QCOMPARE(source.write("vergessen"), 9);
    source.transfer->forget();
    QCOMPARE(source.ended, std::vector{PipeTransfer::End::Taken});
    QCOMPARE(source.write("mehr"), -1);
    QCoreApplication::processEvents();
    QVERIFY(source.handed.empty());
}

QTEST_GUILESS_MAIN(tst_WaylandSelectionReader)
#include "tst_waylandselectionreader.moc"
