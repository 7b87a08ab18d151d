// A secondary window that goes out of sight with the main window: while the main window is
// minimised the secondary window is hidden, and when the main window is restored it comes back
// as it was. A secondary window minimised on its own stays so. Wired where both windows are
// created, so that neither window needs to know the other.
#pragma once

class QWidget;

void followMinimising(QWidget *secondary, QWidget *mainWindow);
