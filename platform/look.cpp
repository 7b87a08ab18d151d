#include "look.h"

#include <QWidget>

QFont windowFont(int pixelSize, bool bold)
{
    // The classic 8-bit sans-serif of the windows' design is not on Linux desktops; a sans-serif
    // with the metrics of its usual successor stands in, so that every text fits its control.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void setTextColour(QWidget *control, const QColor &colour)
{
    QPalette colours = control->palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    control->setPalette(colours);
}
