// Tool-tips ("hints") as the program shows them: up after the mouse has rested 500 ms on the
// control (the application's style sets that), gone after 2500 ms.
#pragma once

#include <QString>
#include <QWidget>

inline constexpr int HintDisplayTime = 2500;

// Gives the control its hint text, shown for the program's hint display time.
inline void setHint(QWidget *control, const QString &text)
{
    control->setToolTip(text);
    control->setToolTipDuration(HintDisplayTime);
}
