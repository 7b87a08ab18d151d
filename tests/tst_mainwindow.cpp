// The main window as built: its counter, focus and tab order, layout, tool-tips, menus, the exit
// commands, the range error of a count above 255, and the button pictures.
#include "clipboard/clipboard.h"
#include "clipboard/paste.h"
#include "handlers/dispatch.h"
#include "handlers/errorbox.h"
#include "look/picturebutton.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolTip>

using namespace WidgetTesting;

// Qt Test finds the private slots through the meta-object and calls a slot once for each row of
// the _data slot that bears its name. A test that needs the main window builds its own on the
// stack, so no text, focus or counter value passes from one test or row to the next. A failed
// check returns from the slot at once, and the destructors still run on the way out.
class tst_MainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyWithFocusInEditor();
    void counterFollowsTyping_data();
    void counterFollowsTyping();
    void editorRefusesTypingBeyond255_data();
    void editorRefusesTypingBeyond255();
    void sameLengthLeavesCounterUntouched();
    void lengthAbove255IsRangeErrorInErrorBox();
    void errorBoxTitleIsProgramTitle();
    void tabOrder();
    void tabInEditorMovesFocus();
    void counterIsReadOnlyAndSelectedOnTab();
    void layout_data();
    void layout();
    void counterLabelEndsBeforeTheCounter();
    void windowIsClientAreaUnderMenuAndCannotBeResized();
    void toolTips_data();
    void toolTips();
    void toolTipGoesAwayByItself();
    void menuTexts_data();
    void menuTexts();
    void exitCommandsCloseWindow_data();
    void exitCommandsCloseWindow();
    void buttonPicturesAreTransparent();
};

void tst_MainWindow::startsEmptyWithFocusInEditor()
{
    // The window's constructor takes both objects, so they are declared before it: locals are
    // destroyed in reverse order, and the window goes first. The other tests keep the same order.
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Kesta-SMS"));
    QCOMPARE(editorOf(window)->text(), QString());
    // The counter has to show 0 before any change of the text, so this value cannot come from
    // typing.
    QCOMPARE(counterOf(window)->text(), QStringLiteral("0"));
    QCOMPARE(QApplication::focusWidget(), editorOf(window));
}

// Each row gives the keys typed, the text the editor must then hold and its count. Typed and held
// text differ where the editor converts: a line break is held as CR and LF, and a character
// without a place in the code page as a question mark.
void tst_MainWindow::counterFollowsTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("count");
    QTest::newRow("five letters") << QStringLiteral("Hallo") << QStringLiteral("Hallo")
                                  << QStringLiteral("5");
    // Five letters and the two characters of the line break make 7; the x of the next row makes it
    // 8.
    QTest::newRow("line break counts two")
        << QStringLiteral("Hallo\n") << QStringLiteral("Hallo\r\n") << QStringLiteral("7");
    QTest::newRow("letter after line break")
        << QStringLiteral("Hallo\nx") << QStringLiteral("Hallo\r\nx") << QStringLiteral("8");
    QTest::newRow("umlauts and sharp s count one each")
        << QStringLiteral("äöüß") << QStringLiteral("äöüß") << QStringLiteral("4");
    QTest::newRow("euro sign") << QStringLiteral("5€") << QStringLiteral("5€")
                               << QStringLiteral("2");
    QTest::newRow("character outside the code page becomes ?")
        << QStringLiteral("aΩ") << QStringLiteral("a?") << QStringLiteral("2");
    // The emoji is a surrogate pair, two UTF-16 units in a QString, yet it must give one question
    // mark and count 1, not 2.
    QTest::newRow("emoji becomes one ?")
        << QStringLiteral("😀") << QStringLiteral("?") << QStringLiteral("1");
}

void tst_MainWindow::counterFollowsTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, count);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    type(editorOf(window), typed);
    QCOMPARE(editorOf(window)->text(), text);
    QCOMPARE(counterOf(window)->text(), count);
}

// The rows sit on both sides of the limit of 255, where a line break needs room for two
// characters.
void tst_MainWindow::editorRefusesTypingBeyond255_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("count");
    QTest::newRow("letter into a full editor")
        << QString(255, u'a') << QStringLiteral("b") << QStringLiteral("255");
    // The b brings 254 to 255, and the c after it finds no room and is dropped.
    QTest::newRow("last letter fits")
        << QString(254, u'a') << QStringLiteral("bc") << QStringLiteral("255");
    // 254 and 2 would be 256, so the whole break is refused and the count stays at 254; half a
    // break must not get in.
    QTest::newRow("line break needs two characters")
        << QString(254, u'a') << QStringLiteral("\n") << QStringLiteral("254");
    QTest::newRow("line break fits exactly")
        << QString(253, u'a') << QStringLiteral("\n") << QStringLiteral("255");
}

void tst_MainWindow::editorRefusesTypingBeyond255()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, count);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    editorOf(window)->setText(before);
    // Typing has to append at the end with nothing selected, since a key typed over a selection
    // would replace text and make room.
    editorOf(window)->moveCursor(QTextCursor::End);
    type(editorOf(window), typed);
    QCOMPARE(counterOf(window)->text(), count);
    QVERIFY(editorOf(window)->textLength() <= 255);
}

// The counter reads 3 before and after the change, so its text cannot show whether it was written
// again. A selection made in it beforehand serves as the marker, because QLineEdit::setText clears
// the selection.
void tst_MainWindow::sameLengthLeavesCounterUntouched()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    type(editorOf(window), QStringLiteral("abc"));
    counterOf(window)->selectAll();
    // A change that keeps the length: "b" typed over the selected "a".
    editorOf(window)->setCaret(0);
    // Moving right from position 0 with the anchor kept selects just the first character.
    editorOf(window)->moveCursor(QTextCursor::Right, QTextCursor::KeepAnchor);
    type(editorOf(window), QStringLiteral("b"));
    QCOMPARE(editorOf(window)->text(), QStringLiteral("bbc"));
    QCOMPARE(counterOf(window)->text(), QStringLiteral("3"));
    QVERIFY2(counterOf(window)->hasSelectedText(),
             "setting the same text would drop the selection");
}

void tst_MainWindow::lengthAbove255IsRangeErrorInErrorBox()
{
    // The recorder stands before the window is built, so it catches a box from any later step. It
    // notes each box as title, bar and text, with the icon under the same index in a second list.
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    type(editorOf(window), QStringLiteral("abc"));

    // No way in gets more than 255 characters into the editor; with its limit lifted, 200 line
    // breaks are 400 characters for the counter.
    editorOf(window)->setLimit(0);
    editorOf(window)->setText(QString(200, u'\n'));
    // Comparing the whole list also proves that the one change of text brought up exactly one box.
    QCOMPARE(boxes.boxes,
             QStringList{applicationTitle() + QStringLiteral("|Fehler bei Bereichsprüfung.")});
    QCOMPARE(boxes.icons.value(0), QMessageBox::Critical);
    // The count that failed leaves the counter as it was, still showing the length of "abc".
    QCOMPARE(counterOf(window)->text(), QStringLiteral("3"));

    // The window still works afterwards.
    editorOf(window)->selectAll();
    // The 400 characters have to go first, because the editor's limit is still lifted and any text
    // above 255 would raise the range error again. From empty, "ok" counts 2, and the list of
    // boxes must not have grown.
    QTest::keyClick(editorOf(window), Qt::Key_Delete);
    type(editorOf(window), QStringLiteral("ok"));
    QCOMPARE(counterOf(window)->text(), QStringLiteral("2"));
    QCOMPARE(boxes.boxes.size(), 1);
}

// Drives the error path without a main window: an exception thrown in a slot wrapped by handler()
// must end as a box with the program's title and must not travel on through the signal that called
// the slot.
void tst_MainWindow::errorBoxTitleIsProgramTitle()
{
    Dialogs boxes;
    QObject sender;
    // No Q_OBJECT is needed, and a local class could not have it: the signal is connected to the
    // callable that handler() returns, with the object as its context.
    struct Thrower : QObject {
        void fail() { throw std::runtime_error("kaputt"); }
    } thrower;
    QObject::connect(&sender, &QObject::objectNameChanged, &thrower,
                     handler(&thrower, &Thrower::fail));
    // objectNameChanged is emitted only when the name really changes, here from empty to "x". Both
    // objects live in one thread, so the slot runs inside this call and the box is recorded before
    // the next line. The message "kaputt" must come out with a full stop added.
    sender.setObjectName(QStringLiteral("x"));
    QCOMPARE(boxes.boxes, QStringList{applicationTitle() + QStringLiteral("|kaputt.")});
}

void tst_MainWindow::tabOrder()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    // The editor stands at both ends of the list, so that the walk also checks the step from the
    // last button back to the start.
    const QList<QWidget *> order = {editorOf(window),          counterOf(window),
                                    buttonOf(window, "copy1"), buttonOf(window, "insert1"),
                                    buttonOf(window, "cut1"),  buttonOf(window, "del1"),
                                    buttonOf(window, "info1"), buttonOf(window, "help1"),
                                    buttonOf(window, "save1"), buttonOf(window, "open1"),
                                    buttonOf(window, "exit1"), editorOf(window)};
    // Each key goes to whatever has the focus at that moment, so one wrong step shows at its own
    // place in the order. Eleven steps lead from index 0 to index 11, the editor again.
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    // The focus is already on the last entry, so the way back starts one before it, at exit1, and
    // ends at index 0. The index must be signed, or the test for 0 would never end the loop. Qt
    // reports Shift+Tab as Key_Backtab.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
}

void tst_MainWindow::tabInEditorMovesFocus()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    type(editorOf(window), QStringLiteral("a"));
    QTest::keyClick(editorOf(window), Qt::Key_Tab);
    // A QTextEdit by default takes Tab as a character; here the text must stay as it was while the
    // focus moves on.
    QCOMPARE(editorOf(window)->text(), QStringLiteral("a"));
    QCOMPARE(QApplication::focusWidget(), counterOf(window));
}

void tst_MainWindow::counterIsReadOnlyAndSelectedOnTab()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    type(editorOf(window), QStringLiteral("Hallo"));
    QTest::keyClick(editorOf(window), Qt::Key_Tab);
    QCOMPARE(counterOf(window)->selectedText(), QStringLiteral("5"));
    // The 5 is selected at this point, so in a writable box the digits would replace it and
    // Backspace would then delete; the unchanged 5 rules out both.
    QTest::keyClicks(counterOf(window), QStringLiteral("99"));
    QTest::keyClick(counterOf(window), Qt::Key_Backspace);
    QCOMPARE(counterOf(window)->text(), QStringLiteral("5"));
}

void tst_MainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    for (const Control &control : mainWindowControls()) {
        // A control whose listed geometry is null has no fixed place to check and gets no row
        // here, though it still has one in toolTips_data.
        if (!control.geometry.isNull())
            QTest::newRow(control.name) << QString::fromLatin1(control.name) << control.geometry;
    }
}

void tst_MainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    // The geometry is relative to the control's parent widget, not to the window or the screen.
    QCOMPARE(control->geometry(), geometry);
}

void tst_MainWindow::counterLabelEndsBeforeTheCounter()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    // QRect::right() is the last column inside the rectangle, left + width - 1. A label at 10 with
    // width 20 ends at 29, so a counter at 30 passes and one at 29 fails.
    QVERIFY2(named<QLabel>(window, "Label1")->geometry().right() < counterOf(window)->x(),
             "the label runs into the counter");
}

void tst_MainWindow::windowIsClientAreaUnderMenuAndCannotBeResized()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    // The client area is fixed at 474 by 433 and the menu bar's height comes on top, read from the
    // bar because it follows the font: a bar of 22 pixels gives a window of 474 by 455. Equal
    // minimum and maximum sizes are what prevent resizing.
    QCOMPARE(window.size(), QSize(474, 433 + window.menuBar()->height()));
    QCOMPARE(window.centralWidget()->mapTo(&window, QPoint(0, 0)),
             QPoint(0, window.menuBar()->height()));
    QCOMPARE(window.minimumSize(), window.size());
    QCOMPARE(window.maximumSize(), window.size());
}

void tst_MainWindow::toolTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");
    for (const Control &control : mainWindowControls())
        QTest::newRow(control.name) << QString::fromLatin1(control.name) << control.toolTip;
}

void tst_MainWindow::toolTips()
{
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->toolTip(), toolTip);
}

// The help event is sent straight to the button, so the test needs neither a mouse pointer nor the
// hover delay. The last wait of 5 seconds lies between the program's two and a half and Qt's ten,
// so a tip left to Qt's own time would fail.
void tst_MainWindow::toolTipGoesAwayByItself()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    const QPoint middle = buttonOf(window, "cut1")->rect().center();
    QHelpEvent request(QEvent::ToolTip, middle, buttonOf(window, "cut1")->mapToGlobal(middle));
    QApplication::sendEvent(buttonOf(window, "cut1"), &request);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), buttonOf(window, "cut1")->toolTip());
    // Qt's own tool-tips stay ten seconds; the program's go after two and a half.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 5000);
}

void tst_MainWindow::menuTexts_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    // An empty string stands for a separator, whose action has no text. The ampersands belong to
    // the comparison, as they set the letter that opens the item from the keyboard.
    QTest::newRow("Datei") << QStringLiteral("&Datei")
                           << QStringList{QStringLiteral("Ö&ffnen"), QStringLiteral("&Speichern"),
                                          QString(), QStringLiteral("B&eenden")};
    QTest::newRow("Bearbeiten") << QStringLiteral("&Bearbeiten")
                                << QStringList{
                                       QStringLiteral("&Kopieren"), QStringLiteral("&Einfügen"),
                                       QStringLiteral("&Ausschneiden"), QStringLiteral("&Löschen")};
    QTest::newRow("Hilfe") << QStringLiteral("&Hilfe")
                           << QStringList{QStringLiteral("&Index"), QString(),
                                          QStringLiteral("Ü&ber...")};
}

void tst_MainWindow::menuTexts()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    const auto menus = window.menuBar()->actions();
    const auto found =
        std::find_if(menus.begin(), menus.end(), [&](QAction *a) { return a->text() == menu; });
    // The iterator is dereferenced below, so a title that is not found has to stop the test here.
    QVERIFY2(found != menus.end(), qPrintable(menu));
    QStringList texts;
    for (QAction *item : (*found)->menu()->actions()) {
        texts << item->text();
        // The items must carry no shortcut of their own; the separators pass this check as well.
        QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->text()));
        QVERIFY(item->isEnabled());
    }
    QCOMPARE(texts, items);
}

void tst_MainWindow::exitCommandsCloseWindow_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::newRow("menu item B&eenden") << false;
    QTest::newRow("button exit1") << true;
}

void tst_MainWindow::exitCommandsCloseWindow()
{
    QFETCH(bool, fromButton);
    Dialogs boxes;
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    QVERIFY(showActive(window));
    // Unsaved text is the case in which a program might ask before closing; the empty list of
    // boxes at the end shows that neither way out does.
    type(editorOf(window), QStringLiteral("ungespeichert"));
    if (fromButton)
        QTest::mouseClick(buttonOf(window, "exit1"), Qt::LeftButton);
    else
        menuItemOf(window, "Beenden1")->trigger();
    QVERIFY(!window.isVisible());
    QVERIFY2(boxes.boxes.isEmpty(), "closing asked a question");
}

void tst_MainWindow::buttonPicturesAreTransparent()
{
    Clipboard clipboard;
    Paste paste;
    MainWindow window(clipboard, paste);
    for (PictureButton *button : window.findChildren<PictureButton *>()) {
        const QImage picture = button->picture().toImage();
        // Checked before the pixel is read, since a null image has no valid coordinates.
        QVERIFY2(!picture.isNull(), qPrintable(button->objectName()));
        // The bottom left pixel stands for the picture's background and must be fully transparent,
        // alpha 0, so that the button's own colour shows through.
        QCOMPARE(qAlpha(picture.pixel(0, picture.height() - 1)), 0);
    }
}

KESTA_TEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
