// Tool-tips as the program shows them: up after the mouse has rested ToolTipWakeUpDelay on the
// control (the application object's style sets that for every control), gone after
// ToolTipDuration (each control's own setting, given here).
#pragma once

#include <QString>
#include <QWidget>

// In milliseconds.
inline constexpr int ToolTipWakeUpDelay = 500;
inline constexpr int ToolTipDuration = 2500;

// Gives the control its tool-tip, shown for the program's tool-tip duration.
inline void setTimedToolTip(QWidget *control, const QString &text)
{
    control->setToolTip(text);
    control->setToolTipDuration(ToolTipDuration);
}
