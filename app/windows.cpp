// The program's three windows composed: each handed what it needs of the others.
#include "app/windows.h"

#include "placement/follower.h"

Windows::Windows()
{
    mainWindow.setInformationWindows(aboutWindow, helpWindow);
    followMinimising(&helpWindow, &mainWindow);
}
