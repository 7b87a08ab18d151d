// The program module: creates the three windows in their fixed order, the main window first,
// shows the main window and runs the event loop until it is closed.
#include "editor/unit1.h"
#include "info/unit2.h"
#include "info/unit3.h"
#include "platform/application.h"
#include "platform/errorbox.h"
#include "platform/exceptions.h"
#include "platform/follower.h"

#include <cstdlib>
#include <memory>

namespace {

QtMessageHandler qtMessageHandler = nullptr;

// While the application object starts the windowing system, Qt ends a start without a reachable
// display with a fatal message and an abort. No box can show that failure: it is written out,
// and the program ends as after any failed start.
void endStartWithoutDisplay(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    qtMessageHandler(type, context, message);
    if (type == QtFatalMsg) {
        writeStartupFailure(std::make_exception_ptr(EDisplayError()));
        std::_Exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qtMessageHandler = qInstallMessageHandler(endStartWithoutDisplay);
    TApplication application(argc, argv);
    qInstallMessageHandler(qtMessageHandler);

    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TAbout> about;
    std::unique_ptr<Thelp> helpWindow;
    try {
        form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        about = std::make_unique<TAbout>();
        About = about.get();
        helpWindow = std::make_unique<Thelp>();
        help = helpWindow.get();
        followMinimising(help, Form1);
        Form1->show();
    } catch (...) {
        showStartupFailure(std::current_exception());
        return 1;
    }
    return TApplication::exec();
}
