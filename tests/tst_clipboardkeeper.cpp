// The keepers: which one each platform gets, the text sent last is the one kept, and sending to
// a keeper that has ended fails.
#include "clipboard/keeperlink/detached.h"
#include "clipboard/keeperlink/editorinput.h"
#include "clipboard/keeperlink/protocol.h"
#include "clipboard/keeperprogram.h"
#include "clipboard/platformname.h"

#include <QTest>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(ClipboardKeeper)

// Which keeper takes the clipboard over, by the name of Qt's platform plug-in: each plug-in that
// speaks Wayland gets the Wayland keeper, as the clipboard is set the Wayland way for each of
// them. And how the texts reach a keeper that waits beside the program, through the one reader
// both keepers use: each text sent replaces the one before, whatever it holds, up to the end of
// the input, and the program's asks are told from its texts.
class tst_ClipboardKeeper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keeperForPlatform_data();
    void keeperForPlatform();
    void textSentLastIsKept_data();
    void textSentLastIsKept();
    void sendingToAnEndedKeeperFails();
};

void tst_ClipboardKeeper::keeperForPlatform_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<ClipboardKeeper>("keeper");
    QTest::newRow("X11") << QStringLiteral("xcb") << ClipboardKeeper::X11;
    QTest::newRow("Wayland") << QStringLiteral("wayland") << ClipboardKeeper::Wayland;
    QTest::newRow("Wayland drawn with EGL")
        << QStringLiteral("wayland-egl") << ClipboardKeeper::Wayland;
    QTest::newRow("Wayland on an X composite")
        << QStringLiteral("wayland-xcomposite-glx") << ClipboardKeeper::Wayland;
    QTest::newRow("Wayland on a Broadcom board")
        << QStringLiteral("wayland-brcm") << ClipboardKeeper::Wayland;
    QTest::newRow("a name that merely begins alike")
        << QStringLiteral("waylandish") << ClipboardKeeper::None;
    QTest::newRow("upper case is another plug-in")
        << QStringLiteral("Wayland") << ClipboardKeeper::None;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << ClipboardKeeper::None;
    QTest::newRow("minimal") << QStringLiteral("minimal") << ClipboardKeeper::None;
    QTest::newRow("frame buffer") << QStringLiteral("linuxfb") << ClipboardKeeper::None;
    QTest::newRow("EGL full screen") << QStringLiteral("eglfs") << ClipboardKeeper::None;
    QTest::newRow("VNC") << QStringLiteral("vnc") << ClipboardKeeper::None;
    QTest::newRow("none") << QString() << ClipboardKeeper::None;
}

void tst_ClipboardKeeper::keeperForPlatform()
{
    QFETCH(QString, platform);
    QFETCH(ClipboardKeeper, keeper);
    QCOMPARE(clipboardKeeperFor(platform), keeper);
    QCOMPARE(isWaylandPlatform(platform), keeper == ClipboardKeeper::Wayland);
}

void tst_ClipboardKeeper::textSentLastIsKept_data()
{
    using namespace std::string_literals;
    using Texts = std::vector<std::string>;
    QTest::addColumn<Texts>("texts");
    // Written as they stand, ended by the end of the input, as the X11 keeper hands its text on.
    QTest::addColumn<std::string>("unended");
    QTest::addColumn<std::string>("kept");
    // What the reader took in, in order: T a text (texts in a row are one), A an ask.
    QTest::addColumn<QString>("messages");
    const std::string longest(KeeperProtocol::MaxTextBytes, 'x');
    const std::string ask = KeeperProtocol::AskOthers;
    QTest::newRow("one") << Texts{"Grüße €\nbis gleich"} << ""s
                         << "Grüße €\nbis gleich"s << QStringLiteral("T");
    QTest::newRow("the second replaces the first") << Texts{"erst", "dann"} << ""s
                                                   << "dann"s << QStringLiteral("T");
    QTest::newRow("an empty copy replaces too") << Texts{"erst", ""} << ""s
                                                << ""s << QStringLiteral("T");
    QTest::newRow("a NUL would end a text early: it is left out") << Texts{"a\0b"s} << ""s
                                                                  << "ab"s << QStringLiteral("T");
    QTest::newRow("alone, to the end of the input") << Texts{} << "über X"s
                                                    << "über X"s << QString();
    QTest::newRow("the longest") << Texts{longest} << ""s << longest << QStringLiteral("T");
    QTest::newRow("asks between the texts are no texts") << Texts{"erst", ask, "dann", ask} << ""s
                                                         << "dann"s << QStringLiteral("TATA");
    QTest::newRow("an ask before any text") << Texts{ask, "erst"} << ""s
                                            << "erst"s << QStringLiteral("AT");
    QTest::newRow("two asks in a row are two") << Texts{"erst", ask, ask} << ""s
                                               << "erst"s << QStringLiteral("TAA");
}

void tst_ClipboardKeeper::textSentLastIsKept()
{
    QFETCH(std::vector<std::string>, texts);
    QFETCH(std::string, unended);
    QFETCH(std::string, kept);
    QFETCH(QString, messages);
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int standardInput = ::dup(STDIN_FILENO);
    QCOMPARE(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    ::close(ends[0]);
    for (const std::string &text : texts)
        QVERIFY(sendText(ends[1], text));
    QCOMPARE(::write(ends[1], unended.data(), unended.size()), ssize_t(unended.size()));
    ::close(ends[1]);

    EditorInput input;
    const bool read = input.readToEnd();
    ::dup2(standardInput, STDIN_FILENO);
    ::close(standardInput);
    QVERIFY(read);
    QCOMPARE(input.descriptor(), -1);
    QVERIFY(input.text());
    QCOMPARE(*input.text(), kept);
    QString took;
    for (const EditorInput::Message message : input.takeMessages())
        took += message == EditorInput::Message::Text ? u'T' : u'A';
    QCOMPARE(took, messages);
}

// The program goes on when its keeper has ended: no SIGPIPE, and it learns to start another.
void tst_ClipboardKeeper::sendingToAnEndedKeeperFails()
{
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ::close(ends[0]);
    QVERIFY(!sendText(ends[1], "verloren"));
    ::close(ends[1]);
}

QTEST_GUILESS_MAIN(tst_ClipboardKeeper)
#include "tst_clipboardkeeper.moc"
