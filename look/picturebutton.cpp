// The picture button: loading its picture, painting it, pressing it with Enter.
#include "look/picturebutton.h"

#include "look/picture.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// Between the picture and the text.
constexpr int PictureSpacing = 4;

} // namespace

QPixmap loadPicture(const QString &resource, int count)
{
    const QImage strip = readPicture(resource);
    // An unreadable picture gives a null pixmap, and the pixel lookup below needs a real image.
    if (strip.isNull())
        return {};
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    // The width is divided as integers, so `count` must not be 0: a strip 60 pixels wide with a
    // count of 2 keeps columns 0 to 29. ARGB32 stores one QRgb per pixel, which the cast of the
    // scan lines below relies on.
    QImage picture = strip.copy(0, 0, strip.width() / count, strip.height())
                         .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        std::replace(line, line + picture.width(), transparent, QRgb(0));
    }
    return QPixmap::fromImage(picture);
}

PictureButton::PictureButton(QWidget *parent)
    : QPushButton(parent)
{
}

void PictureButton::setPicture(const QPixmap &picture)
{
    shownPicture = picture;
    update();
}

void PictureButton::setAction(QAction *action)
{
    connect(this, &QPushButton::clicked, action, &QAction::trigger);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = {};
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // Logical pixels, the unit of width() and height(), so a high-density pixmap is still centred.
    const QSize pictureSize = shownPicture.deviceIndependentSize().toSize();
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    const int contentWidth = pictureSize.width() + (textWidth > 0 ? PictureSpacing + textWidth : 0);
    const int shift = isDown() ? 1 : 0;
    // With a picture 24 wide, a text 30 wide and a button 100 wide, the content is 24 + 4 + 30 =
    // 58 and starts at 21, or at 22 while pressed.
    const int left = (width() - contentWidth) / 2 + shift;
    painter.drawPixmap(left, (height() - pictureSize.height()) / 2 + shift, shownPicture);
    if (textWidth > 0) {
        // The area keeps the full height but starts at `shift`, which moves the vertically centred
        // text down with the picture.
        const QRect textArea(left + pictureSize.width() + PictureSpacing, shift, textWidth,
                             height());
        painter.drawItemText(textArea, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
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
        // click() emits clicked, so Enter reaches the action connected in setAction() just as the
        // mouse does.
        click();
        return;
    }
    // Space is left to the base class.
    QPushButton::keyPressEvent(event);
}
