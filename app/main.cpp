// The program module: creates the three windows in their fixed order, the main window first,
// shows the main window and runs the event loop until it is closed. A copied message outlives the
// program: on the way out, what keeps the clipboard is started.
#include "editor/unit1.h"
#include "info/unit2.h"
#include "info/unit3.h"
#include "platform/application.h"
#include "platform/clipboardkeeper.h"
#include "platform/errorbox.h"

#include <memory>

int main(int argc, char **argv)
{
    TApplication application(argc, argv);

    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TAbout> About;
    std::unique_ptr<Thelp> help;
    try {
        form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        About = std::make_unique<TAbout>();
        help = std::make_unique<Thelp>();
        Form1->setInformationWindows(*About, *help);
        Form1->show();
    } catch (...) {
        showStartupFailure(std::current_exception());
        return 1;
    }
    const int exitCode = TApplication::exec();
    keepClipboardAfterExit();
    return exitCode;
}
