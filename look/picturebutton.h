// The picture push button: a standard push button face with one picture, and optionally its text
// to the right, the pair centred; while pressed, both move one pixel right and down. Enter or
// Space presses the focused button. A tool-bar button is one face of its command's action.
#pragma once

#include <QPushButton>

class QAction;

// Loads a button picture from the program's resources. Every pixel with the colour of the
// bitmap's bottom-left pixel becomes transparent; a strip of `count` pictures side by side gives
// its left picture, the enabled look.
QPixmap loadPicture(const QString &resource, int count = 1);

class PictureButton : public QPushButton {
    Q_OBJECT

public:
    explicit PictureButton(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return shownPicture; }

    // Makes the button a face of `action`, as its menu item is another: a click triggers it.
    void setAction(QAction *action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap shownPicture;
};
