// The signals that ask the program to end, turned into a close of the main window.
#include "app/endingsignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array EndingSignals{SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler, which may touch nothing else. The pipe stays open until the
// process ends, so that a signal that arrives after the event loop has gone still finds it.
int wakeUpRead = -1;
int wakeUpWrite = -1;
volatile std::sig_atomic_t firstSignal = 0;

// Only async-signal-safe calls: write(2), signal(2), raise(3).
void onEndingSignal(int signal)
{
    if (firstSignal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    firstSignal = signal;
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost when this write fails.
    [[maybe_unused]] const ssize_t written = ::write(wakeUpWrite, &byte, 1);
    errno = savedErrno;
}

} // namespace

void routeEndingSignals(QObject *context, std::function<void()> end)
{
    Q_ASSERT(wakeUpRead < 0);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeUpRead = ends[0];
    wakeUpWrite = ends[1];

    auto *notifier = new QSocketNotifier(wakeUpRead, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [end = std::move(end)] {
        std::array<char, 16> bytes;
        while (::read(wakeUpRead, bytes.data(), bytes.size()) > 0) {
        }
        end();
    });

    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls of the event loop resume by themselves.
    action.sa_flags = SA_RESTART;
    for (const int signal : EndingSignals) {
        // A signal ignored from the start stays ignored: `nohup` and a shell's background jobs
        // ask for that.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

int endingSignal()
{
    return firstSignal;
}

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // Not reached: the signal's default ends the process.
    std::_Exit(128 + signal);
}
