// The main window: the message editor `Editor1` with its character counter `Zeich`, the menu and
// the tool bar whose buttons run the same handlers as the menu items. The window holds layout
// and wiring only. The counter refresh `Aktual` measures the editor after every change; the
// commands act on the editor's whole text through the editor's own operations and reach the
// help and About windows through `help` and `About`, which the program hands over once all three
// windows exist.
#pragma once

#include "controls/filedialog.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class AboutWindow;
class PictureButton;
class HelpWindow;
class TRichEdit;
class ToolBarStrip;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    // The windows that "Ü&ber..." and "&Index" show; created after the main window. "Ü&ber..."
    // shows the About window as this window's dialog (its transient parent).
    void setInformationWindows(AboutWindow &about, HelpWindow &helpWindow);

    TRichEdit *Editor1;
    QLineEdit *Zeich = nullptr;
    QMenuBar *MainMenu1;
    QMenu *Datei1;
    QMenu *Bearbeiten1;
    QMenu *Hilfe1;
    QAction *Kopieren1;
    QAction *Einfgen1;
    QAction *Lschen1;
    QAction *helpx;
    QAction *Beenden1;
    QAction *ber2;
    QLabel *Label1 = nullptr;
    QAction *N1;
    QAction *Ausschneiden1;
    ToolBarStrip *ToolBar1;
    QWidget *ToolButton1;
    QWidget *ToolButton2;
    PictureButton *copy1;
    PictureButton *insert1;
    QWidget *ToolButton3;
    PictureButton *cut1;
    QWidget *ToolButton4;
    PictureButton *del1;
    QWidget *ToolButton5;
    PictureButton *info1;
    QWidget *ToolButton7;
    QWidget *ToolButton6;
    PictureButton *help1;
    QWidget *ToolButton8;
    PictureButton *exit1;
    PictureButton *save1;
    PictureButton *open1;
    QWidget *ToolButton9;
    QWidget *ToolButton10;
    QAction *N2;
    QAction *ffnen1;
    QAction *Speichern1;
    OpenFileDialog Opentxt1;
    SaveFileDialog Savetxt1;

public Q_SLOTS:
    // Refreshes the counter from the editor's text length; a length above 255, which the
    // editor's own limit keeps out, raises ERangeError and leaves the counter as it was.
    void Aktual();

private Q_SLOTS:
    void Editor1Change();
    void Beenden1Click();
    void ber2Click();
    void Kopieren1Click();
    void Ausschneiden1Click();
    void Einfgen1Click();
    void Lschen1Click();
    void exit1Click();
    void helpxClick();
    void ffnen1Click();
    void Speichern1Click();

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

    AboutWindow *About = nullptr;
    HelpWindow *help = nullptr;
};
