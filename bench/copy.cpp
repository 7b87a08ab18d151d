// Copy benchmark: how long the program's copy takes with the clipboard keeper that waits beside
// it (Clipboard::copy: the text sent to the keeper, or on a first copy the keeper started, and the
// clipboard set), against Qt's setting of the clipboard alone. Prints the median and the largest
// time of each, in microseconds. Runs on an X display, with the keepers built beside it:
//
//     xvfb-run -a build/bench/bench/bench_copy [ROUNDS]
//
// A first copy is measured again after another client's copy has ended the keeper, as a copy
// after another program's does; ROUNDS (default 50) rounds of each.
#include "clipboard/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

QMimeData *message(int round)
{
    auto *data = new QMimeData;
    data->setText(QStringLiteral("Grüße zum %1. Mal, bis gleich").arg(round));
    return data;
}

void setWithQt(QMimeData *data)
{
    QGuiApplication::clipboard()->setMimeData(data);
}

double microseconds(const std::function<void()> &copy)
{
    const auto start = Clock::now();
    copy();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Another client takes the clipboard, which ends the keeper, and lets it go again.
void anotherClientCopies()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr);
    xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    // The keeper ends as it learns of the copy; a copy right then would find it ending.
    QThread::msleep(50);
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-46s median %8.1f us   max %8.1f us\n", what, times[times.size() / 2],
                times.back());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    QWidget window;
    window.show();
    Clipboard clipboard;
    QApplication::processEvents();

    std::vector<double> qt, first, later;
    for (int round = 0; round < rounds; ++round) {
        qt.push_back(microseconds([round] { setWithQt(message(round)); }));
        QApplication::processEvents();
    }
    for (int round = 0; round < rounds; ++round) {
        anotherClientCopies();
        QApplication::processEvents();
        const double time = microseconds([&, round] { clipboard.copy(window, message(round)); });
        // The server refuses Qt's time stamp where it is older than the other client's copy: no
        // keeper starts then, and the round is not counted.
        if (QGuiApplication::clipboard()->ownsClipboard())
            first.push_back(time);
        // The keeper starting beside the program takes its share of the processors for a few
        // milliseconds; a user's next copy comes later.
        QThread::msleep(50);
        QApplication::processEvents();
        later.push_back(microseconds([&, round] { clipboard.copy(window, message(round)); }));
        QApplication::processEvents();
    }
    anotherClientCopies();
    report("Qt sets the clipboard", qt);
    if (!first.empty())
        report("copy that starts the keeper", first);
    report("copy sent to the waiting keeper", later);
    return 0;
}
