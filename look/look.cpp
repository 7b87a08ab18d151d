// The window font and the text colours kept readable on the desktop's palette.
#include "look/look.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>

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

template <typename Function> Function symbol(void *library, const char *name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// GTK's colour for the ground of its text entry, asked of GTK itself where Qt's GTK platform
// theme has loaded and started it; invalid otherwise. The program does not link GTK: it looks
// only into the GTK already in the process.
QColor gtkEntryGround()
{
    void *gtk = dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!gtk)
        return {};
    struct Rgba {
        double red, green, blue, alpha;
    };
    const auto defaultDisplay = symbol<void *(*)()>(gtk, "gdk_display_get_default");
    const auto newEntry = symbol<void *(*)()>(gtk, "gtk_entry_new");
    const auto styleOf = symbol<void *(*)(void *)>(gtk, "gtk_widget_get_style_context");
    const auto groundOf =
        symbol<void (*)(void *, int, Rgba *)>(gtk, "gtk_style_context_get_background_color");
    const auto sink = symbol<void *(*)(void *)>(gtk, "g_object_ref_sink");
    const auto unref = symbol<void (*)(void *)>(gtk, "g_object_unref");
    QColor ground;
    // Without a display GTK has not been started, and makes no widget.
    if (defaultDisplay && newEntry && styleOf && groundOf && sink && unref && defaultDisplay()) {
        void *entry = sink(newEntry());
        constexpr int NormalState = 0;
        Rgba rgba{};
        groundOf(styleOf(entry), NormalState, &rgba);
        unref(entry);
        if (rgba.alpha > 0)
            ground = QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue));
    }
    dlclose(gtk);
    return ground;
}

} // namespace

QColor textFieldGround(const QPalette &palette)
{
    const QColor gtk = gtkEntryGround();
    return gtk.isValid() ? gtk : palette.color(QPalette::Base);
}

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
