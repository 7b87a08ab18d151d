// Tool-tips ("hints") as the program shows them: up after the mouse has rested 500 ms on the
// control (the application's style sets that), gone after 2500 ms.
#pragma once

class QString;
class QWidget;

// Gives the control its hint text and shows it with the program's timing.
void setHint(QWidget *control, const QString &text);
