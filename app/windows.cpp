#include "app/windows.h"

#include "desktop/follower.h"

Windows::Windows()
{
    mainWindow.setInformationWindows(aboutWindow, helpWindow);
    followMinimising(&helpWindow, &mainWindow);
}
