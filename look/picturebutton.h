// The picture push button: a standard push button face with one picture, and optionally a
// caption to its right, the pair centred; while pressed, both move one pixel right and down.
// Enter or Space presses the focused button.
#pragma once

#include <QPushButton>

// Loads a button picture from the program's resources. Every pixel with the colour of the
// bitmap's bottom-left pixel becomes transparent; a strip of `numGlyphs` images side by side
// gives its left image, the enabled look.
QPixmap loadGlyph(const QString &resource, int numGlyphs = 1);

class PictureButton : public QPushButton {
    Q_OBJECT

public:
    explicit PictureButton(QWidget *parent = nullptr);

    void setGlyph(const QPixmap &glyph);
    const QPixmap &glyph() const { return Glyph; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap Glyph;
};
