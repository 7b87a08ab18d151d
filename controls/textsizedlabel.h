// A label as wide as its text, with a height of its own. The text is measured when the window
// is first shown (as the label is polished), not when the label is made: a window built hidden
// at start-up loads no font for its labels until it appears.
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
        const bool handled = QLabel::event(event);
        if (event->type() == QEvent::Polish)
            resize(sizeHint().width(), height());
        return handled;
    }
};
