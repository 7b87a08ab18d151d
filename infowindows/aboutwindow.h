// The About window: the program's name, version and picture on a green ground, shown modally
// from the main window's "Über..." command. Only its OK button, the close box and Alt+F4 end it,
// all with the same result; Esc and Enter outside the button do nothing. Its controls keep the
// design's names as their objectNames:
//
//   object name       member    what it is
//   About             -         the window
//   Image1            picture   the program's picture
//   Label1..Label4    texts     the name, the version and the two lines of where it came from
//   BitBtn1           -         the OK button, which closes the window
#pragma once

#include <QDialog>

#include <array>

class QLabel;

class AboutWindow : public QDialog {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Keeps the navy texts readable when the palette changes.
    void changeEvent(QEvent *event) override;
    // Decodes the picture the first time the window is shown, not while the program starts.
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void dismiss();

private:
    QLabel *picture = nullptr;
    std::array<QLabel *, 4> texts{};
};
