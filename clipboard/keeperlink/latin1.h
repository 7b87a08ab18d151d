// The text as the X target STRING carries it: ISO 8859-1, every character beyond it as '?', as
// any other program that offers STRING gives it. Shared by the clipboard keepers.
#pragma once

#include <string>
#include <string_view>

inline std::string latin1(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((byte & 0x03) << 6) |
                                     (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else if (byte >= 0xC0) {
            // The lead byte of a character beyond Latin-1; its continuation bytes are skipped.
            out += '?';
        }
    }
    return out;
}
