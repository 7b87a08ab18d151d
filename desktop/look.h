// What the windows share of their look: the window font, given in pixels so that the desktop's
// font settings do not move the layout, and the fixed text colours of some controls, which stay
// readable on whatever background the desktop's palette gives those controls.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

inline const QColor Navy(0, 0, 128);

// The least contrast at which text reads well on its background (WCAG AA, normal text).
inline constexpr double ReadableContrast = 4.5;

QFont windowFont(int pixelSize, bool bold = false);

// The contrast of two colours by their relative luminance, from 1 (equal) to 21 (black on white).
double contrastRatio(const QColor &first, const QColor &second);

// `colour` itself where it is readable on `background`; otherwise the same hue made lighter (on a
// dark background) or darker (on a light one), just as far as readability needs.
QColor readableOn(const QColor &colour, const QColor &background);

// Gives a control's text (QPalette::WindowText and Text) a colour of its own, in its readable form
// on the control's background as the palette gives it.
void setTextColour(QWidget *control, const QColor &colour);
