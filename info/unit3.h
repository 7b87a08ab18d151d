// The help window: seven lines that explain the program and an OK button that puts them away.
// Shown without blocking from the main window's "Index" command; closing it only hides it.
#pragma once

#include <QWidget>

class Thelp : public QWidget {
    Q_OBJECT

public:
    explicit Thelp(QWidget *parent = nullptr);
};

extern Thelp *help;
