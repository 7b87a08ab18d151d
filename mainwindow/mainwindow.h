// The main window: the message editor with its character counter, the menu, and the tool bar.
// Each command is one action, which its menu item shows and its tool-bar button triggers. The
// window lays out and wires its controls and holds the commands: the whole-text clipboard
// commands and the delete command act through the editor's own operations (the editor's copy and
// cut keys copy its selection through the same clipboard as the commands), the file commands read
// and save through the message file layer (message/messagefile.h) and report a file that cannot
// be opened or created in their own box, and the information commands show the help and About
// windows, which the program hands over once all three windows exist. refreshCounter() measures
// the editor after every change of its text.
//
// Each control keeps the name the design gave it as its objectName, the name that the tests,
// accessibility and the design share:
//
//   object name            member                       what it is
//   Editor1                editor                       the message text
//   Zeich                  counter                      the character count
//   Label1                 counterLabel                 "Zeichanzahl:"
//   ToolBar1               toolBar                      the tool bar strip
//   ToolButton1..10        -                            the gaps between its buttons
//   MainMenu1              menuBar()                    the menu bar
//   Datei1, Bearbeiten1,   -                            the menus "&Datei", "&Bearbeiten",
//     Hilfe1                                              "&Hilfe"
//   N1, N2                 -                            the separators in "&Hilfe", "&Datei"
//   ffnen1 / open1         openAction / openButton      "Ö&ffnen", open()
//   Speichern1 / save1     saveAction / saveButton      "&Speichern", save()
//   Beenden1 / exit1       quitAction / quitButton      "B&eenden", quit()
//   Kopieren1 / copy1      copyAction / copyButton      "&Kopieren", copy()
//   Einfgen1 / insert1     pasteAction / pasteButton    "&Einfügen", paste()
//   Ausschneiden1 / cut1   cutAction / cutButton        "&Ausschneiden", cut()
//   Lschen1 / del1         deleteAction / deleteButton  "&Löschen", deleteAll()
//   helpx / help1          helpAction / helpButton      "&Index", showHelp()
//   ber2 / info1           aboutAction / aboutButton    "Ü&ber...", showAbout()
#pragma once

#include "mainwindow/filedialog.h"

#include <QMainWindow>

class AboutWindow;
class HelpWindow;
class PictureButton;
class Clipboard;
class Paste;
class QAction;
class QLabel;
class QLineEdit;
class MessageEdit;
class ToolBarStrip;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Copies and cuts through `clipboard`, and pastes through `paste`, both of which outlive the
    // window.
    MainWindow(Clipboard &clipboard, Paste &paste, QWidget *parent = nullptr);

    // The windows that "Ü&ber..." and "&Index" show; created after the main window. "Ü&ber..."
    // shows the About window as this window's dialog (its transient parent).
    void setInformationWindows(AboutWindow &about, HelpWindow &help);

private Q_SLOTS:
    // Refreshes the counter from the editor's text length after every change of the text; a
    // length above 255, which the editor's own limit keeps out, raises a RangeError and leaves
    // the counter as it was.
    void refreshCounter();
    void open();
    void save();
    void quit();
    void copy();
    void paste();
    void cut();
    // The editor's copy and cut keys, which take the selection alone.
    void copySelection();
    void cutSelection();
    void deleteAll();
    void showHelp();
    void showAbout();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Gives the controls with colours of their own the readable form of them on the palette in
    // use; again whenever the palette changes.
    void applyColours();
    void createControls();
    void createToolBar();
    void createMenu();
    void createDialogs();
    void connectHandlers();

    Clipboard &clipboard;
    Paste &pasting;
    MessageEdit *editor = nullptr;
    QLineEdit *counter = nullptr;
    QLabel *counterLabel = nullptr;
    ToolBarStrip *toolBar = nullptr;

    QAction *openAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *copyAction = nullptr;
    QAction *pasteAction = nullptr;
    QAction *cutAction = nullptr;
    QAction *deleteAction = nullptr;
    QAction *helpAction = nullptr;
    QAction *aboutAction = nullptr;

    PictureButton *openButton = nullptr;
    PictureButton *saveButton = nullptr;
    PictureButton *quitButton = nullptr;
    PictureButton *copyButton = nullptr;
    PictureButton *pasteButton = nullptr;
    PictureButton *cutButton = nullptr;
    PictureButton *deleteButton = nullptr;
    PictureButton *helpButton = nullptr;
    PictureButton *aboutButton = nullptr;

    OpenFileDialog openDialog;
    SaveFileDialog saveDialog;

    AboutWindow *aboutWindow = nullptr;
    HelpWindow *helpWindow = nullptr;
};
