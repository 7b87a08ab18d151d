// Which platform plug-in the program asks Qt for, by the session it starts in.
#include "app/platformchoice.h"

#include <QTest>

class tst_PlatformChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void platformForDesktop_data();
    void platformForDesktop();
};

void tst_PlatformChoice::platformForDesktop_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArrayList>("arguments");
    // Empty where the function is to name no plug-in.
    QTest::addColumn<QByteArray>("platform");

    // The base of several rows below: a Wayland session, GNOME as the desktop and an X display to
    // connect to.
    const QStringList gnomeOnWayland{
        QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"),
        QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("DISPLAY=:0")};
    const QByteArrayList program{"vivuradu"};
    // Qt tries the plug-ins of such a list in order, so wayland remains as the fallback when xcb
    // cannot start.
    const QByteArray throughXwayland("xcb;wayland");

    QTest::newRow("GNOME on Wayland") << gnomeOnWayland << program << throughXwayland;
    // XDG_CURRENT_DESKTOP is a colon-separated list, so GNOME has to be found behind the first
    // entry too.
    QTest::newRow("GNOME on Wayland, named after the distribution first")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("XDG_CURRENT_DESKTOP=ubuntu:GNOME"),
                       QStringLiteral("DISPLAY=:0")}
        << program << throughXwayland;
    QTest::newRow("GNOME on Wayland, the desktop's name in lower case")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("XDG_CURRENT_DESKTOP=gnome"), QStringLiteral("DISPLAY=:0")}
        << program << throughXwayland;
    // A plug-in the user has named wins: the answer is empty rather than a repetition of that
    // name.
    QTest::newRow("GNOME on Wayland, the user's plug-in in the environment")
        << gnomeOnWayland + QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")} << program
        << QByteArray();
    QTest::newRow("GNOME on Wayland, the user's plug-in on the command line")
        << gnomeOnWayland << QByteArrayList{"vivuradu", "-platform", "wayland"} << QByteArray();
    QTest::newRow("GNOME on Wayland, the plug-in on the command line with two dashes")
        << gnomeOnWayland << QByteArrayList{"vivuradu", "--platform", "wayland"} << QByteArray();
    // Set but empty counts as not set, since it names no plug-in that could win.
    QTest::newRow("GNOME on Wayland, an empty plug-in name in the environment")
        << gnomeOnWayland + QStringList{QStringLiteral("QT_QPA_PLATFORM=")} << program
        << throughXwayland;
    // Without DISPLAY there is no X server to reach, so xcb must not be asked for.
    QTest::newRow("GNOME on Wayland without Xwayland")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"),
                       QStringLiteral("WAYLAND_DISPLAY=wayland-0")}
        << program << QByteArray();
    QTest::newRow("GNOME on X11") << QStringList{QStringLiteral("XDG_SESSION_TYPE=x11"),
                                                 QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"),
                                                 QStringLiteral("DISPLAY=:0")}
                                  << program << QByteArray();
    QTest::newRow("KDE Plasma on Wayland")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("XDG_CURRENT_DESKTOP=KDE"),
                       QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("DISPLAY=:0")}
        << program << QByteArray();
    // Entries are compared whole: a search for GNOME at the start of the value would take
    // GNOME-Flashback as well.
    QTest::newRow("a desktop whose name only begins with GNOME")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("XDG_CURRENT_DESKTOP=GNOME-Flashback"),
                       QStringLiteral("DISPLAY=:0")}
        << program << QByteArray();
    QTest::newRow("no session named")
        << QStringList{QStringLiteral("DISPLAY=:0")} << program << QByteArray();
}

void tst_PlatformChoice::platformForDesktop()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, platform);
    // Starts empty rather than from the system's environment, so the session in which the test
    // runs cannot change the answer.
    QProcessEnvironment session;
    // The name ends at the first equals sign and the value keeps any further ones.
    // "QT_QPA_PLATFORM=" thus becomes a variable that is set and empty.
    for (const QString &entry : environment)
        session.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    // The leading :: is needed: inside the class the plain name means the test slot, which takes
    // no arguments.
    QCOMPARE(::platformForDesktop(session, arguments), platform);
}

QTEST_GUILESS_MAIN(tst_PlatformChoice)
#include "tst_platformchoice.moc"
