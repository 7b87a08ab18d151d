// The text labels and the OK button that the help and About windows build alike.
#include "infowindows/windowparts.h"

#include "infowindows/textsizedlabel.h"
#include "look/picturebutton.h"

QLabel *textLabel(QWidget *parent, const char *name, const QPoint &topLeft, int height,
                  const QFont &font, const QString &text)
{
    auto *label = new TextSizedLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width stays 0 until the label's first show event replaces it with that of the size hint;
    // the height given here is kept.
    label->setGeometry(QRect(topLeft, QSize(0, height)));
    return label;
}

PictureButton *okButton(QWidget *parent, const QRect &geometry, const QString &picture)
{
    auto *button = new PictureButton(parent);
    button->setObjectName(QStringLiteral("BitBtn1"));
    button->setGeometry(geometry);
    button->setText(QStringLiteral("OK"));
    button->setPicture(loadPicture(picture, 2));
    // A push button inside a QDialog is auto-default unless told otherwise, which would let Enter
    // reach it from elsewhere in the About window.
    button->setAutoDefault(false);
    button->setDefault(false);
    // The window is not on screen yet; Qt remembers the request and gives the button the focus
    // once the window becomes active.
    button->setFocus();
    return button;
}
