// The editor's messages on a keeper's standard input (protocol.h), as they come: its texts, each
// ending with a NUL byte and replacing the one before (the last may end with the input instead),
// and its asks, which only the Wayland keeper is sent. Both keepers read their input through it.
// Once the input has ended, /dev/null stands in its place and nothing more is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

class EditorInput {
public:
    enum class Message { Text, Ask };

    // Reads what the input holds now, waiting for nothing; false where a text was longer than
    // MaxTextBytes.
    bool read();

    // Reads to the end of the input, waiting for it; false as read() is.
    bool readToEnd();

    // The descriptor to wait on for more, -1 once the input has ended.
    int descriptor() const;

    // The last whole text; none before the first.
    const std::optional<std::string> &text() const { return latest; }

    // What came since the last call, in order; texts in a row are one, as only the last counts.
    std::vector<Message> takeMessages();

    // Stops reading: what came so far stands.
    void end();

private:
    bool open = true;
    std::string pending;
    std::optional<std::string> latest;
    std::vector<Message> messages;
};
