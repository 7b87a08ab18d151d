// Starts a clipboard keeper detached from whoever starts it, as protocol.h says: in a session of
// its own, with the signal settings of a fresh process, the text on its standard input, and no
// other descriptor of its starter, so that a pipe on the starter's output or a terminal closes
// when the starter ends. Shared by the program and the X11 keeper, which starts the Wayland
// keeper under Xwayland; neither waits for the keeper it starts.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Starts `program` with `arguments` and `text` on its standard input, which then ends; its output
// goes to `output` when that is a descriptor, else to /dev/null, and its errors to /dev/null.
// Returns whether it started.
bool startKeeper(const std::string &program, const std::vector<std::string> &arguments,
                 std::string_view text, int output = -1);

// A keeper that waits beside its starter: the starter's end of its input, and its process.
struct KeeperBeside {
    int input = -1;
    pid_t process = -1;

    // Closes the input and reaps the keeper if it has ended.
    void stop();
};

// Starts `program` with `arguments` to wait beside its starter, `text` its first text on its
// standard input, which stays open for the texts that replace it (sendText) until the starter
// closes it or ends. An input of -1 where the keeper did not start.
KeeperBeside startKeeperBeside(const std::string &program,
                               const std::vector<std::string> &arguments, std::string_view text);

// Sends `text` to the keeper at the other end of `channel` as protocol.h says; false where it has
// ended.
bool sendText(int channel, std::string_view text);
