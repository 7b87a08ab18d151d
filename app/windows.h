// The program's clipboard and paste and its three windows, created in their fixed order (the main
// window first, then the About and the help window, all hidden) and composed: the main window is
// handed the clipboard, the paste and the other two windows, and the help window follows the main
// window's minimising. main() and the widget tests build them through this one class, so the tests
// check the program's own wiring.
#pragma once

#include "clipboard/clipboard.h"
#include "clipboard/paste.h"
#include "infowindows/aboutwindow.h"
#include "infowindows/helpwindow.h"
#include "mainwindow/mainwindow.h"

struct Windows {
    Windows();

    // First, so that they outlive the windows that copy and paste through them.
    Clipboard clipboard;
    Paste paste;
    MainWindow mainWindow{clipboard, paste};
    AboutWindow aboutWindow;
    HelpWindow helpWindow;
};
