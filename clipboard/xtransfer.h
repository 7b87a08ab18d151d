// One conversion of an X selection into one target, on a window of its own, for the X11 reader
// (xselectionreader.h), which serves its reads with them over its own display connection and
// hands each its answers and events.
//
// The owner is asked to convert the selection, and its answer is read as it comes: a piece of the
// property at a time, or in parts (the ICCCM's INCR), each part deleted to ask for the next. Each
// piece read goes to the receiver until it needs no more; the rest of the transfer is then let
// through unread (each part deleted as it comes, its length alone asked) to its end, as the owner
// expects. A step that gets no answer within five seconds, as Qt allows, ends the conversion as a
// refusal does.
#pragma once

#include <QByteArrayView>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

class XTransfer {
public:
    // Is handed each piece of the bytes as it is read, `end` with the last (which may be
    // empty): returns true once it needs no more; it is not called again then.
    using Receive = std::function<bool(QByteArrayView piece, bool end)>;
    // Is told once how the conversion ended for the receiver: `received` once it needed no more
    // or had the last piece, and not where the owner refused or a step got no answer in time.
    using Ended = std::function<void(bool received)>;

    // The atoms a transfer needs besides its selection and target.
    struct Atoms {
        // The property on its window that the owner is asked to put the bytes in.
        xcb_atom_t property;
        xcb_atom_t incr;
    };

    // Asks the owner of `selection` to convert it into `target`. `gaveUp` is told, from the event
    // loop, after a step got no answer in time, so that the requests it led to are sent.
    XTransfer(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t selection,
              xcb_atom_t target, Atoms atoms, Receive receive, Ended ended,
              std::function<void()> gaveUp);
    XTransfer(const XTransfer &) = delete;
    XTransfer &operator=(const XTransfer &) = delete;
    ~XTransfer();

    // Whether the transfer has ended, its window no more of use.
    bool done() const { return step == Step::Done; }

    // Whether the event's window is the transfer's.
    bool owns(xcb_window_t eventWindow) const { return eventWindow == window; }

    // Takes the answer to its pending request, where it has come; true when it had.
    bool answered();

    // Takes an event of its window.
    void handle(const xcb_generic_event_t &event);

private:
    enum class Step {
        // The owner has been asked; its SelectionNotify has not come.
        Notify,
        // A piece of the property is being read.
        Reading,
        // The next part of an INCR transfer is awaited.
        Parts,
        // A part is being deleted unread.
        Passing,
        Done
    };

    bool receiving() const { return bool(receive); }

    // Reads a piece of the property from `units` (4-byte units) on; the piece that reaches the
    // end deletes the property, which asks an owner of parts for the next one.
    void readFrom(std::uint32_t units);

    // Asks how long the property is and deletes it unread.
    void pass();

    // Takes the next part, once it has come.
    void nextPart();

    // Takes the property that has just come, as a first answer or as a part: read while the
    // receiver still wants bytes, deleted unread once it does not.
    void takeProperty();

    void readPiece(const xcb_get_property_reply_t *value);
    void passPart(const xcb_get_property_reply_t *value);

    // Hands `piece` to the receiver; true once it needs no more (then it is let go).
    bool deliver(QByteArrayView piece, bool end);

    // The receiver needs no more: it is told, and let go.
    void received();

    // The transfer ends; a receiver not yet let go is told that the conversion failed.
    void finish();

    xcb_connection_t *connection;
    const xcb_window_t window;
    const xcb_atom_t selection, target;
    const Atoms atoms;
    Receive receive;
    Ended ended;
    Step step = Step::Notify;
    // The sequence number of the request whose answer is awaited.
    std::optional<unsigned int> pending;
    bool incremental = false;
    // A new part was announced (it may come before the answer that deleted the last).
    bool partArrived = false;
    // Where the piece being read begins, in 4-byte units.
    std::uint32_t offset = 0;
    QTimer giveUp;
};
