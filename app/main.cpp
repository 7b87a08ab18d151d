// The program module: creates the three windows in their fixed order, the main window first,
// shows the main window and runs the event loop until it is closed. A copied message outlives the
// program however it ends (clipboard/clipboard.h). A signal that asks the program to
// end closes the main window as the close command does; the session manager's end closes it
// through Qt. Either way the same end follows.
#include "app/application.h"
#include "app/endingsignals.h"
#include "app/platformchoice.h"
#include "app/windows.h"
#include "clipboard/platformname.h"
#include "handlers/errorbox.h"
#include "message/exceptions.h"

#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <thread>
#include <vector>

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
        writeStartupFailure(std::make_exception_ptr(DisplayError()));
        std::_Exit(1);
    }
}

// Shows the windows and runs the event loop until the main window is closed; the exit code. The
// windows have gone when it returns.
int runWindows()
{
    std::unique_ptr<Windows> windows;
    try {
        windows = std::make_unique<Windows>();
        MainWindow &mainWindow = windows->mainWindow;
        routeEndingSignals(&mainWindow, [&mainWindow] { mainWindow.close(); });
        mainWindow.show();
    } catch (...) {
        showStartupFailure(std::current_exception());
        return 1;
    }
    return Application::exec();
}

// Ends the process with `exitCode`, or by the signal that asked the program to end.
[[noreturn]] void endProcess(int exitCode)
{
    std::fflush(nullptr);
    if (const int signal = endingSignal())
        endBySignal(signal);
    std::_Exit(exitCode);
}

// Runs the program until its main window is closed; the exit code.
int run(int argc, char **argv)
{
    // The windows' fonts need the font configuration first, and reading it takes a few
    // milliseconds. A second thread reads it while the application object connects to the
    // display; Qt then finds it read. Even on two cores, where the reading slows the connecting,
    // the start ends sooner than with the reading after it.
    std::jthread fontConfiguration(FcInit);
    // Where the desktop calls for a platform of its own (app/platformchoice.h), it is asked for
    // as a user asks for it, on the command line that Qt reads; the environment, which every
    // child process inherits, stays as it is.
    std::vector<char *> arguments(argv, argv + argc);
    QByteArray platform = platformForDesktop(QProcessEnvironment::systemEnvironment(),
                                             QByteArrayList(argv, argv + argc));
    char platformOption[] = "-platform";
    if (!platform.isEmpty())
        arguments.insert(arguments.end(), {platformOption, platform.data()});
    int argumentCount = int(arguments.size());
    arguments.push_back(nullptr);
    qtMessageHandler = qInstallMessageHandler(endStartWithoutDisplay);
    Application application(argumentCount, arguments.data());
    qInstallMessageHandler(qtMessageHandler);
    fontConfiguration.join();

    const int exitCode = runWindows();
    // On Wayland the process ends here, without the application object's teardown: there Qt's
    // Wayland plug-in waits for its event thread to end, and that thread can wait forever in
    // wl_display_read_events for a read of the display that was prepared and that no thread will
    // make any more; the program then runs on, still owning the clipboard but answering no paste.
    // Nothing is lost by ending now: the windows have gone, a save is done before its command
    // returns, and the keeper beside the program takes the clipboard over as the process's end
    // closes its connection to the compositor. On X11 the teardown stays: as the application
    // object goes, Qt hands the clipboard to a clipboard manager where one runs.
    if (isWaylandPlatform(QGuiApplication::platformName()))
        endProcess(exitCode);
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object goes first: as it goes, Qt hands the clipboard to a clipboard
    // manager where one runs.
    const int exitCode = run(argc, argv);
    if (const int signal = endingSignal())
        endBySignal(signal);
    return exitCode;
}
