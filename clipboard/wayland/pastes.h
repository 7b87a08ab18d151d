// The pastes that the Wayland keeper serves: each on its own, written into the paster's
// descriptor only as far as it has room, so that a paster that never reads delays neither the
// others nor the keeper's end. Every paste under way holds only its descriptor and how far it got
// into the one shared text; a bounded number of them are kept, and one that makes no progress
// for a while is given up.
#pragma once

#include <chrono>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

class Pastes {
public:
    Pastes() = default;
    Pastes(const Pastes &) = delete;
    Pastes &operator=(const Pastes &) = delete;
    ~Pastes();

    // Starts a paste of `text` into `fd`, which it then owns.
    void start(int fd, std::shared_ptr<const std::string> text);

    // One wait for room per paste under way, for the keeper's poll, in the order serve() takes.
    void addWaits(std::vector<pollfd> &waits) const;

    // How long the poll may wait before a paste is due to be given up, in milliseconds; -1 for
    // as long as it takes.
    int timeout() const;

    // Gives the pastes whose descriptors have room the next part of their text, and gives up
    // those that had none for too long; `ready` holds their poll results in the order of
    // addWaits().
    void serve(const pollfd *ready);

private:
    using Clock = std::chrono::steady_clock;

    // A paste under way: the paster's descriptor and the part of the text that has not gone in
    // yet, which a text served later leaves in place.
    struct Paste {
        int fd;
        std::shared_ptr<const std::string> text;
        std::size_t written;
        Clock::time_point deadline;
    };

    static bool progress(Paste &paste);

    std::vector<Paste> pastes;
};
