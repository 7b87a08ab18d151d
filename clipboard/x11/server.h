// The X11 keeper as the clipboard's owner: answers each request for the kept text in the formats
// the editor offered (TARGETS, TIMESTAMP, MULTIPLE, UTF-8 and Latin-1 text). Each answer goes into
// the requestor's property in one request, which the text's bound (protocol.h) lets fit: it keeps
// no state for any requestor and never waits for one, so a requestor that never reads its answer
// delays nobody.
#pragma once

#include "connection.h"

#include <string>
#include <xcb/xcb.h>

class SelectionServer {
public:
    // Serves `text` for the clipboard that the keeper has owned since `since`.
    SelectionServer(xcb_connection_t *connection, const Atoms &atoms, std::string text,
                    xcb_timestamp_t since);

    // Answers one request for the clipboard's contents; a target the keeper does not offer is
    // refused with the property None.
    void answer(const xcb_selection_request_event_t &request) const;

private:
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) const;
    bool convertMultiple(xcb_window_t requestor, xcb_atom_t property) const;

    xcb_connection_t *connection;
    const Atoms &atoms;
    const std::string text;
    const xcb_timestamp_t since;
};
