// The text a keeper keeps, as it comes: from standard input, the pipe its starter wrote it into,
// read to the end (protocol.h).
#pragma once

#include "protocol.h"

#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

// Reads the text to the end of the input and puts /dev/null in the pipe's place: its other end
// may still be held by others, and nothing more is read. Empty where the text is longer than
// MaxTextBytes (told on standard error, headed by `keeper`) or the input could not be replaced.
inline std::optional<std::string> readText(const char *keeper)
{
    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (text.size() > KeeperProtocol::MaxTextBytes) {
        std::cerr << keeper << ": the text is longer than " << KeeperProtocol::MaxTextBytes
                  << " bytes\n";
        return std::nullopt;
    }
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0)
        return std::nullopt;
    ::close(nothing);
    return text;
}
