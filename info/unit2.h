// The About window: the program's name, version and picture on a green ground, shown modally
// from the main window's "Über..." command.
#pragma once

#include <QDialog>

class TAbout : public QDialog {
    Q_OBJECT

public:
    explicit TAbout(QWidget *parent = nullptr);
};

extern TAbout *About;
