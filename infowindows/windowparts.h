// The parts that the help and About windows build alike: a text label as wide as its text, and
// the OK button with its picture that closes the window.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class PictureButton;
class QLabel;
class QWidget;

// A label named `name` (its objectName) at `topLeft` of `parent`, `height` pixels high and as
// wide as its text, the text at its top left.
QLabel *textLabel(QWidget *parent, const char *name, const QPoint &topLeft, int height,
                  const QFont &font, const QString &text);

// The OK button `BitBtn1` at `geometry` of `parent`, with the picture `picture` (a resource); it
// takes the focus, and being neither a default nor an auto-default button, Enter presses it
// only while it has the focus.
PictureButton *okButton(QWidget *parent, const QRect &geometry, const QString &picture);
