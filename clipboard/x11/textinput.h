// The text a keeper keeps, as it comes on standard input from its starter (protocol.h).
#pragma once

#include "protocol.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

// The texts of a starter that a keeper waits beside, as they come (protocol.h): each ends with a
// NUL byte, and replaces the one before; the last may end with the input instead.
class TextInput {
public:
    // Reads what the input holds now, waiting for nothing; once it has ended, /dev/null stands in
    // its place and nothing more is read. False where a text was longer than MaxTextBytes.
    bool read()
    {
        while (open) {
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0)
                return true;
            char bytes[4096];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (count <= 0) {
                end();
                break;
            }
            for (const char byte : std::string_view(bytes, static_cast<std::size_t>(count))) {
                if (byte == '\0')
                    latest = std::exchange(pending, {});
                else
                    pending.push_back(byte);
            }
            if (pending.size() > KeeperProtocol::MaxTextBytes)
                return false;
        }
        return true;
    }

    // Reads to the end of the input, waiting for it; false as read() is.
    bool readToEnd()
    {
        while (open) {
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if ((::poll(&ready, 1, -1) < 0 && errno != EINTR) || !read())
                return false;
        }
        return true;
    }

    // Stops reading: what came so far stands.
    void end()
    {
        if (!open)
            return;
        open = false;
        if (!pending.empty())
            latest = std::exchange(pending, {});
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nothing >= 0) {
            ::dup2(nothing, STDIN_FILENO);
            ::close(nothing);
        }
    }

    // The descriptor to wait on for more, -1 once the input has ended.
    int descriptor() const { return open ? STDIN_FILENO : -1; }

    // The last whole text; none before the first.
    const std::optional<std::string> &text() const { return latest; }

private:
    bool open = true;
    std::string pending;
    std::optional<std::string> latest;
};
