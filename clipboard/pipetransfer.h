// One transfer of an offered text through a pipe, as a Wayland source hands it over: the source
// writes the text into the pipe's other end and closes it. The read end is read as it becomes
// readable (a QSocketNotifier), never waited on, and its bytes are handed on as they come, so that
// the one who asked keeps only what it needs: once it has enough, the pipe is closed, however much
// the source would still write. A source that writes nothing for a while (five seconds, as Qt
// waits for an X selection's answer) has stalled: the transfer ends without its text.
// WaylandSelectionReader starts one for each paste it reads.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>

class PipeTransfer {
public:
    // How a transfer ended: its bytes taken (enough of them, or all the source wrote), the pipe
    // broken, or the source stalled.
    enum class End { Taken, Broken, Stalled };

    // Is handed the bytes read so far, all of them when `whole`: returns true once they are
    // enough (it is not called again then), false to be handed more. Called again each time the
    // bytes have doubled, and at the end with `whole`; never where the transfer breaks or stalls.
    using Take = std::function<bool(QByteArrayView bytes, bool whole)>;

    static constexpr std::chrono::milliseconds StallTime{5000};

    // Reads the pipe's read end `fd`, which it takes and which must not block, handing its bytes
    // to `take`; `ended` learns how it ended, once (the transfer is then inert, and its owner
    // deletes it later, from the event loop). A source that writes nothing for `stallTime` has
    // stalled.
    PipeTransfer(int fd, Take take, std::function<void(End end)> ended,
                 std::chrono::milliseconds stallTime = StallTime);
    PipeTransfer(const PipeTransfer &) = delete;
    PipeTransfer &operator=(const PipeTransfer &) = delete;
    ~PipeTransfer();

    // Takes no more: the pipe is closed and the transfer ends as taken.
    void forget();

private:
    void readSome();
    void finish(End end);

    int fd;
    Take take;
    std::function<void(End)> ended;
    QByteArray kept;
    qsizetype askedAt = 0;
    QSocketNotifier readable;
    QTimer stall;
};
