// How the program hands its copied message to a clipboard keeper as it ends, written down once
// for the launcher (clipboardkeeper.cpp) and the two keepers (main.cpp for X11, wayland.cpp):
// - the launcher finds a keeper by name in the program's libexec folder, and nowhere else, and
//   starts it detached (detached.h): a session of its own, standard output and error on
//   /dev/null, no other descriptor of the program; it waits for nothing;
// - a program on X11 starts the X11 keeper, a program on Wayland the Wayland keeper; under
//   Xwayland the X11 keeper starts the Wayland keeper from its own folder once the program's
//   window has gone, the same way but with a pipe as its output, and keeps the text itself only
//   if the Wayland keeper does not write one byte there to say that it holds the clipboard;
// - the text comes on the keeper's standard input, UTF-8 with LF line breaks, up to the end of
//   the input and at most MaxTextBytes: never on a command line, in the environment or in a file;
//   once it is read, the keeper puts /dev/null in the input's place (textinput.h);
// - the X11 keeper takes one argument, the window through which the program owns the clipboard,
//   in decimal; the Wayland keeper takes none;
// - a keeper offers the text in the formats the program offered while it ran, and ends as soon
//   as another program sets the clipboard or the display goes away.
#pragma once

#include <cstddef>

namespace KeeperProtocol {

inline constexpr char X11Keeper[] = "clipboard-keeper";
inline constexpr char WaylandKeeper[] = "clipboard-keeper-wayland";

// Far above a message's 765 bytes (255 characters of up to three bytes) and small enough for one
// X property change, so that no incremental transfer is ever needed.
inline constexpr std::size_t MaxTextBytes = 16 * 1024;

} // namespace KeeperProtocol
