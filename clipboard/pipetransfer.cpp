// One transfer of an offered text through a pipe, read as it comes.
#include "clipboard/pipetransfer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace {

// How much one read takes: more than the bytes of the text that fits, little enough to stop early
// in a text of megabytes.
constexpr qsizetype PieceBytes = 16 * 1024;

} // namespace

PipeTransfer::PipeTransfer(int fd, Take take, std::function<void(End end)> ended,
                           std::chrono::milliseconds stallTime)
    : fd(fd)
    , take(std::move(take))
    , ended(std::move(ended))
    , readable(fd, QSocketNotifier::Read)
{
    QObject::connect(&readable, &QSocketNotifier::activated, [this] { readSome(); });
    stall.setSingleShot(true);
    stall.setInterval(stallTime);
    QObject::connect(&stall, &QTimer::timeout, [this] { finish(End::Stalled); });
    stall.start();
}

PipeTransfer::~PipeTransfer()
{
    if (fd >= 0)
        ::close(fd);
}

void PipeTransfer::forget()
{
    finish(End::Taken);
}

void PipeTransfer::readSome()
{
    const qsizetype before = kept.size();
    kept.resize(before + PieceBytes);
    ssize_t count;
    do {
        count = ::read(fd, kept.data() + before, PieceBytes);
    } while (count < 0 && errno == EINTR);
    const int error = count < 0 ? errno : 0;
    kept.resize(before + std::max(count, ssize_t(0)));
    if (count < 0) {
        if (error != EAGAIN)
            finish(End::Broken);
        return;
    }
    if (count > 0)
        stall.start();
    // The bytes go on each time they have doubled, and at the end of the text.
    if (count > 0 && kept.size() < 2 * askedAt)
        return;
    askedAt = kept.size();
    // Copies: the one who asked may forget the transfer while it takes the bytes.
    const Take current = take;
    const QByteArray bytes = kept;
    if (current(bytes, count == 0) || count == 0)
        finish(End::Taken);
}

void PipeTransfer::finish(End end)
{
    readable.setEnabled(false);
    stall.stop();
    take = nullptr;
    kept = QByteArray();
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (ended)
        std::exchange(ended, nullptr)(end);
}
