// The X11 keeper's connection to the display: the atoms it speaks in, and the few questions it
// asks the server (who owns a selection, what time it is now).
#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

// A reply from the server, freed as libxcb wants.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T *pointer)
{
    return {pointer, &std::free};
}

struct Atoms {
    xcb_atom_t clipboard, manager, saveTargets, saved, targets, timestamp, multiple, atomPair, utf8,
        string, text, textPlain, textPlainUtf8;
};

// Interns every atom the keeper uses, in one round trip each.
Atoms internAtoms(xcb_connection_t *connection);

xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection);

// The server's time now, as the clipboard's owner must name it: the time stamp of a change of a
// property of `window`, which must select property changes. Events that come meanwhile are
// dropped.
xcb_timestamp_t serverTime(xcb_connection_t *connection, xcb_window_t window);
