// The text colours that the windows fix themselves: unchanged on the light default palette, and
// in a readable form of themselves where the desktop's palette makes their background dark. The
// fonts: the design's for the controls, the desktop's menu font for the menu bar and its menus.
#include "look/look.h"
#include "mainwindow/messageedit.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <optional>

using namespace WidgetTesting;

namespace {

// A dark palette as dark desktop themes give it, the tool-tip ground dark as well.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
    dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xec));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
    dark.setColor(QPalette::ToolTipBase, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xec));
    return dark;
}

// Installs a palette for the application while it lives, and puts the old one back.
struct ApplicationPalette {
    explicit ApplicationPalette(const QPalette &palette) { QApplication::setPalette(palette); }
    ~ApplicationPalette() { QApplication::setPalette(old); }
    const QPalette old = QApplication::palette();
};

// Labels draw their text on the window's colour; edit boxes on their own base colour.
double textContrast(const QWidget *control)
{
    const QPalette &colours = control->palette();
    if (qobject_cast<const QLabel *>(control))
        return contrastRatio(colours.color(QPalette::WindowText), colours.color(QPalette::Window));
    return contrastRatio(colours.color(QPalette::Text), colours.color(QPalette::Base));
}

// The texts of the windows' labels, edit boxes and editor that read worse than the rule asks, as
// "window/control contrast".
QStringList unreadableTexts(const QList<QWidget *> &windows)
{
    QStringList unreadable;
    for (QWidget *window : windows) {
        for (const QWidget *control : window->findChildren<QWidget *>()) {
            if (!qobject_cast<const QLabel *>(control) &&
                !qobject_cast<const QLineEdit *>(control) &&
                !qobject_cast<const MessageEdit *>(control))
                continue;
            if (qobject_cast<const QLabel *>(control) &&
                static_cast<const QLabel *>(control)->text().isEmpty())
                continue;
            if (textContrast(control) < ReadableContrast)
                unreadable << window->objectName() + u'/' + control->objectName() + u' ' +
                                  QString::number(textContrast(control));
        }
    }
    return unreadable;
}

// Gives menus a font of the desktop's own while it lives, as a platform theme that names a menu
// font does, and puts the old one back.
struct DesktopMenuFont {
    explicit DesktopMenuFont(const std::optional<QFont> &font)
    {
        if (font)
            QApplication::setFont(*font, "QMenu");
    }
    ~DesktopMenuFont() { QApplication::setFont(old, "QMenu"); }
    DesktopMenuFont(const DesktopMenuFont &) = delete;
    DesktopMenuFont &operator=(const DesktopMenuFont &) = delete;
    const QFont old = QApplication::font("QMenu");
};

// A font as the font database resolves it: family, pixel size and weight.
QString resolved(const QFont &font)
{
    const QFontInfo info(font);
    return QStringLiteral("%1 %2px %3").arg(info.family()).arg(info.pixelSize()).arg(info.weight());
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QFont>)

class tst_Look : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void contrastRatio_data();
    void contrastRatio();
    void readableOn_data();
    void readableOn();
    void everyTextOfTheWindowsReadable_data();
    void everyTextOfTheWindowsReadable();
    void textsFollowThemeSwitchesWhileTheWindowsExist();
    void fixedColoursUnderTheLightDefault();
    void menuBarAndMenusShareTheDesktopsMenuFont_data();
    void menuBarAndMenusShareTheDesktopsMenuFont();
};

void tst_Look::contrastRatio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("expected");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black, either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("equal colours") << Navy << Navy << 1.0;
    QTest::newRow("navy on dark grey, unreadable") << Navy << QColor(0x32, 0x32, 0x32) << 1.25;
    QTest::newRow("mid grey on white, just short")
        << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
}

void tst_Look::contrastRatio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, expected);
    QVERIFY2(qAbs(::contrastRatio(first, second) - expected) < 0.01,
             qPrintable(QString::number(::contrastRatio(first, second))));
}

void tst_Look::readableOn_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("navy on the light window colour") << Navy << QColor(0xef, 0xef, 0xef) << true;
    QTest::newRow("navy on the About window's green") << Navy << QColor(52, 243, 172) << true;
    QTest::newRow("navy on a dark grey window") << Navy << QColor(0x32, 0x32, 0x32) << false;
    QTest::newRow("navy on black") << Navy << QColor(Qt::black) << false;
    QTest::newRow("black on a dark tool-tip ground")
        << QColor(Qt::black) << QColor(0x1e, 0x1e, 0x1e) << false;
    QTest::newRow("black on mid grey") << QColor(Qt::black) << QColor(0x76, 0x76, 0x76) << true;
    QTest::newRow("light yellow on white")
        << QColor(0xff, 0xff, 0xa0) << QColor(Qt::white) << false;
}

void tst_Look::readableOn()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(bool, unchanged);
    const QColor readable = ::readableOn(colour, background);
    QVERIFY2(::contrastRatio(readable, background) >= ReadableContrast,
             qPrintable(readable.name()));
    QCOMPARE(readable == colour, unchanged);
    if (!unchanged && colour.hslSaturation() > 0) {
        // A readable form of the same colour: its hue and saturation stay.
        QCOMPARE(readable.hslHue(), colour.hslHue());
        QVERIFY(qAbs(readable.hslSaturation() - colour.hslSaturation()) <= 1);
    }
}

void tst_Look::everyTextOfTheWindowsReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light default palette") << QApplication::palette();
    QTest::newRow("dark palette") << darkPalette();
}

void tst_Look::everyTextOfTheWindowsReadable()
{
    QFETCH(QPalette, palette);
    const ApplicationPalette applied(palette);
    Windows windows;
    QMessageBox errorBox(QMessageBox::Critical, QStringLiteral("vivuradu"),
                         QStringLiteral("E/A-Fehler 103."), QMessageBox::Ok);
    const QStringList unreadable = unreadableTexts(
        {&windows.mainWindow, &windows.aboutWindow, &windows.helpWindow, &errorBox});
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u", ")));
}

void tst_Look::textsFollowThemeSwitchesWhileTheWindowsExist()
{
    const ApplicationPalette restored(QApplication::palette());
    const QPalette light = QApplication::palette();
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    windows.helpWindow.show();
    windows.aboutWindow.show();
    const struct {
        const char *name;
        QPalette palette;
    } themes[] = {{"light", light}, {"dark", darkPalette()}, {"light again", light}};
    for (const auto &theme : themes) {
        // The palette reaches the windows through posted events.
        QApplication::setPalette(theme.palette);
        QTRY_COMPARE(counterOf(windows.mainWindow)->palette().color(QPalette::Window),
                     theme.palette.color(QPalette::Window));
        QTRY_COMPARE(
            named<QLabel>(windows.helpWindow, "StaticText1")->palette().color(QPalette::Window),
            theme.palette.color(QPalette::Window));
        const QStringList unreadable =
            unreadableTexts({&windows.mainWindow, &windows.aboutWindow, &windows.helpWindow});
        QVERIFY2(unreadable.isEmpty(), qPrintable(QLatin1String(theme.name) + QStringLiteral(": ") +
                                                  unreadable.join(u", ")));
    }
    // Back on the light palette, the fixed colours are themselves again.
    QCOMPARE(named<QLabel>(windows.mainWindow, "Label1")->palette().color(QPalette::WindowText),
             Navy);
    QCOMPARE(counterOf(windows.mainWindow)->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(counterOf(windows.mainWindow)->palette().color(QPalette::Base),
             light.color(QPalette::ToolTipBase));
}

void tst_Look::fixedColoursUnderTheLightDefault()
{
    Windows windows;
    QCOMPARE(named<QLabel>(windows.mainWindow, "Label1")->palette().color(QPalette::WindowText),
             Navy);
    QCOMPARE(counterOf(windows.mainWindow)->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(named<QLabel>(windows.aboutWindow, "Label1")->palette().color(QPalette::WindowText),
             Navy);
}

void tst_Look::menuBarAndMenusShareTheDesktopsMenuFont_data()
{
    QTest::addColumn<std::optional<QFont>>("desktopMenuFont");
    QTest::newRow("the desktop's system font") << std::optional<QFont>();
    QFont large(QStringLiteral("DejaVu Serif"));
    large.setPixelSize(21);
    QTest::newRow("a menu font of the desktop's own, larger than the window's")
        << std::optional<QFont>(large);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(9);
    small.setBold(true);
    QTest::newRow("a small bold menu font") << std::optional<QFont>(small);
}

void tst_Look::menuBarAndMenusShareTheDesktopsMenuFont()
{
    QFETCH(std::optional<QFont>, desktopMenuFont);
    const DesktopMenuFont applied(desktopMenuFont);
    Windows windows;
    MainWindow &mainWindow = windows.mainWindow;
    QVERIFY(showActive(mainWindow));
    const QString menus = resolved(QApplication::font("QMenu"));
    if (desktopMenuFont)
        QCOMPARE(menus, resolved(*desktopMenuFont));
    QCOMPARE(resolved(mainWindow.menuBar()->font()), menus);
    for (const QAction *menuTitle : mainWindow.menuBar()->actions()) {
        QMenu *menu = menuTitle->menu();
        menu->popup(mainWindow.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(resolved(menu->font()), menus);
        menu->hide();
    }
    // Only the menu bar's height follows its font: the client area keeps its size below it, and
    // the controls keep the design's fonts.
    QVERIFY2(mainWindow.menuBar()->height() > QFontMetrics(mainWindow.menuBar()->font()).height(),
             qPrintable(QString::number(mainWindow.menuBar()->height())));
    QCOMPARE(mainWindow.centralWidget()->geometry(),
             QRect(QPoint(0, mainWindow.menuBar()->height()), QSize(474, 433)));
    QCOMPARE(mainWindow.size(), QSize(474, 433 + mainWindow.menuBar()->height()));
    QCOMPARE(resolved(editorOf(mainWindow)->font()), resolved(windowFont(16)));
    QCOMPARE(resolved(counterOf(mainWindow)->font()), resolved(windowFont(16, true)));
    QCOMPARE(resolved(named<QLabel>(mainWindow, "Label1")->font()), resolved(windowFont(11, true)));
    QCOMPARE(resolved(buttonOf(mainWindow, "open1")->font()), resolved(windowFont(11)));
}

KESTA_TEST_MAIN(tst_Look)
#include "tst_look.moc"
