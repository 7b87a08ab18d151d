// The X11 keeper's hand-on under Xwayland: the compositor's bridge passes the X clipboard on to
// Wayland programs only while its owner lives, and some compositors only from the active window,
// so the text goes to the Wayland keeper, which keeps it for both (protocol.h).
#pragma once

#include <string_view>

// Starts the Wayland keeper from the keeper's own folder with the text and waits for it to tell
// that it holds the Wayland clipboard; false where it cannot (the compositor offers no
// data-control) or does not answer.
bool waylandKeeperHolds(std::string_view text);
