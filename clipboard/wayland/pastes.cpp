// Serving the pastes of the kept text, each only as far as its paster has room.
#include "pastes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How long a paste may go without room in its descriptor before the keeper gives it up: a paster
// that neither reads nor closes holds one of the places below no longer than this.
constexpr std::chrono::seconds PasteTimeout{5};

// The most pastes under way at once; a new one beyond them takes the place of the one that has
// waited longest. A message fits into a pipe at once, so only pasters that do not read wait.
constexpr std::size_t MaxPastes = 32;

} // namespace

Pastes::~Pastes()
{
    for (const Paste &paste : pastes)
        ::close(paste.fd);
}

// Writes as much of the paste as the descriptor takes now; false once the paste is over: all
// of it written, or the paster gone.
bool Pastes::progress(Paste &paste)
{
    while (paste.written < paste.text->size()) {
        const ssize_t written = ::write(paste.fd, paste.text->data() + paste.written,
                                        paste.text->size() - paste.written);
        if (written > 0) {
            paste.written += static_cast<std::size_t>(written);
            paste.deadline = Clock::now() + PasteTimeout;
        } else if (written < 0 && errno == EAGAIN) {
            return true;
        } else if (written >= 0 || errno != EINTR) {
            return false;
        }
    }
    return false;
}

void Pastes::start(int fd, std::shared_ptr<const std::string> text)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    Paste paste{fd, std::move(text), 0, Clock::now() + PasteTimeout};
    if (!progress(paste)) {
        ::close(fd);
        return;
    }
    if (pastes.size() == MaxPastes) {
        ::close(pastes.front().fd);
        pastes.erase(pastes.begin());
    }
    pastes.push_back(paste);
}

void Pastes::addWaits(std::vector<pollfd> &waits) const
{
    for (const Paste &paste : pastes)
        waits.push_back({paste.fd, POLLOUT, 0});
}

int Pastes::timeout() const
{
    if (pastes.empty())
        return -1;
    Clock::time_point next = Clock::time_point::max();
    for (const Paste &paste : pastes)
        next = std::min(next, paste.deadline);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

void Pastes::serve(const pollfd *ready)
{
    const Clock::time_point now = Clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pastes.size(); ++i) {
        Paste &paste = pastes[i];
        const bool goesOn = ready[i].revents == 0 ? now < paste.deadline : progress(paste);
        if (goesOn)
            pastes[kept++] = paste;
        else
            ::close(paste.fd);
    }
    pastes.resize(kept);
}
