// The About window: the program's name, version and picture on a green ground, shown modally
// from the main window's "Über..." command. Only its OK button, the close box and Alt+F4 end it,
// all with the same result; Esc and Enter outside the button do nothing.
#pragma once

#include <QDialog>

class QLabel;
class PictureButton;

class AboutWindow : public QDialog {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    PictureButton *BitBtn1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Keeps the navy texts readable when the palette changes.
    void changeEvent(QEvent *event) override;
    // Decodes the picture the first time the window is shown, not while the program starts.
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void BitBtn1Click();
};
