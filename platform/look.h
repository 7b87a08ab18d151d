// What the windows share of their look: the window font, given in pixels so that the desktop's
// font settings do not move the layout, and the navy text of their labels.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

inline const QColor Navy(0, 0, 128);

QFont windowFont(int pixelSize, bool bold = false);

// Gives a control's text (QPalette::WindowText and Text) a colour of its own.
void setTextColour(QWidget *control, const QColor &colour);
