// The application object: German texts for Qt's own dialogs and buttons, tool-tip timing, the
// program icon, and the backstop that catches an exception escaping an event before it unwinds
// through Qt.
#pragma once

#include <QApplication>

class Application : public QApplication {
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
