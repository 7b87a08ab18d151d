// What the windows share of their look: the window font, given in pixels so that the desktop's
// font settings do not move the layout, and the fixed text colours of some controls, which stay
// readable on whatever background the desktop's palette gives those controls, also when the
// palette changes while the program runs.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QEvent;
class QWidget;

inline const QColor Navy(0, 0, 128);

// The least contrast at which text reads well on its background (WCAG AA, normal text).
inline constexpr double ReadableContrast = 4.5;

QFont windowFont(int pixelSize, bool bold = false);

// The desktop's menu font, as Qt's platform theme gives it for menus (its menu font where it names
// one, else its system font). Qt gives it to every menu, a window of its own; a menu bar, a child
// of its window, would inherit the window's font instead: a window sets it on its menu bar, so
// that the bar's captions and the items of the menus they open share one font.
QFont menuFont();

// The ground the desktop gives a text field: GTK's own for its text entry where Qt draws through
// GTK's platform theme (on GNOME), which since Qt 6.8 gives every palette's Base the window's
// colour or near it; else the palette's Base.
QColor textFieldGround(const QPalette &palette);

// The contrast of two colours by their relative luminance, from 1 (equal) to 21 (black on white).
double contrastRatio(const QColor &first, const QColor &second);

// `colour` itself where it is readable on `background`; otherwise the same hue made lighter (on a
// dark background) or darker (on a light one), just as far as readability needs.
QColor readableOn(const QColor &colour, const QColor &background);

// Gives a control's text (QPalette::WindowText and Text) a colour of its own, in its readable form
// on `ground`, the colour the text stands on. Windows call it again from their changeEvent when
// the palette changes, with the ground from their own palette: on that event their controls do
// not yet have the new palette themselves.
void setTextColour(QWidget *control, const QColor &colour, const QColor &ground);

// Whether `event` tells a widget that its palette or the application's has changed.
bool isPaletteChange(const QEvent *event);
