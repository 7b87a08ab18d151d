// How the program hands its copied message to a clipboard keeper, written down once for the
// launcher (clipboardkeeper.cpp) and the two keepers (x11keeper.cpp for X11, wayland.cpp):
// - the launcher finds a keeper by name in the program's libexec folder, and nowhere else, and
//   starts it detached (detached.h): a session of its own, standard output and error on
//   /dev/null, no other descriptor of the program; it waits for nothing;
// - a program on X11 starts the X11 keeper, a program on Wayland the Wayland keeper, as it first
//   copies, and again as it copies after another program's copy ended the keeper; the keeper
//   waits beside the program until the program's ownership of the clipboard ends, and takes the
//   clipboard over unless another program (a clipboard manager among them) took it;
// - the texts come on the keeper's standard input, a socket whose other end the program keeps
//   open while it runs: UTF-8 with LF line breaks, each ended by a NUL byte and at most
//   MaxTextBytes, each replacing the one before; the program sends each before the clipboard
//   changes hands, so that the text kept is the one copied last. Never on a command line, in
//   the environment or in a file; once the input has ended, or the X11 keeper takes the
//   clipboard over, the keeper puts /dev/null in the input's place (textinput.h); the Wayland
//   keeper reads on while the program runs, as the program's offer may go and come back;
// - the X11 keeper takes one argument, the window through which the program owns the clipboard,
//   in decimal; the Wayland keeper takes `beside`, and tells the program's offers by OwnType:
//   once it has seen the selection as it stands, it writes one byte back on its input, and the
//   program, which waits for that (a moment, bounded), makes its first offer only then;
// - under Xwayland the X11 keeper starts the Wayland keeper from its own folder once the
//   program's ownership has ended, without an argument: the text then comes alone, ended by the
//   end of the input, and the Wayland keeper takes the clipboard at once; its output is a pipe,
//   and the X11 keeper keeps the text itself only if the Wayland keeper does not write one byte
//   there to say that it holds the clipboard;
// - a keeper offers the text in the formats the program offered while it ran, and ends as soon
//   as another program sets the clipboard or the display goes away.
#pragma once

#include <cstddef>

namespace KeeperProtocol {

inline constexpr char X11Keeper[] = "clipboard-keeper";
inline constexpr char WaylandKeeper[] = "clipboard-keeper-wayland";

// The type that marks the program's own offers on Wayland, so that the keeper beside it tells them
// from another program's; it offers nothing.
inline constexpr char OwnType[] = "application/x-vivuradu-own";

// Far above a message's 765 bytes (255 characters of up to three bytes) and small enough for one
// X property change, so that no incremental transfer is ever needed.
inline constexpr std::size_t MaxTextBytes = 16 * 1024;

} // namespace KeeperProtocol
