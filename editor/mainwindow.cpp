/*
 * Builds a fixed-size window around a text editor and its character counter and carries out the
 * commands of its menu and tool bar. The constructor creates the widgets first, links their tab
 * order, which needs them all to exist, and connects the signals at the end. Menu item and button
 * of a command mostly lead to one slot, which works on the editor's whole text, a file or another
 * window. A change of the text comes back through the editor's changed signal to Aktual(), which
 * rewrites the counter. The two information windows come from outside through
 * setInformationWindows(), before their commands are used.
 */
#include "mainwindow.h"

#include "app/dispatch.h"
#include "app/errorbox.h"
#include "controls/hint.h"
#include "controls/picturebutton.h"
#include "controls/richedit.h"
#include "controls/toolbarstrip.h"
#include "core/codepage.h"
#include "core/exceptions.h"
#include "core/messagefile.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "info/aboutwindow.h"
#include "info/helpwindow.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QWindow>

namespace {

// The coordinates in createControls() and createToolBar() are fixed numbers chosen for this area,
// so a change of the size means going through them too.
constexpr QSize ClientSize(474, 433);
constexpr int ToolBarButtonTop = 2;
constexpr QSize ToolBarButtonSize(38, 39);

// A blank gap between tool-bar buttons.
QWidget *separator(ToolBarStrip *toolBar, const char *name, int left, int width)
{
    auto *gap = new QWidget(toolBar);
    gap->setObjectName(QLatin1String(name));
    // Offsets count from clientOrigin(), for gaps and tool-bar buttons alike, so the two kinds
    // stay aligned with each other if that origin changes.
    gap->setGeometry(QRect(ToolBarStrip::clientOrigin() + QPoint(left, ToolBarButtonTop),
                           QSize(width, ToolBarButtonSize.height())));
    return gap;
}

// The name serves twice, as object name and as resource name: "open1" loads ":/open1.bmp".
// Renaming a button therefore means renaming its picture in the resources as well. The caller sets
// the geometry.
PictureButton *pictureButton(QWidget *parent, const char *name, const QString &accessibleName,
                             const QString &hint)
{
    auto *button = new PictureButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGlyph(loadGlyph(QStringLiteral(":/%1.bmp").arg(QLatin1String(name))));
    button->setAccessibleName(accessibleName);
    button->setAccessibleDescription(hint);
    setHint(button, hint);
    return button;
}

// Adds the tool bar's common size and top edge to pictureButton(), so a caller gives only the left
// offset.
PictureButton *toolBarButton(ToolBarStrip *toolBar, const char *name, int left,
                             const QString &accessibleName, const QString &hint)
{
    PictureButton *button = pictureButton(toolBar, name, accessibleName, hint);
    button->setGeometry(
        QRect(ToolBarStrip::clientOrigin() + QPoint(left, ToolBarButtonTop), ToolBarButtonSize));
    return button;
}

// The menu owns the action it creates here; the pointer returned is for wiring only and must not
// be deleted.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kesta-SMS"));
    setFont(windowFont(11));
    // The central widget has a fixed size and the layout constraint ties the window to its size
    // hint, so the user cannot resize it. The menu bar's height comes on top of the 433 pixels.
    setCentralWidget(new QWidget);
    centralWidget()->setFixedSize(ClientSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Has to come before the first show, because the placement waits for the window's Show event.
    placeWhenFirstShown(this);

    createControls();
    createToolBar();
    createMenu();
    createDialogs();

    // Each call puts its second widget right after its first, so the calls form one chain and must
    // stay in this order. The chain is not the left-to-right order of the tool bar: info1 comes
    // before help1, and save1 and open1 follow only then.
    setTabOrder(Editor1, Zeich);
    setTabOrder(Zeich, copy1);
    setTabOrder(copy1, insert1);
    setTabOrder(insert1, cut1);
    setTabOrder(cut1, del1);
    setTabOrder(del1, info1);
    setTabOrder(info1, help1);
    setTabOrder(help1, save1);
    setTabOrder(save1, open1);
    setTabOrder(open1, exit1);
    Editor1->setFocus();

    // Connected last: building the window reports no change of the text.
    connectHandlers();
}

// Keeps plain pointers and takes no ownership, so both windows must live as long as their commands
// can be chosen. ber2Click() and helpxClick() use the pointers without a null check, so this call
// has to come first.
void MainWindow::setInformationWindows(AboutWindow &about, HelpWindow &helpWindow)
{
    About = &about;
    help = &helpWindow;
}

void MainWindow::createControls()
{
    QWidget *client = centralWidget();

    Label1 = new QLabel(QStringLiteral("Zeichanzahl:"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(windowFont(11, true));
    Label1->move(16, 398);
    // No layout manages the label, so it has to take its size from its text itself, and only after
    // the bold font is set, as the font decides the width.
    Label1->adjustSize();

    Editor1 = new TRichEdit(client);
    Editor1->setObjectName(QStringLiteral("Editor1"));
    Editor1->setGeometry(16, 56, 441, 321);
    Editor1->setFont(windowFont(16));
    Editor1->setMaxLength(MaxMessageLength);
    Editor1->setAccessibleName(QStringLiteral("Textfeld"));
    setHint(Editor1, QStringLiteral("in diesem Fenster erfolgt die Texteingabe"));

    Zeich = new QLineEdit(QStringLiteral("0"), client);
    Zeich->setObjectName(QStringLiteral("Zeich"));
    Zeich->setGeometry(96, 392, 65, 28);
    Zeich->setReadOnly(true);
    // setText() cuts off what exceeds this limit; the counter's highest value, 255, needs three
    // digits and fits.
    Zeich->setMaxLength(4);
    Zeich->setFont(windowFont(16, true));
    // Label1 and Zeich must both exist by now, as applyColours() uses both.
    applyColours();
    Zeich->setAccessibleName(QStringLiteral("Zeichanzahl"));
    setHint(Zeich, QStringLiteral("hier sieht man die Anzahl der eingegeben Zeichen"));
    // The caption has no & shortcut, so the buddy link does not move the focus; it ties the
    // caption to the field for assistive tools.
    Label1->setBuddy(Zeich);
}

void MainWindow::applyColours()
{
    // The colours are read from the window's palette, not from the controls' own, which earlier
    // runs have already altered. Running this again therefore starts from the desktop's present
    // colours.
    const QPalette &colours = palette();
    setTextColour(Label1, Navy, colours.color(QPalette::Window));
    // The counter stands on the tool-tip ground, black as far as that ground lets it.
    QPalette counterColours = Zeich->palette();
    counterColours.setBrush(QPalette::Base, colours.toolTipBase());
    Zeich->setPalette(counterColours);
    setTextColour(Zeich, Qt::black, colours.color(QPalette::ToolTipBase));
}

// Change events can arrive while the constructor is still running, for instance from setFont(),
// before any control exists. Zeich is null until then, and since Label1 is created before it,
// testing Zeich covers both.
void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (isPaletteChange(event) && Zeich)
        applyColours();
}

void MainWindow::createToolBar()
{
    QWidget *client = centralWidget();
    ToolBar1 = new ToolBarStrip(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, ClientSize.width(), 46);

    // Gaps and buttons adjoin without overlap: each left offset is the previous one plus the
    // previous width. Here 0 + 8 = 8 places open1, and 8 + 38 = 46 places the next gap. Widening
    // one item means shifting all that follow it.
    ToolButton1 = separator(ToolBar1, "ToolButton1", 0, 8);
    open1 = toolBarButton(ToolBar1, "open1", 8, QStringLiteral("Öffnen"),
                          QStringLiteral("öffnet eine kleine Textdatei"));
    ToolButton9 = separator(ToolBar1, "ToolButton9", 46, 8);
    save1 = toolBarButton(ToolBar1, "save1", 54, QStringLiteral("Speichern"),
                          QStringLiteral("speichert den Fensterinhalt in eine Textdatei"));
    ToolButton10 = separator(ToolBar1, "ToolButton10", 92, 8);
    copy1 = toolBarButton(ToolBar1, "copy1", 100, QStringLiteral("Kopieren"),
                          QStringLiteral("kopiert den gesamten Text in die Zwischablage"));
    ToolButton2 = separator(ToolBar1, "ToolButton2", 138, 8);
    insert1 = toolBarButton(ToolBar1, "insert1", 146, QStringLiteral("Einfügen"),
                            QStringLiteral("fügt den Inhalt aus der Zwischablage ein"));
    ToolButton3 = separator(ToolBar1, "ToolButton3", 184, 8);
    cut1 = toolBarButton(ToolBar1, "cut1", 192, QStringLiteral("Ausschneiden"),
                         QStringLiteral("verschiebt den gesamten Text in die Zwischenablage"));
    ToolButton4 = separator(ToolBar1, "ToolButton4", 230, 8);
    del1 = toolBarButton(ToolBar1, "del1", 238, QStringLiteral("Löschen"),
                         QStringLiteral("löscht den Inhalt des Textfensters"));
    // Two gaps stand side by side here, 1 and 8 pixels wide: 276 + 1 = 277, and 277 + 8 = 285,
    // where help1 begins.
    ToolButton7 = separator(ToolBar1, "ToolButton7", 276, 1);
    ToolButton6 = separator(ToolBar1, "ToolButton6", 277, 8);
    help1 = toolBarButton(ToolBar1, "help1", 285, QStringLiteral("Hilfe"),
                          QStringLiteral("ruft das Hilfefenster auf"));
    ToolButton5 = separator(ToolBar1, "ToolButton5", 323, 8);
    info1 = toolBarButton(ToolBar1, "info1", 331, QStringLiteral("Info"),
                          QStringLiteral("zeigt Info zum Programm"));
    ToolButton8 = separator(ToolBar1, "ToolButton8", 369, 56);

    // The exit button belongs to the window, over the tool bar's right end, one pixel higher
    // and one pixel shorter than the tool bar's buttons.
    exit1 = pictureButton(client, "exit1", QStringLiteral("Beenden"),
                          QStringLiteral("beendet das Programm"));
    // Given in the central widget's coordinates, without clientOrigin(). The button lies over
    // ToolBar1 because siblings created later are stacked above earlier ones; created before the
    // strip, it would be hidden behind it.
    exit1->setGeometry(426, 2, 38, 38);
}

void MainWindow::createMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    Datei1 = MainMenu1->addMenu(QStringLiteral("&Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    ffnen1 = menuItem(Datei1, "ffnen1", QStringLiteral("Ö&ffnen"));
    Speichern1 = menuItem(Datei1, "Speichern1", QStringLiteral("&Speichern"));
    N2 = Datei1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Beenden1 = menuItem(Datei1, "Beenden1", QStringLiteral("B&eenden"));

    Bearbeiten1 = MainMenu1->addMenu(QStringLiteral("&Bearbeiten"));
    Bearbeiten1->setObjectName(QStringLiteral("Bearbeiten1"));
    Kopieren1 = menuItem(Bearbeiten1, "Kopieren1", QStringLiteral("&Kopieren"));
    Einfgen1 = menuItem(Bearbeiten1, "Einfgen1", QStringLiteral("&Einfügen"));
    Ausschneiden1 = menuItem(Bearbeiten1, "Ausschneiden1", QStringLiteral("&Ausschneiden"));
    Lschen1 = menuItem(Bearbeiten1, "Lschen1", QStringLiteral("&Löschen"));

    Hilfe1 = MainMenu1->addMenu(QStringLiteral("&Hilfe"));
    Hilfe1->setObjectName(QStringLiteral("Hilfe1"));
    helpx = menuItem(Hilfe1, "helpx", QStringLiteral("&Index"));
    N1 = Hilfe1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    ber2 = menuItem(Hilfe1, "ber2", QStringLiteral("Ü&ber..."));
}

void MainWindow::createDialogs()
{
    // The filter alternates caption and pattern, separated by bars, so this string holds three
    // pairs. Keep the number of parts even when adding a file type.
    Opentxt1.Filter = QStringLiteral(
        "TEXT-Dateien (*.txt)|*.txt|SMS-Dateien (*.sms)|*.sms|alle Dateien (*.*)|*.*");
    Opentxt1.DefaultExt = QStringLiteral("txt");
    Savetxt1.Filter =
        QStringLiteral("TEXT-Datei (*.txt)|*.txt|SMS-Datei (*.sms)|*.sms|alle Dateien|*.*");
    Savetxt1.DefaultExt = QStringLiteral("txt");
}

void MainWindow::connectHandlers()
{
    connect(Editor1, &TRichEdit::changed, this, handler(this, &MainWindow::Editor1Change));
    // Leaving the program has a slot each for menu item and button, so a change to one of them has
    // to be repeated in the other.
    connect(Beenden1, &QAction::triggered, this, handler(this, &MainWindow::Beenden1Click));
    connect(exit1, &QPushButton::clicked, this, handler(this, &MainWindow::exit1Click));

    // Each other command runs the same handler from its menu item and its tool-bar button.
    const auto command = [this](QAction *item, PictureButton *button,
                                void (MainWindow::*method)()) {
        connect(item, &QAction::triggered, this, handler(this, method));
        connect(button, &QPushButton::clicked, this, handler(this, method));
    };
    command(ffnen1, open1, &MainWindow::ffnen1Click);
    command(Speichern1, save1, &MainWindow::Speichern1Click);
    command(Kopieren1, copy1, &MainWindow::Kopieren1Click);
    command(Einfgen1, insert1, &MainWindow::Einfgen1Click);
    command(Ausschneiden1, cut1, &MainWindow::Ausschneiden1Click);
    command(Lschen1, del1, &MainWindow::Lschen1Click);
    command(helpx, help1, &MainWindow::helpxClick);
    command(ber2, info1, &MainWindow::ber2Click);
}

void MainWindow::Aktual()
{
    // The count is an 8-bit number: a longer text is a range error, never a wrapped count.
    const qsizetype length = Editor1->textLength();
    // The check comes before the counter is touched, so with a length of 256 the exception leaves
    // the old number standing.
    if (length > MaxMessageLength)
        throw ERangeError();
    const QString shown = QString::number(length);
    // Writes only a number that differs, so repeated calls, such as the one after a paste on top
    // of the changed signal, cost no needless update.
    if (Zeich->text() != shown)
        Zeich->setText(shown);
}

void MainWindow::Editor1Change()
{
    Aktual();
}

void MainWindow::Beenden1Click()
{
    close();
}

void MainWindow::exit1Click()
{
    close();
}

void MainWindow::ber2Click()
{
    // The About window is this window's dialog: with the transient parent and its modality, Qt
    // tells the desktop so on X11 and Wayland alike, and the desktop keeps it above this window.
    // The help window stays a window of its own, free to stand behind this one.
    About->winId();
    // windowHandle() is null until a widget has a native window; the winId() call above creates
    // it, so the order of the two matters.
    About->windowHandle()->setTransientParent(windowHandle());
    Dispatch::execModal(*About);
    // The command came from the main window; it takes the input again.
    activateWindow();
}

void MainWindow::Kopieren1Click()
{
    // Copy takes the whole text whatever is selected, then puts the caret back.
    const int caret = Editor1->selStart();
    // The caret position has to be read before this, since selecting everything replaces the
    // selection it is taken from.
    Editor1->selectAll();
    Editor1->copyToClipboard();
    Editor1->setCaret(caret);
    Aktual();
    Editor1->setFocus();
}

// Unlike copy and paste, this does not call Aktual() itself; the counter follows through the
// editor's changed signal.
void MainWindow::Ausschneiden1Click()
{
    Editor1->selectAll();
    Editor1->cutToClipboard();
    Editor1->clearText();
    Editor1->clearLines();
    Editor1->setFocus();
}

void MainWindow::Einfgen1Click()
{
    Editor1->pasteFromClipboard();
    // If this throws, the slot ends here and the focus is not moved to the editor.
    Aktual();
    Editor1->setFocus();
}

// Empties the editor without involving the clipboard; the counter again follows through the
// changed signal.
void MainWindow::Lschen1Click()
{
    Editor1->clearLines();
    Editor1->setFocus();
}

void MainWindow::helpxClick()
{
    // show() does nothing for a window that is already visible, so raise() and activateWindow()
    // bring an open help window back to the front. It is not modal, and the editor stays usable
    // beside it.
    help->show();
    help->raise();
    help->activateWindow();
}

void MainWindow::ffnen1Click()
{
    if (!Opentxt1.Execute(this))
        return;
    QByteArray bytes;
    // readMessage() returns 0 on success and otherwise the number shown in the message. The editor
    // is cleared only after a successful read, so a failure, like a cancelled dialog, leaves the
    // present text as it was.
    if (const int error = readMessage(Opentxt1.FileName, bytes)) {
        showErrorMessage(QStringLiteral("Konnte Datei nicht öffnen. I/O-Fehler: %1!").arg(error));
        return;
    }
    Editor1->clearText();
    Editor1->clearLines();
    Editor1->setText(CodePage::toUnicode(bytes));
    Editor1->setFocus();
}

void MainWindow::Speichern1Click()
{
    if (!Savetxt1.Execute(this))
        return;
    // The text is converted to bytes before writeMessage() is entered, as its argument. A result
    // other than 0 is the error number to show; the editor's text is only read, so the user can
    // try again with another file.
    if (const int error = writeMessage(Savetxt1.FileName, CodePage::fromUnicode(Editor1->text())))
        showErrorMessage(QStringLiteral("Konnte Datei nicht anlegen. I/O-Fehler: %1!").arg(error));
}
