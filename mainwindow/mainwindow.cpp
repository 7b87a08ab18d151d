// The main window's controls laid out and wired, and its commands.
#include "mainwindow/mainwindow.h"

#include "clipboard/clipboard.h"
#include "handlers/dispatch.h"
#include "handlers/errorbox.h"
#include "handlers/modal.h"
#include "infowindows/aboutwindow.h"
#include "infowindows/helpwindow.h"
#include "look/look.h"
#include "look/picturebutton.h"
#include "look/tooltip.h"
#include "mainwindow/messageedit.h"
#include "mainwindow/toolbarstrip.h"
#include "message/codepage.h"
#include "message/exceptions.h"
#include "message/messagefile.h"
#include "placement/placement.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QWindow>

namespace {

constexpr QSize ClientSize(474, 433);
constexpr int ToolBarButtonTop = 2;
constexpr QSize ToolBarButtonSize(38, 39);

// A blank gap between tool-bar buttons.
void separator(ToolBarStrip *toolBar, const char *name, int left, int width)
{
    auto *gap = new QWidget(toolBar);
    gap->setObjectName(QLatin1String(name));
    gap->setGeometry(QRect(ToolBarStrip::clientOrigin() + QPoint(left, ToolBarButtonTop),
                           QSize(width, ToolBarButtonSize.height())));
}

PictureButton *pictureButton(QWidget *parent, const char *name, const QString &accessibleName,
                             const QString &toolTip)
{
    auto *button = new PictureButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setPicture(loadPicture(QStringLiteral(":/%1.bmp").arg(QLatin1String(name))));
    button->setAccessibleName(accessibleName);
    button->setAccessibleDescription(toolTip);
    setTimedToolTip(button, toolTip);
    return button;
}

PictureButton *toolBarButton(ToolBarStrip *toolBar, const char *name, int left,
                             const QString &accessibleName, const QString &toolTip)
{
    PictureButton *button = pictureButton(toolBar, name, accessibleName, toolTip);
    button->setGeometry(
        QRect(ToolBarStrip::clientOrigin() + QPoint(left, ToolBarButtonTop), ToolBarButtonSize));
    return button;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &text)
{
    QAction *item = menu->addAction(text);
    item->setObjectName(QLatin1String(name));
    return item;
}

} // namespace

MainWindow::MainWindow(Clipboard &clipboard, Paste &paste, QWidget *parent)
    : QMainWindow(parent)
    , clipboard(clipboard)
    , pasting(paste)
{
    setWindowTitle(QStringLiteral("Kesta-SMS"));
    setFont(windowFont(11));
    setCentralWidget(new QWidget);
    centralWidget()->setFixedSize(ClientSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    placeWhenFirstShown(this);

    createControls();
    createToolBar();
    createMenu();
    createDialogs();

    setTabOrder(editor, counter);
    setTabOrder(counter, copyButton);
    setTabOrder(copyButton, pasteButton);
    setTabOrder(pasteButton, cutButton);
    setTabOrder(cutButton, deleteButton);
    setTabOrder(deleteButton, aboutButton);
    setTabOrder(aboutButton, helpButton);
    setTabOrder(helpButton, saveButton);
    setTabOrder(saveButton, openButton);
    setTabOrder(openButton, quitButton);
    editor->setFocus();

    // Connected last: building the window reports no change of the text.
    connectHandlers();
}

void MainWindow::setInformationWindows(AboutWindow &about, HelpWindow &help)
{
    aboutWindow = &about;
    helpWindow = &help;
}

void MainWindow::createControls()
{
    QWidget *client = centralWidget();

    counterLabel = new QLabel(QStringLiteral("Zeichanzahl:"), client);
    counterLabel->setObjectName(QStringLiteral("Label1"));
    counterLabel->setFont(windowFont(11, true));
    counterLabel->move(16, 398);
    counterLabel->adjustSize();

    editor = new MessageEdit(pasting, client);
    editor->setObjectName(QStringLiteral("Editor1"));
    editor->setGeometry(16, 56, 441, 321);
    editor->setFont(windowFont(16));
    editor->setLimit(MaxMessageLength);
    editor->setAccessibleName(QStringLiteral("Textfeld"));
    setTimedToolTip(editor, QStringLiteral("in diesem Fenster erfolgt die Texteingabe"));

    counter = new QLineEdit(QStringLiteral("0"), client);
    counter->setObjectName(QStringLiteral("Zeich"));
    counter->setGeometry(96, 392, 65, 28);
    counter->setReadOnly(true);
    counter->setMaxLength(4);
    counter->setFont(windowFont(16, true));
    applyColours();
    counter->setAccessibleName(QStringLiteral("Zeichanzahl"));
    setTimedToolTip(counter, QStringLiteral("hier sieht man die Anzahl der eingegeben Zeichen"));
    counterLabel->setBuddy(counter);
}

void MainWindow::applyColours()
{
    const QPalette &colours = palette();
    setTextColour(counterLabel, Navy, colours.color(QPalette::Window));
    // The counter stands on the tool-tip ground, black as far as that ground lets it.
    QPalette counterColours = counter->palette();
    counterColours.setBrush(QPalette::Base, colours.toolTipBase());
    counter->setPalette(counterColours);
    setTextColour(counter, Qt::black, colours.color(QPalette::ToolTipBase));
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (isPaletteChange(event) && counter)
        applyColours();
}

void MainWindow::createToolBar()
{
    QWidget *client = centralWidget();
    toolBar = new ToolBarStrip(client);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setGeometry(0, 0, ClientSize.width(), 46);

    separator(toolBar, "ToolButton1", 0, 8);
    openButton = toolBarButton(toolBar, "open1", 8, QStringLiteral("Öffnen"),
                               QStringLiteral("öffnet eine kleine Textdatei"));
    separator(toolBar, "ToolButton9", 46, 8);
    saveButton = toolBarButton(toolBar, "save1", 54, QStringLiteral("Speichern"),
                               QStringLiteral("speichert den Fensterinhalt in eine Textdatei"));
    separator(toolBar, "ToolButton10", 92, 8);
    copyButton = toolBarButton(toolBar, "copy1", 100, QStringLiteral("Kopieren"),
                               QStringLiteral("kopiert den gesamten Text in die Zwischablage"));
    separator(toolBar, "ToolButton2", 138, 8);
    pasteButton = toolBarButton(toolBar, "insert1", 146, QStringLiteral("Einfügen"),
                                QStringLiteral("fügt den Inhalt aus der Zwischablage ein"));
    separator(toolBar, "ToolButton3", 184, 8);
    cutButton = toolBarButton(toolBar, "cut1", 192, QStringLiteral("Ausschneiden"),
                              QStringLiteral("verschiebt den gesamten Text in die Zwischenablage"));
    separator(toolBar, "ToolButton4", 230, 8);
    deleteButton = toolBarButton(toolBar, "del1", 238, QStringLiteral("Löschen"),
                                 QStringLiteral("löscht den Inhalt des Textfensters"));
    separator(toolBar, "ToolButton7", 276, 1);
    separator(toolBar, "ToolButton6", 277, 8);
    helpButton = toolBarButton(toolBar, "help1", 285, QStringLiteral("Hilfe"),
                               QStringLiteral("ruft das Hilfefenster auf"));
    separator(toolBar, "ToolButton5", 323, 8);
    aboutButton = toolBarButton(toolBar, "info1", 331, QStringLiteral("Info"),
                                QStringLiteral("zeigt Info zum Programm"));
    separator(toolBar, "ToolButton8", 369, 56);

    // The exit button belongs to the window, over the tool bar's right end, one pixel higher
    // and one pixel shorter than the tool bar's buttons.
    quitButton = pictureButton(client, "exit1", QStringLiteral("Beenden"),
                               QStringLiteral("beendet das Programm"));
    quitButton->setGeometry(426, 2, 38, 38);
}

void MainWindow::createMenu()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    // The menu bar speaks in the desktop's menu font, as its menus do; the client area below it
    // keeps its size, and only the bar's height follows the font.
    menuBar()->setFont(menuFont());

    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    fileMenu->setObjectName(QStringLiteral("Datei1"));
    openAction = menuItem(fileMenu, "ffnen1", QStringLiteral("Ö&ffnen"));
    saveAction = menuItem(fileMenu, "Speichern1", QStringLiteral("&Speichern"));
    fileMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    quitAction = menuItem(fileMenu, "Beenden1", QStringLiteral("B&eenden"));

    QMenu *editMenu = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    editMenu->setObjectName(QStringLiteral("Bearbeiten1"));
    copyAction = menuItem(editMenu, "Kopieren1", QStringLiteral("&Kopieren"));
    pasteAction = menuItem(editMenu, "Einfgen1", QStringLiteral("&Einfügen"));
    cutAction = menuItem(editMenu, "Ausschneiden1", QStringLiteral("&Ausschneiden"));
    deleteAction = menuItem(editMenu, "Lschen1", QStringLiteral("&Löschen"));

    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    helpMenu->setObjectName(QStringLiteral("Hilfe1"));
    helpAction = menuItem(helpMenu, "helpx", QStringLiteral("&Index"));
    helpMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    aboutAction = menuItem(helpMenu, "ber2", QStringLiteral("Ü&ber..."));
}

void MainWindow::createDialogs()
{
    openDialog.setFileTypes({{QStringLiteral("TEXT-Dateien (*.txt)"), QStringLiteral("*.txt")},
                             {QStringLiteral("SMS-Dateien (*.sms)"), QStringLiteral("*.sms")},
                             {QStringLiteral("alle Dateien (*.*)"), QStringLiteral("*.*")}});
    openDialog.setDefaultSuffix(QStringLiteral("txt"));
    saveDialog.setFileTypes({{QStringLiteral("TEXT-Datei (*.txt)"), QStringLiteral("*.txt")},
                             {QStringLiteral("SMS-Datei (*.sms)"), QStringLiteral("*.sms")},
                             {QStringLiteral("alle Dateien"), QStringLiteral("*.*")}});
    saveDialog.setDefaultSuffix(QStringLiteral("txt"));
}

void MainWindow::connectHandlers()
{
    connect(editor, &MessageEdit::changed, this, handler(this, &MainWindow::refreshCounter));
    connect(editor, &MessageEdit::copyRequested, this, handler(this, &MainWindow::copySelection));
    connect(editor, &MessageEdit::cutRequested, this, handler(this, &MainWindow::cutSelection));

    // Each command is one action: its menu item shows it, its button triggers it, and its
    // handler runs when it is triggered.
    const auto command = [this](QAction *action, PictureButton *button,
                                void (MainWindow::*method)()) {
        connect(action, &QAction::triggered, this, handler(this, method));
        button->setAction(action);
    };
    command(openAction, openButton, &MainWindow::open);
    command(saveAction, saveButton, &MainWindow::save);
    command(quitAction, quitButton, &MainWindow::quit);
    command(copyAction, copyButton, &MainWindow::copy);
    command(pasteAction, pasteButton, &MainWindow::paste);
    command(cutAction, cutButton, &MainWindow::cut);
    command(deleteAction, deleteButton, &MainWindow::deleteAll);
    command(helpAction, helpButton, &MainWindow::showHelp);
    command(aboutAction, aboutButton, &MainWindow::showAbout);
}

void MainWindow::refreshCounter()
{
    // The count is an 8-bit number: a longer text is a range error, never a wrapped count.
    const qsizetype length = editor->textLength();
    if (length > MaxMessageLength)
        throw RangeError();
    const QString shown = QString::number(length);
    if (counter->text() != shown)
        counter->setText(shown);
}

void MainWindow::quit()
{
    close();
}

void MainWindow::showAbout()
{
    // The About window is this window's dialog: with the transient parent and its modality, Qt
    // tells the desktop so on X11 and Wayland alike, and the desktop keeps it above this window.
    // The help window stays a window of its own, free to stand behind this one.
    aboutWindow->winId();
    aboutWindow->windowHandle()->setTransientParent(windowHandle());
    Modal::exec(*aboutWindow);
    // The command came from the main window; it takes the input again.
    activateWindow();
}

void MainWindow::copy()
{
    // Copy takes the whole text whatever is selected, then puts the caret back.
    const int caret = editor->selectionStart();
    editor->selectAll();
    if (QMimeData *selection = editor->selectionForClipboard())
        clipboard.copy(*editor, selection);
    editor->setCaret(caret);
    editor->setFocus();
}

// Cut, delete and open empty the editor with clearAll(), which drops the editor's undo history
// as well: none of the three can be undone, and nothing typed before them can be either.
void MainWindow::cut()
{
    editor->selectAll();
    if (QMimeData *selection = editor->selectionForClipboard())
        clipboard.copy(*editor, selection);
    editor->clearAll();
    editor->setFocus();
}

void MainWindow::copySelection()
{
    if (QMimeData *selection = editor->selectionForClipboard())
        clipboard.copy(*editor, selection);
}

// Unlike the cut command, a cut by key can be undone, as in any edit box. The selection goes only
// once it is copied.
void MainWindow::cutSelection()
{
    copySelection();
    editor->removeSelection();
}

void MainWindow::paste()
{
    editor->pasteFromClipboard();
    editor->setFocus();
}

void MainWindow::deleteAll()
{
    editor->clearAll();
    editor->setFocus();
}

void MainWindow::showHelp()
{
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void MainWindow::open()
{
    if (!openDialog.chooseFile(this))
        return;
    QByteArray bytes;
    if (const int error = readMessage(openDialog.fileName(), bytes)) {
        showErrorMessage(QStringLiteral("Konnte Datei nicht öffnen. I/O-Fehler: %1!").arg(error));
        return;
    }
    editor->clearAll();
    editor->setText(CodePage::toUnicode(bytes));
    editor->setFocus();
}

void MainWindow::save()
{
    if (!saveDialog.chooseFile(this))
        return;
    if (const int error =
            writeMessage(saveDialog.fileName(), CodePage::fromUnicode(editor->text())))
        showErrorMessage(QStringLiteral("Konnte Datei nicht anlegen. I/O-Fehler: %1!").arg(error));
}
