// The About window: the program's name, version and picture on a green ground, shown modally
// from the main window's "Über..." command. Only its OK button, the close box and Alt+F4 end it,
// all with the same result; Esc and Enter outside the button do nothing.
#pragma once

#include <QDialog>

class QLabel;
class TBitBtn;

class TAbout : public QDialog {
    Q_OBJECT

public:
    explicit TAbout(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    TBitBtn *BitBtn1;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private Q_SLOTS:
    void BitBtn1Click();
};
