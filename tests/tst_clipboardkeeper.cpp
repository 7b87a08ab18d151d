#include "desktop/platformname.h"
#include "keeper/clipboardkeeper.h"

#include <QTest>

Q_DECLARE_METATYPE(ClipboardKeeper)

// Which keeper takes the clipboard over at the end, by the name of Qt's platform plug-in: each
// plug-in that speaks Wayland gets the Wayland keeper, as the clipboard is set the Wayland way
// for each of them.
class tst_ClipboardKeeper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keeperForPlatform_data();
    void keeperForPlatform();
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

QTEST_GUILESS_MAIN(tst_ClipboardKeeper)
#include "tst_clipboardkeeper.moc"
