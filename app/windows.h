// The program's three windows, created in their fixed order (the main window first, then the
// About and the help window, all hidden) and composed: the main window is handed the other two,
// and the help window follows the main window's minimising. main() and the widget tests build
// them through this one class, so the tests check the program's own wiring.
#pragma once

#include "infowindows/aboutwindow.h"
#include "infowindows/helpwindow.h"
#include "mainwindow/mainwindow.h"

struct Windows {
    Windows();

    MainWindow mainWindow;
    AboutWindow aboutWindow;
    HelpWindow helpWindow;
};
