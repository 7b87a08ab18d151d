#include "look/picturebutton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// Between the picture and the caption.
constexpr int GlyphSpacing = 4;

} // namespace

QPixmap loadGlyph(const QString &resource, int numGlyphs)
{
    QImage strip(resource);
    if (strip.isNull())
        return {};
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    QImage glyph = strip.copy(0, 0, strip.width() / numGlyphs, strip.height())
                       .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        std::replace(line, line + glyph.width(), transparent, QRgb(0));
    }
    return QPixmap::fromImage(glyph);
}

PictureButton::PictureButton(QWidget *parent)
    : QPushButton(parent)
{
}

void PictureButton::setGlyph(const QPixmap &glyph)
{
    Glyph = glyph;
    update();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = {};
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QSize glyphSize = Glyph.deviceIndependentSize().toSize();
    const int captionWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    const int contentWidth =
        glyphSize.width() + (captionWidth > 0 ? GlyphSpacing + captionWidth : 0);
    const int shift = isDown() ? 1 : 0;
    const int left = (width() - contentWidth) / 2 + shift;
    painter.drawPixmap(left, (height() - glyphSize.height()) / 2 + shift, Glyph);
    if (captionWidth > 0) {
        const QRect caption(left + glyphSize.width() + GlyphSpacing, shift, captionWidth, height());
        painter.drawItemText(caption, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                             text(), QPalette::ButtonText);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
