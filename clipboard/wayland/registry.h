// The compositor's globals that the Wayland keeper binds: the seat and the data-control manager.
#pragma once

struct wl_display;
struct Keeper;

// Binds the first seat and the data-control manager into `keeper`, as far as the compositor
// offers them; false when the connection broke.
bool bindGlobals(wl_display *display, Keeper &keeper);
