// Starts a clipboard keeper detached from whoever starts it, as protocol.h says: in a session of
// its own, with the signal settings of a fresh process, the text on its standard input through a
// pipe, and no other descriptor of its starter, so that a pipe on the starter's output or a
// terminal closes when the starter ends. Shared by the program and the X11 keeper, which starts
// the Wayland keeper under Xwayland; neither waits for the keeper it starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Starts `program` with `arguments` and `text` on its standard input; its output goes to
// `output` when that is a descriptor, else to /dev/null, and its errors to /dev/null. Returns
// whether it started.
bool startKeeper(const std::string &program, const std::vector<std::string> &arguments,
                 std::string_view text, int output = -1);
