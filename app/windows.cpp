#include "app/windows.h"

#include "desktop/follower.h"

Windows::Windows()
{
    Form1.setInformationWindows(About, help);
    followMinimising(&help, &Form1);
}
