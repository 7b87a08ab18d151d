#include "app/windows.h"

#include "placement/follower.h"

Windows::Windows()
{
    mainWindow.setInformationWindows(aboutWindow, helpWindow);
    followMinimising(&helpWindow, &mainWindow);
}
