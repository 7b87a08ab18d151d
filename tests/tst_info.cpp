// The two information windows: the help window that the "Index" command shows beside the main
// window, and the About window that the "Über..." command runs modally.
#include "handlers/modal.h"
#include "infowindows/aboutwindow.h"
#include "infowindows/helpwindow.h"
#include "look/look.h"
#include "look/picturebutton.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"
#include "placement/placement.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace WidgetTesting;

namespace {

// The About window's ground as an exact value. Several tests compare single grabbed pixels with
// it, so the window has to paint it flat, without a gradient or texture.
const QColor AboutGreen(52, 243, 172);

// Opens the help window from the menu; false when it did not become active.
[[nodiscard]] bool openHelp(Windows &windows)
{
    // Triggers the menu's own action instead of calling show(), so the connection from the command
    // to the help window is tested along the way.
    menuItemOf(windows.mainWindow, "helpx")->trigger();
    return QTest::qWaitForWindowActive(&windows.helpWindow);
}

// Searches all top-level widgets of the application, not just the known help window, so that a
// second one made by a command would turn up in the list. A minimised window still counts as
// visible to Qt.
QList<HelpWindow *> visibleHelpWindows()
{
    QList<HelpWindow *> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *helpWindow = qobject_cast<HelpWindow *>(window);
            helpWindow && window->isVisible())
            found << helpWindow;
    }
    return found;
}

// Measures the window with its frame against the virtual desktop, which spans all screens. The
// frame has to be in place already, so callers ask only after the window has been shown.
bool centredOnDesktop(const QWidget &window)
{
    const QRect outer = window.frameGeometry();
    return outer.topLeft() == centredPosition(window.screen()->virtualGeometry(), outer.size());
}

// Replaces the modal seam by the real modal run with `whileOpen` started inside it; records the
// results of the runs.
struct ModalRun {
    // The runner keeps `this`, so the ModalRun must stay alive and in place while commands can run
    // dialogs. `whileOpen` is copied, but the variables it captured by reference must outlive the
    // run as well.
    explicit ModalRun(std::function<void(QDialog &)> whileOpen)
    {
        Modal::setRunner([this, whileOpen](QDialog &dialog) {
            // Started before exec() but fired by the event loop inside it, which is how code gets
            // to run while the dialog blocks the caller. `whileOpen` has to end the dialog, or
            // exec() never returns. A dialog that does not become active is closed for the same
            // reason.
            QTimer::singleShot(0, &dialog, [&dialog, whileOpen] {
                // A dialog counts as active while its transient parent is: wait until it has
                // the input itself.
                if (QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }))
                    whileOpen(dialog);
                else
                    dialog.close();
            });
            // Blocks until the dialog ends. The list gets one entry per run, so its length also
            // tells how often a command opened a dialog.
            results << dialog.exec();
            return results.last();
        });
    }
    // Takes the runner out again, so that no later command calls a lambda whose `this` is gone.
    ~ModalRun() { Modal::setRunner({}); }

    QList<int> results;
};

// One way to act on a window's OK button or the window itself.
enum class Action { ClickOk, EnterOnOk, SpaceOnOk, CloseWindow, Escape };

// Does what one table row asks for. `ok` matters only to the first three actions; the other two
// address the window or the widget that has the focus.
void act(QWidget &window, PictureButton *ok, Action action)
{
    switch (action) {
    case Action::ClickOk:
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Action::EnterOnOk:
        QTest::keyClick(ok, Qt::Key_Return);
        break;
    case Action::SpaceOnOk:
        QTest::keyClick(ok, Qt::Key_Space);
        break;
    case Action::CloseWindow:
        // What the close box and Alt+F4 ask for.
        window.close();
        break;
    case Action::Escape:
        // Goes to whichever widget has the focus, as a real key press would, so the window must be
        // active and hold the focus when this is called.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    }
}

// The help and the About window share these rows and therefore must react alike. Esc is the one
// row that leaves the window open, although a QDialog by default rejects itself on Esc.
void addActionRows()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("closes");
    QTest::newRow("OK clicked") << Action::ClickOk << true;
    QTest::newRow("Enter on focused OK") << Action::EnterOnOk << true;
    QTest::newRow("Space on focused OK") << Action::SpaceOnOk << true;
    QTest::newRow("close box or Alt+F4") << Action::CloseWindow << true;
    QTest::newRow("Esc does nothing") << Action::Escape << false;
}

} // namespace

// The macro specialises a Qt template, so it stands at global scope, after the unnamed namespace
// that holds Action has closed.
Q_DECLARE_METATYPE(Action)

class tst_Info : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void okButton_data();
    void okButton();
    void helpControls();
    void helpBevelIsSunkenBoxOfLines();
    void helpOuterSize();
    void helpScrollsWhenSmallerThanControls_data();
    void helpScrollsWhenSmallerThanControls();
    void helpShownTwiceIsOneActiveWindow_data();
    void helpShownTwiceIsOneActiveWindow();
    void helpCentredFirstThenKeptWhereLeft();
    void helpEndedBy_data();
    void helpEndedBy();
    void helpIsIndependentTopLevelWindow();
    void infoWindowsMadeNativeOnceMainWindowIsOnScreen();
    void helpFollowsMainWindowMinimised_data();
    void helpFollowsMainWindowMinimised();

    void aboutWindow();
    void aboutPictureAtTopLeftOfItsBox();
    void aboutBlocksOtherWindowsAndGivesFocusBack();
    void aboutEndedBy_data();
    void aboutEndedBy();
    void aboutCentredFirstThenKeptWhereMoved();
};

void tst_Info::texts_data()
{
    addInfoTextRows();
}

void tst_Info::texts()
{
    QFETCH(InfoWindow, window);
    QFETCH(TextControl, control);
    Windows windows;
    QWidget &shown = infoWindowOf(windows, window);
    auto *label = shown.findChild<QLabel *>(QString::fromLatin1(control.name));
    QVERIFY(label);
    // Shown before anything is measured, because Qt polishes a widget, and with that settles its
    // style and font, at the latest on its first show.
    shown.show();
    QCOMPARE(label->text(), control.text);
    QCOMPARE(label->font().family(), windowFont(11).family());
    QCOMPARE(label->font().pixelSize(), control.pixelSize);
    QCOMPARE(label->font().bold(), control.bold);
    QCOMPARE(label->pos(), control.position);
    QCOMPARE(label->height(), control.height);
    // Holds the width between two bounds instead of at a fixed value, since it follows the font's
    // metrics: for a text advance of 100 pixels, widths from 100 to 108 pass.
    QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(control.text),
             "text cut off");
    QVERIFY2(label->width() <= label->fontMetrics().horizontalAdvance(control.text) + 8,
             "not sized to the text");
    QVERIFY2(label->geometry().right() < label->parentWidget()->width(), "runs out of the window");
    QVERIFY(label->alignment() & Qt::AlignLeft);
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);

    // The About window writes navy on its green; the help window in the desktop's colours. Around
    // its text the label shows the window's ground.
    const bool about = window == InfoWindow::About;
    const QPalette &desktop = QApplication::palette();
    QCOMPARE(label->palette().color(QPalette::WindowText),
             about ? Navy : desktop.color(QPalette::WindowText));
    // The label's bottom right corner serves as a spot beside the glyphs. Logical coordinates are
    // used as image pixels here, which needs a device pixel ratio of 1; the other grabs in these
    // tests rely on it too.
    const QImage shot = shown.grab().toImage();
    QCOMPARE(shot.pixelColor(label->mapTo(&shown, label->rect().bottomRight())),
             about ? AboutGreen : desktop.color(QPalette::Window));
}

void tst_Info::okButton_data()
{
    QTest::addColumn<InfoWindow>("window");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("picture");
    QTest::newRow("help window") << InfoWindow::Help << QRect(194, 224, 75, 25) << QSize(16, 16);
    QTest::newRow("About window") << InfoWindow::About << QRect(136, 184, 75, 25) << QSize(18, 18);
}

void tst_Info::okButton()
{
    QFETCH(InfoWindow, window);
    QFETCH(QRect, geometry);
    QFETCH(QSize, picture);
    Windows windows;
    QWidget &shown = infoWindowOf(windows, window);
    PictureButton *ok = buttonOf(shown, "BitBtn1");
    QCOMPARE(ok->geometry(), geometry);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->font().pixelSize(), 11);
    QCOMPARE(ok->picture().size(), picture);
    // Qt turns autoDefault on for push buttons inside a dialog, so it has to be switched off
    // expressly. Enter is meant to reach the button through the focus alone.
    QVERIFY(!ok->autoDefault());
    QVERIFY(!ok->isDefault());

    // The only control that takes the focus, and Tab leaves it there.
    QList<QWidget *> focusable;
    // Goes through all descendants, not just direct children, so labels, scroll areas and scroll
    // bars must refuse the focus as well; any that took it would lengthen the list and fail the
    // comparison.
    for (QWidget *child : shown.findChildren<QWidget *>()) {
        if (child->focusPolicy() != Qt::NoFocus)
            focusable << child;
    }
    QCOMPARE(focusable, QList<QWidget *>{ok});
    QVERIFY(showActive(shown));
    QCOMPARE(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ok);
}

void tst_Info::helpControls()
{
    Windows windows;
    HelpWindow &window = windows.helpWindow;
    QCOMPARE(window.windowTitle(), QStringLiteral("Hilfe"));
    QCOMPARE(window.font().family(), windowFont(11).family());
    QCOMPARE(window.font().pixelSize(), 11);
    QCOMPARE(named<QWidget>(window, "Bevel1")->geometry(), QRect(8, 16, 449, 185));

    // The controls sit in client coordinates while the window is not scrolled.
    QVERIFY(showActive(window));
    // Mapping adds up the offsets of all parents in between, so a frame or margin around the
    // scrolled controls would shift the result away from (194, 224).
    QCOMPARE(buttonOf(window, "BitBtn1")->mapTo(&window, QPoint(0, 0)), QPoint(194, 224));
    QCOMPARE(named<QLabel>(window, "StaticText7")->mapTo(&window, QPoint(0, 0)), QPoint(20, 168));
}

void tst_Info::helpBevelIsSunkenBoxOfLines()
{
    Windows windows;
    QWidget *bevel = named<QWidget>(windows.helpWindow, "Bevel1");
    // A marker colour for pixels that render() leaves alone. The call asks for children but not
    // for the window background, so what changes the image is the bevel's own painting.
    const QColor unpainted(255, 0, 255);
    QImage image(bevel->size(), QImage::Format_RGB32);
    image.fill(unpainted);
    bevel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const QRgb shadow = bevel->palette().color(QPalette::Dark).rgb();
    const QRgb highlight = bevel->palette().color(QPalette::Light).rgb();
    // With equal colours the edge checks below could not tell a sunken box from a raised one.
    QVERIFY(shadow != highlight);
    // The last pixel column and row: the bevel measures 449 by 185, so these are 448 and 184, and
    // the probes halfway along the edges lie at 224 and 92.
    const int right = bevel->width() - 1;
    const int bottom = bevel->height() - 1;
    const auto at = [&](int x, int y) { return image.pixelColor(x, y).rgb(); };
    // Dark on top and left with light on right and bottom makes the box look sunken. The corners
    // fix who wins where two lines meet: the bottom left one is dark, the top right and bottom
    // right ones are light.
    QCOMPARE(at(0, 0), shadow);
    QCOMPARE(at(right / 2, 0), shadow);
    QCOMPARE(at(0, bottom / 2), shadow);
    QCOMPARE(at(0, bottom), shadow);
    QCOMPARE(at(right, 0), highlight);
    QCOMPARE(at(right, bottom / 2), highlight);
    QCOMPARE(at(right / 2, bottom), highlight);
    QCOMPARE(at(right, bottom), highlight);
    // One pixel inside the edge is still the marker colour, so the lines are one pixel wide and
    // the box is not filled.
    QCOMPARE(at(1, 1), unpainted.rgb());
    QCOMPARE(at(right / 2, bottom / 2), unpainted.rgb());
    QCOMPARE(at(right - 1, bottom - 1), unpainted.rgb());
}

void tst_Info::helpOuterSize()
{
    Windows windows;
    HelpWindow &window = windows.helpWindow;
    QVERIFY(showActive(window));
    // What the window manager adds around the client area. Where it adds nothing, the client size
    // itself is fixed; otherwise the outer size is, and the client area gets what the frame
    // leaves.
    const QSize frame = window.frameGeometry().size() - window.size();
    if (frame.isNull())
        QCOMPARE(window.size(), HelpWindow::FallbackClientSize);
    else
        QCOMPARE(window.frameGeometry().size(), HelpWindow::OuterSize);
    // The size is only a starting value: the limits must leave room to shrink the window below its
    // controls and to enlarge it, as the scrolling test does.
    QVERIFY(window.minimumWidth() < HelpWindow::ContentSize.width());
    QVERIFY(window.maximumWidth() > HelpWindow::OuterSize.width());
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
}

void tst_Info::helpScrollsWhenSmallerThanControls_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("smaller both ways") << QSize(300, 150) << true << true;
    // A scroll bar takes room itself and could bring on the other one. The rows for a single bar
    // therefore leave slack in the other direction: 320 is 71 more than the needed height of 249,
    // and 520 is 63 more than the needed width of 457.
    QTest::newRow("narrower only") << QSize(400, 320) << true << false;
    QTest::newRow("lower only") << QSize(520, 200) << false << true;
    // The width is the bevel's right edge, 8 + 449 = 457; the height is the OK button's lower
    // edge, 224 + 25 = 249. At exactly this size neither bar may appear.
    QTest::newRow("exactly the controls' extent") << QSize(457, 249) << false << false;
    QTest::newRow("larger") << QSize(640, 400) << false << false;
}

void tst_Info::helpScrollsWhenSmallerThanControls()
{
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    Windows windows;
    HelpWindow &window = windows.helpWindow;
    QVERIFY(showActive(window));
    window.resize(client);
    QTRY_COMPARE(window.size(), client);
    auto *scrollArea = window.findChild<QScrollArea *>();
    QVERIFY(scrollArea);
    // Returns both bars' visibility as one pair, so the retrying comparison waits until they are
    // right together.
    const auto shown = [scrollArea] {
        return std::pair(scrollArea->horizontalScrollBar()->isVisible(),
                         scrollArea->verticalScrollBar()->isVisible());
    };
    QTRY_COMPARE(shown(), std::pair(horizontal, vertical));
    // The widget holding the controls keeps its size whatever the window does; it is neither
    // stretched to a larger window nor squeezed into a smaller one.
    QCOMPARE(scrollArea->widget()->size(), HelpWindow::ContentSize);
    QCOMPARE(scrollArea->widget()->pos(), QPoint(0, 0));

    // Beyond the controls the window is empty window colour.
    if (!horizontal && !vertical && client != HelpWindow::ContentSize) {
        // Reached only by the row with room to spare. At 640 by 400 the probes are (638, 398) and
        // (638, 2), both to the right of the controls; at the exact extent there would be no such
        // area.
        const QImage shot = window.grab().toImage();
        const QColor face = window.palette().color(QPalette::Window);
        QCOMPARE(shot.pixelColor(client.width() - 2, client.height() - 2), face);
        QCOMPARE(shot.pixelColor(client.width() - 2, 2), face);
    }
}

void tst_Info::helpShownTwiceIsOneActiveWindow_data()
{
    QTest::addColumn<bool>("secondFromButton");
    QTest::newRow("menu item twice") << false;
    QTest::newRow("menu item, then tool-bar button") << true;
}

void tst_Info::helpShownTwiceIsOneActiveWindow()
{
    QFETCH(bool, secondFromButton);
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    editorOf(windows.mainWindow)->setFocus();
    QVERIFY(openHelp(windows));
    QCOMPARE(QApplication::focusWidget(), buttonOf(windows.helpWindow, "BitBtn1"));

    // The main window stays usable beside it.
    QVERIFY(showActive(windows.mainWindow));
    QTest::keyClicks(editorOf(windows.mainWindow), QStringLiteral("ab"));
    QCOMPARE(counterOf(windows.mainWindow)->text(), QStringLiteral("2"));

    if (secondFromButton)
        QTest::mouseClick(buttonOf(windows.mainWindow, "help1"), Qt::LeftButton);
    else
        menuItemOf(windows.mainWindow, "helpx")->trigger();
    // The main window had the input in between, so this holds only if the second command activates
    // the help window that is already open.
    QTRY_COMPARE(QApplication::activeWindow(), &windows.helpWindow);
    QCOMPARE(visibleHelpWindows(), QList<HelpWindow *>{&windows.helpWindow});
    QVERIFY(windows.mainWindow.isVisible());
}

void tst_Info::infoWindowsMadeNativeOnceMainWindowIsOnScreen()
{
    // Start-up spends nothing on the windows it does not show: their native windows, and the
    // window manager's frames for them, come once the main window is on the screen.
    Windows windows;
    // Lets work queued during construction run first, so that a native window created by it would
    // be noticed in the next checks.
    QCoreApplication::processEvents();
    // The attribute is set once a widget has its native window. Asking for winId() instead would
    // create the window and spoil the check.
    QVERIFY(!windows.helpWindow.testAttribute(Qt::WA_WState_Created));
    QVERIFY(!windows.aboutWindow.testAttribute(Qt::WA_WState_Created));
    windows.mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.mainWindow));
    // Waits, because the windows may be created by events that come after the main window's
    // exposure. They must exist then but stay hidden.
    QTRY_VERIFY(windows.helpWindow.testAttribute(Qt::WA_WState_Created));
    QTRY_VERIFY(windows.aboutWindow.testAttribute(Qt::WA_WState_Created));
    QVERIFY(!windows.helpWindow.isVisible());
    QVERIFY(!windows.aboutWindow.isVisible());
}

void tst_Info::helpCentredFirstThenKeptWhereLeft()
{
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    QVERIFY(openHelp(windows));
    HelpWindow &window = windows.helpWindow;
    QVERIFY(centredOnDesktop(window));

    const QPoint movedTo(30, 40);
    const QSize resizedTo(350, 200);
    window.move(movedTo);
    window.resize(resizedTo);
    // A move goes through the window system and may take effect later, so the test waits for it
    // before closing; otherwise the reopened window could be compared with a stale position.
    QTRY_COMPARE(window.pos(), movedTo);
    window.close();
    QVERIFY(!window.isVisible());

    // Centring belongs to the first showing only: opened again, the window must be at (30, 40)
    // with 350 by 200, not back in the middle.
    QVERIFY(openHelp(windows));
    QCOMPARE(window.pos(), movedTo);
    QCOMPARE(window.size(), resizedTo);
}

void tst_Info::helpEndedBy_data()
{
    addActionRows();
}

void tst_Info::helpEndedBy()
{
    QFETCH(Action, action);
    QFETCH(bool, closes);
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    QVERIFY(openHelp(windows));
    QPointer<HelpWindow> window = &windows.helpWindow;
    QCOMPARE(QApplication::focusWidget(), buttonOf(*window, "BitBtn1"));

    act(*window, buttonOf(*window, "BitBtn1"), action);
    // The pointer turns null if closing destroyed the window. It must not: the window belongs to
    // `windows` and is shown again below.
    QVERIFY(window);
    QTRY_COMPARE(window->isVisible(), !closes);
    QVERIFY(windows.mainWindow.isVisible());
    QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));

    // It comes back, once, however it was put away.
    QVERIFY(openHelp(windows));
    QCOMPARE(visibleHelpWindows(), QList<HelpWindow *>{window.data()});
}

void tst_Info::helpIsIndependentTopLevelWindow()
{
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    QVERIFY(openHelp(windows));
    HelpWindow &window = windows.helpWindow;
    // With a transient parent the window manager would tie the help window to the main window and
    // keep it above it.
    QVERIFY(!window.windowHandle()->transientParent());
    QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!window.isModal());
    // It never keeps the program alive once the main window is closed.
    QVERIFY(!window.testAttribute(Qt::WA_QuitOnClose));
}

void tst_Info::helpFollowsMainWindowMinimised_data()
{
    QTest::addColumn<int>("helpBefore");
    QTest::addColumn<bool>("followsMainWindow");
    QTest::newRow("open help hides and comes back") << int(Qt::WindowNoState) << true;
    QTest::newRow("maximised help comes back maximised") << int(Qt::WindowMaximized) << true;
    QTest::newRow("minimised help stays minimised") << int(Qt::WindowMinimized) << false;
}

void tst_Info::helpFollowsMainWindowMinimised()
{
    QFETCH(int, helpBefore);
    QFETCH(bool, followsMainWindow);
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    QVERIFY(openHelp(windows));
    HelpWindow &window = windows.helpWindow;
    window.setWindowState(Qt::WindowStates(helpBefore));
    // Gives the input back to the main window, so that it is the active one when it is minimised.
    QVERIFY(showActive(windows.mainWindow));

    windows.mainWindow.showMinimized();
    QTRY_VERIFY(windows.mainWindow.isMinimized());
    // Open or maximised help must be hidden now. Help that was already minimised is left alone,
    // and isVisible() stays true for it, which is why the expectation is the negated flag.
    QCOMPARE(window.isVisible(), !followsMainWindow);

    windows.mainWindow.showNormal();
    QTRY_VERIFY(!windows.mainWindow.isMinimized());
    QVERIFY(window.isVisible());
    QCOMPARE(int(window.windowState()), helpBefore);
    // The restored main window keeps the input when the help window comes back beside it.
    if (followsMainWindow)
        QTRY_COMPARE(QApplication::activeWindow(), &windows.mainWindow);
}

void tst_Info::aboutWindow()
{
    Windows windows;
    AboutWindow &about = windows.aboutWindow;
    QCOMPARE(about.windowTitle(), QStringLiteral("Über..."));
    QCOMPARE(about.font().family(), windowFont(11).family());
    QCOMPARE(about.font().pixelSize(), 11);
    // The modality is a property of the window itself and is checked here without showing it.
    QCOMPARE(about.windowModality(), Qt::ApplicationModal);
    QVERIFY(!about.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!about.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(about.windowFlags() & Qt::WindowSystemMenuHint);
    QCOMPARE(about.palette().color(QPalette::Window), AboutGreen);

    // grab() paints the window although it was never shown. The size is compared first, so that
    // the probes, the farthest at (340, 230), surely lie within the image.
    const QImage shot = about.grab().toImage();
    QCOMPARE(shot.size(), QSize(348, 237));
    QCOMPARE(shot.pixelColor(2, 2), AboutGreen);
    QCOMPARE(shot.pixelColor(340, 230), AboutGreen);
    QCOMPARE(shot.pixelColor(20, 180), AboutGreen);
}

void tst_Info::aboutPictureAtTopLeftOfItsBox()
{
    Windows windows;
    QLabel *image = named<QLabel>(windows.aboutWindow, "Image1");
    QCOMPARE(image->geometry(), QRect(32, 16, 57, 57));
    windows.aboutWindow.show();
    const QImage picture = image->pixmap().toImage();
    QCOMPARE(picture.size(), QSize(48, 48));
    QCOMPARE(picture.depth(), 32);
    QVERIFY(!picture.hasAlphaChannel());

    // Cut to the label's box, so (0, 0) is the box's top left corner. The box is 57 pixels each
    // way and the picture 48: pixels 0 to 47 must match the picture, pixels 48 to 56 show the
    // green.
    const QImage shot = windows.aboutWindow.grab(image->geometry()).toImage();
    for (const QPoint &at :
         {QPoint(0, 0), QPoint(47, 0), QPoint(0, 47), QPoint(47, 47), QPoint(24, 24)})
        QCOMPARE(shot.pixelColor(at), picture.pixelColor(at));
    for (const QPoint &at : {QPoint(48, 0), QPoint(56, 56), QPoint(0, 48), QPoint(52, 20)})
        QCOMPARE(shot.pixelColor(at), AboutGreen);
}

void tst_Info::aboutBlocksOtherWindowsAndGivesFocusBack()
{
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    QVERIFY(openHelp(windows));
    QVERIFY(showActive(windows.mainWindow));
    QTest::keyClicks(editorOf(windows.mainWindow), QStringLiteral("Hallo"));
    // Moves the focus off the editor, so that finding it on the counter afterwards shows it was
    // given back and not just set to the editor.
    counterOf(windows.mainWindow)->setFocus();

    QWidget *modal = nullptr;
    QString textWhileOpen;
    bool helpStillOpen = false;
    ModalRun run([&](QDialog &dialog) {
        modal = QApplication::activeModalWidget();
        // Typing at the main window and clicking the help window's OK reach neither.
        QTest::keyClick(windows.mainWindow.windowHandle(), Qt::Key_X);
        PictureButton *ok = buttonOf(windows.helpWindow, "BitBtn1");
        const QPoint helpOk = ok->mapTo(&windows.helpWindow, ok->rect().center());
        // Sent to the window handle and not to the button, so the click takes Qt's window-system
        // path, where modal blocking acts. The button's centre (37, 12) maps to (231, 236) in the
        // unscrolled window.
        QTest::mouseClick(windows.helpWindow.windowHandle(), Qt::LeftButton, {}, helpOk);
        textWhileOpen = editorOf(windows.mainWindow)->text();
        helpStillOpen = windows.helpWindow.isVisible();
        buttonOf(dialog, "BitBtn1")->click();
    });
    // Returns only after the modal run has ended, so the variables filled by the lambda are ready
    // for the checks below.
    menuItemOf(windows.mainWindow, "ber2")->trigger();

    // One run, and ending it with OK gives Rejected too, so the result does not tell OK from the
    // close box.
    QCOMPARE(run.results, QList<int>{QDialog::Rejected});
    QCOMPARE(modal, &windows.aboutWindow);
    QCOMPARE(textWhileOpen, QStringLiteral("Hallo"));
    QVERIFY(helpStillOpen);
    QVERIFY(!windows.aboutWindow.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &windows.mainWindow);
    QCOMPARE(QApplication::focusWidget(), counterOf(windows.mainWindow));
    QCOMPARE(editorOf(windows.mainWindow)->text(), QStringLiteral("Hallo"));
    QCOMPARE(counterOf(windows.mainWindow)->text(), QStringLiteral("5"));

    // The main window takes input again.
    QTest::keyClick(windows.mainWindow.windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab has taken the focus from the counter to the editor, so this key makes six
    // characters out of the five in "Hallo".
    QTest::keyClick(windows.mainWindow.windowHandle(), Qt::Key_X);
    QCOMPARE(counterOf(windows.mainWindow)->text(), QStringLiteral("6"));
}

void tst_Info::aboutEndedBy_data()
{
    addActionRows();
}

void tst_Info::aboutEndedBy()
{
    QFETCH(Action, action);
    QFETCH(bool, closes);
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    bool openAfterAction = false;
    bool okHadFocus = false;
    ModalRun run([&](QDialog &dialog) {
        // ModalRun hands over a plain QDialog; the cast holds because the command triggered below
        // runs the About window.
        auto &about = static_cast<AboutWindow &>(dialog);
        okHadFocus = QApplication::focusWidget() == buttonOf(about, "BitBtn1");
        act(about, buttonOf(about, "BitBtn1"), action);
        // Lets events queued by the action take effect before the window's visibility is read.
        QCoreApplication::processEvents();
        openAfterAction = about.isVisible();
        // After Esc the window is still open and has to be closed here, or exec() would go on
        // blocking.
        if (openAfterAction)
            about.close();
    });

    // Any number of times, each time ended the same way.
    menuItemOf(windows.mainWindow, "ber2")->trigger();
    // The second run overwrites both flags, so the checks on them describe the window when it is
    // opened again; `results` keeps both runs.
    menuItemOf(windows.mainWindow, "ber2")->trigger();
    QVERIFY(okHadFocus);
    QCOMPARE(openAfterAction, !closes);
    QCOMPARE(run.results, (QList<int>{QDialog::Rejected, QDialog::Rejected}));
    QVERIFY(!windows.aboutWindow.isVisible());
    QVERIFY(windows.mainWindow.isVisible());
}

void tst_Info::aboutCentredFirstThenKeptWhereMoved()
{
    Windows windows;
    QVERIFY(showActive(windows.mainWindow));
    const QPoint movedTo(25, 35);
    QList<QPoint> seenAt;
    QList<bool> centred;
    ModalRun run([&](QDialog &dialog) {
        seenAt << dialog.pos();
        centred << centredOnDesktop(dialog);
        dialog.move(movedTo);
        QTRY_COMPARE(dialog.pos(), movedTo);
        dialog.close();
    });
    menuItemOf(windows.mainWindow, "ber2")->trigger();
    menuItemOf(windows.mainWindow, "ber2")->trigger();
    // value() gives a default for a missing entry, so a run that never took place fails the
    // comparison instead of reading past the end. The second run must start at (25, 35), where the
    // first left the window.
    QCOMPARE(centred.value(0), true);
    QCOMPARE(seenAt.value(1), movedTo);
}

KESTA_TEST_MAIN(tst_Info)
#include "tst_info.moc"
