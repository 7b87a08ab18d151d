/*
 * One event filter, shared by the controls that are given a hint, answers their tool-tip events
 * itself, so that the tip gets its own display time.
 */
#include "hint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace {

constexpr int HintHidePause = 2500;

class HintTiming : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *control = static_cast<QWidget *>(watched);
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), control->toolTip(),
                           control, {}, HintHidePause);
        // Consumed, so that the widget's own handling does not show the tip again with Qt's
        // timing.
        return true;
    }
};

} // namespace

void setHint(QWidget *control, const QString &text)
{
    static auto *const timing = new HintTiming(qApp);
    control->setToolTip(text);
    control->installEventFilter(timing);
}
