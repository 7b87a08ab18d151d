// The program's clipboard and its three windows, created in their fixed order (the main window
// first, then the About and the help window, all hidden) and composed: the main window is handed
// the clipboard and the other two windows, and the help window follows the main window's
// minimising. main() and the widget tests build them through this one class, so the tests check
// the program's own wiring.
#pragma once

#include "clipboard/clipboard.h"
#include "infowindows/aboutwindow.h"
#include "infowindows/helpwindow.h"
#include "mainwindow/mainwindow.h"

struct Windows {
    Windows();

    // First, so that it outlives the windows that copy through it.
    Clipboard clipboard;
    MainWindow mainWindow{clipboard};
    AboutWindow aboutWindow;
    HelpWindow helpWindow;
};
