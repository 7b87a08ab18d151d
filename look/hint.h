// Tool-tips ("hints") as the program shows them: up after the mouse has rested HintWakeUpDelay
// on the control (the application object's style sets that for every control), gone after
// HintDisplayTime (each control's own setting, given here).
#pragma once

#include <QString>
#include <QWidget>

// In milliseconds.
inline constexpr int HintWakeUpDelay = 500;
inline constexpr int HintDisplayTime = 2500;

// Gives the control its hint text, shown for the program's hint display time.
inline void setHint(QWidget *control, const QString &text)
{
    control->setToolTip(text);
    control->setToolTipDuration(HintDisplayTime);
}
