// The keepers: which one each platform gets, the text sent last is the one kept, and sending to
// a keeper that has ended fails.
#include "clipboard/detached.h"
#include "clipboard/keeperprogram.h"
#include "clipboard/platformname.h"
#include "clipboard/wayland/editorinput.h"
#include "clipboard/x11/textinput.h"

#include <QTest>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(ClipboardKeeper)

// Which keeper takes the clipboard over, by the name of Qt's platform plug-in: each plug-in that
// speaks Wayland gets the Wayland keeper, as the clipboard is set the Wayland way for each of
// them. And how the texts reach a keeper that waits beside the program: each text sent replaces
// the one before, whatever it holds, up to the end of the input, and the Wayland keeper tells
// the program's asks from its texts.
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
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<Texts>("texts");
    // Written as they stand, ended by the end of the input, as the X11 keeper hands its text on.
    QTest::addColumn<std::string>("unended");
    QTest::addColumn<std::string>("kept");
    // What the Wayland keeper's reader took in, in order: T a text, A an ask.
    QTest::addColumn<QString>("said");
    const std::string longest(KeeperProtocol::MaxTextBytes, 'x');
    const std::string ask = KeeperProtocol::AskOthers;
    for (const bool wayland : {false, true}) {
        const char *keeper = wayland ? "Wayland" : "X11";
        QTest::addRow("%s: one", keeper) << wayland << Texts{"Grüße €\nbis gleich"} << ""s
                                         << "Grüße €\nbis gleich"s << QStringLiteral("T");
        QTest::addRow("%s: the second replaces the first", keeper)
            << wayland << Texts{"erst", "dann"} << ""s
            << "dann"s << QStringLiteral("TT");
        QTest::addRow("%s: an empty copy replaces too", keeper)
            << wayland << Texts{"erst", ""} << ""s
            << ""s << QStringLiteral("TT");
        QTest::addRow("%s: a NUL would end a text early: it is left out", keeper)
            << wayland << Texts{"a\0b"s} << ""s
            << "ab"s << QStringLiteral("T");
        QTest::addRow("%s: alone, to the end of the input", keeper)
            << wayland << Texts{} << "über X"s
            << "über X"s << QString();
        QTest::addRow("%s: the longest", keeper)
            << wayland << Texts{longest} << ""s << longest << QStringLiteral("T");
    }
    QTest::newRow("Wayland: asks between the texts are no texts")
        << true << Texts{"erst", ask, "dann", ask} << ""s
        << "dann"s << QStringLiteral("TATA");
    QTest::newRow("Wayland: an ask before any text") << true << Texts{ask, "erst"} << ""s
                                                     << "erst"s << QStringLiteral("AT");
}

void tst_ClipboardKeeper::textSentLastIsKept()
{
    QFETCH(bool, wayland);
    QFETCH(std::vector<std::string>, texts);
    QFETCH(std::string, unended);
    QFETCH(std::string, kept);
    QFETCH(QString, said);
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int standardInput = ::dup(STDIN_FILENO);
    QCOMPARE(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    ::close(ends[0]);
    for (const std::string &text : texts)
        QVERIFY(sendText(ends[1], text));
    QCOMPARE(::write(ends[1], unended.data(), unended.size()), ssize_t(unended.size()));
    ::close(ends[1]);

    TextInput x11Input;
    EditorInput waylandInput;
    const bool read = wayland ? waylandInput.readToEnd() : x11Input.readToEnd();
    ::dup2(standardInput, STDIN_FILENO);
    ::close(standardInput);
    QVERIFY(read);
    QCOMPARE(wayland ? waylandInput.descriptor() : x11Input.descriptor(), -1);
    const std::optional<std::string> &text = wayland ? waylandInput.text() : x11Input.text();
    QVERIFY(text);
    QCOMPARE(*text, kept);
    if (wayland) {
        QString took;
        for (const EditorInput::Said message : waylandInput.takeSaid())
            took += message == EditorInput::Said::Text ? u'T' : u'A';
        QCOMPARE(took, said);
    }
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
