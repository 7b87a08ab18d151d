// The program's side of the hand-over with a stand-in keeper that answers as the test scripts it:
// the first copy waits for the keeper's word, a copy meanwhile replaces the waiting data, and
// without a word the data follows all the same.
#include "clipboard/handover.h"
#include "clipboard/keeperlink/protocol.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QMimeData *textData(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

// The clipboard's text, as this program set it last; empty before.
QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

// A first copy on Wayland starts the keeper and waits for its word that it watches before the
// data goes on the clipboard, without blocking: the copy returns to the event loop at once, and
// the data follows the keeper's word, its end, or the bound. A stand-in keeper on the offscreen
// platform's clipboard says its word only when the test tells it to.
class tst_Handover : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstCopyWaitsForTheKeepersWord();
    void aCopyMeanwhileReplacesTheWaitingData();
    void withoutAWordTheDataFollows_data();
    void withoutAWordTheDataFollows();

private:
    // What the stand-in does once the test has let it go on.
    enum class Then { SaysItWatches, StaysSilent, Ends };
    // A keeper stand-in that waits until the test opens the FIFO `go`, then does `then`, and
    // writes each text it reads into `read`, one a line, until the text "ende".
    QString standIn(Then then);
    // The texts the stand-in read.
    QStringList textsRead() const;
    // Lets the stand-in go on.
    void letGo();

    QTemporaryDir folder;
};

void tst_Handover::init()
{
    QGuiApplication::clipboard()->clear();
    QFile::remove(folder.filePath(QStringLiteral("read")));
    QFile::remove(folder.filePath(QStringLiteral("go")));
    QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("go"))).constData(), 0600) ==
            0);
}

// A stand-in that a failed test left waiting for `go` goes on, and ends with the test's end.
void tst_Handover::cleanup()
{
    const int go = ::open(QFile::encodeName(folder.filePath(QStringLiteral("go"))).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (go >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(go, "\n", 1);
        ::close(go);
    }
}

QString tst_Handover::standIn(Then then)
{
    const QString path = folder.filePath(QStringLiteral("keeper"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QByteArray go = QFile::encodeName(folder.filePath(QStringLiteral("go")));
    const QByteArray read = QFile::encodeName(folder.filePath(QStringLiteral("read")));
    script.write("#!/bin/bash\nread go < '" + go + "'\n");
    if (then == Then::SaysItWatches)
        script.write("printf '\\n' >&0\n");
    if (then == Then::Ends)
        script.write("exit 0\n");
    script.write("while IFS= read -r -d '' text; do\n"
                 "    [ \"$text\" = ende ] && exit 0\n"
                 "    printf '%s\\n' \"$text\" >> '" +
                 read + "'\ndone\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList tst_Handover::textsRead() const
{
    QFile read(folder.filePath(QStringLiteral("read")));
    if (!read.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(read.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void tst_Handover::letGo()
{
    // Opening the FIFO waits until the stand-in has started and opened it too.
    QFile go(folder.filePath(QStringLiteral("go")));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.write("\n");
}

void tst_Handover::firstCopyWaitsForTheKeepersWord()
{
    // A bound far beyond the test, so that only the keeper's word lets the data go.
    Handover handover(ClipboardKeeper::Wayland, standIn(Then::SaysItWatches), 1h);
    bool afterSet = false;
    handover.set(textData(QStringLiteral("erste Kopie")), this, [&afterSet] { afterSet = true; });
    QCoreApplication::processEvents();
    QVERIFY2(clipboardText().isEmpty(), "the data went on the clipboard before the keeper's word");
    QVERIFY(!afterSet);
    letGo();
    QTRY_COMPARE(clipboardText(), QStringLiteral("erste Kopie"));
    QVERIFY(afterSet);
    QVERIFY2(QGuiApplication::clipboard()->mimeData()->hasFormat(
                 QLatin1StringView(KeeperProtocol::OwnType)),
             "the data is not marked as the program's own");
    // Now that the keeper watches, a copy goes on the clipboard at once.
    handover.set(textData(QStringLiteral("zweite")));
    QCOMPARE(clipboardText(), QStringLiteral("zweite"));
    handover.set(textData(QStringLiteral("ende")));
    QTRY_COMPARE(textsRead(),
                 (QStringList{QStringLiteral("erste Kopie"), QStringLiteral("zweite")}));
}

void tst_Handover::aCopyMeanwhileReplacesTheWaitingData()
{
    Handover handover(ClipboardKeeper::Wayland, standIn(Then::SaysItWatches), 1h);
    bool firstAfterSet = false;
    QObject firstContext;
    handover.set(textData(QStringLiteral("erst")), &firstContext,
                 [&firstAfterSet] { firstAfterSet = true; });
    handover.set(textData(QStringLiteral("dann")));
    QVERIFY(clipboardText().isEmpty());
    letGo();
    QTRY_COMPARE(clipboardText(), QStringLiteral("dann"));
    QVERIFY2(!firstAfterSet, "the replaced data was followed up");
    // The keeper got both texts, each before its data waited, the one kept last.
    handover.set(textData(QStringLiteral("ende")));
    QTRY_COMPARE(textsRead(), (QStringList{QStringLiteral("erst"), QStringLiteral("dann")}));
}

void tst_Handover::withoutAWordTheDataFollows_data()
{
    QTest::addColumn<bool>("ends");
    QTest::newRow("the keeper ends without its word (no data-control)") << true;
    QTest::newRow("the keeper says nothing within the bound") << false;
}

void tst_Handover::withoutAWordTheDataFollows()
{
    QFETCH(bool, ends);
    Handover handover(ClipboardKeeper::Wayland, standIn(ends ? Then::Ends : Then::StaysSilent),
                      ends ? 1h : 0ms);
    handover.set(textData(QStringLiteral("trotzdem")));
    if (ends)
        letGo();
    QTRY_COMPARE(clipboardText(), QStringLiteral("trotzdem"));
    if (!ends) {
        letGo();
        handover.set(textData(QStringLiteral("ende")));
        QTRY_COMPARE(textsRead(), QStringList{QStringLiteral("trotzdem")});
    }
}

QTEST_MAIN(tst_Handover)
#include "tst_handover.moc"
