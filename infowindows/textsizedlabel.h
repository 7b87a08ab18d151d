// A label as wide as its text, with a height of its own. The text is measured when the label is
// first shown on the screen, not when it is made (nor when a hidden window polishes it): a
// window built hidden at start-up loads no font for its labels until it appears.
#pragma once

#include <QEvent>
#include <QLabel>

class TextSizedLabel : public QLabel {
public:
    TextSizedLabel(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Show && !measured) {
            measured = true;
            resize(sizeHint().width(), height());
        }
        return QLabel::event(event);
    }

private:
    bool measured = false;
};
