// The messages between the program and its clipboard keepers (the hand-over they serve:
// clipboard.h), shared by the program's side and the two keeper programs:
// - the keeper's standard input is a socket whose other end the program keeps open while it runs;
//   on it come the texts: UTF-8 with LF line breaks, each ended by a NUL byte and at most
//   MaxTextBytes, each replacing the one before, never on a command line, in the environment or
//   in a file. Once the input has ended, or the X11 keeper takes the clipboard over, the keeper
//   puts /dev/null in the input's place; the Wayland keeper reads on while the program runs;
// - the X11 keeper takes one argument, the window through which the program owns the clipboard,
//   in decimal; the Wayland keeper takes `beside`, tells the program's offers by OwnType, and
//   writes Watching back on its input once it has seen the selection as it stands;
// - asked with a message of AskOthers alone, the Wayland keeper answers on its input with
//   NoOtherOffer or AnotherOffer: whether another client's offer has been the selection since
//   the text sent last, once all that the compositor told before has come;
// - the X11 keeper starts the Wayland keeper (under Xwayland) without an argument: the text then
//   comes alone, ended by the end of the input; its output is a pipe, on which the Wayland keeper
//   writes one byte once it holds the clipboard.
#pragma once

#include <cstddef>

namespace KeeperProtocol {

inline constexpr char X11Keeper[] = "clipboard-keeper";
inline constexpr char WaylandKeeper[] = "clipboard-keeper-wayland";

// The type that marks the program's own offers on Wayland, so that the keeper beside it tells them
// from another program's; it offers nothing.
inline constexpr char OwnType[] = "application/x-vivuradu-own";

// The words that the Wayland keeper writes back on its input: once that it watches, then its
// answers, one to each ask, in order.
inline constexpr char Watching = '\n';
inline constexpr char NoOtherOffer = '0';
inline constexpr char AnotherOffer = '1';

// The message that asks; never a text, as it is no UTF-8.
inline constexpr char AskOthers[] = "\xff";

// Far above a message's 765 bytes (255 characters of up to three bytes) and small enough for one
// X property change, so that no incremental transfer is ever needed.
inline constexpr std::size_t MaxTextBytes = 16 * 1024;

} // namespace KeeperProtocol
