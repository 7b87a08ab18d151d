// The window font and the text colours kept readable on the desktop's palette.
#include "look/look.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxLightness = 255;

// Relative luminance of an sRGB colour: each channel linearised, then weighted as the eye does.
double luminance(const QColor &colour)
{
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

QFont windowFont(int pixelSize, bool bold)
{
    // The classic 8-bit sans-serif of the windows' design is not on Linux desktops; a sans-serif
    // with the metrics of its usual successor stands in, so that every text fits its control.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont menuFont()
{
    return QApplication::font("QMenu");
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double one = luminance(first);
    const double other = luminance(second);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &background)
{
    if (contrastRatio(colour, background) >= ReadableContrast)
        return colour;
    const bool lighten =
        contrastRatio(Qt::white, background) > contrastRatio(Qt::black, background);
    const QColor hsl = colour.toHsl();
    const int step = lighten ? 1 : -1;
    for (int lightness = hsl.lightness() + step; lightness >= 0 && lightness <= MaxLightness;
         lightness += step) {
        const QColor shade = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness);
        if (contrastRatio(shade, background) >= ReadableContrast)
            return shade.toRgb();
    }
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

void setTextColour(QWidget *control, const QColor &colour, const QColor &ground)
{
    QPalette colours = control->palette();
    const QColor readable = readableOn(colour, ground);
    colours.setColor(QPalette::WindowText, readable);
    colours.setColor(QPalette::Text, readable);
    control->setPalette(colours);
}

bool isPaletteChange(const QEvent *event)
{
    return event->type() == QEvent::PaletteChange ||
           event->type() == QEvent::ApplicationPaletteChange;
}
