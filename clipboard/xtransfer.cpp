// One conversion of an X selection, read a piece at a time, the rest let through unread.
#include "clipboard/xtransfer.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
// xcb_poll_for_reply: the answer to a request, where it has come, without waiting for it.
#include <xcb/xcbext.h>

namespace {

// How long a step may wait for its answer: Qt's own bound.
constexpr std::chrono::seconds GiveUpTime{5};
// How much of a property one request reads, in the request's 4-byte units: more than the text
// that fits takes, little enough to stop early in a property of megabytes.
constexpr std::uint32_t PieceUnits = 4096;

} // namespace

XTransfer::XTransfer(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t selection,
                     xcb_atom_t target, Atoms atoms, Receive receive, Ended ended,
                     std::function<void()> gaveUp)
    : connection(connection)
    , window(xcb_generate_id(connection))
    , selection(selection)
    , target(target)
    , atoms(atoms)
    , receive(std::move(receive))
    , ended(std::move(ended))
{
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, 0, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_convert_selection(connection, window, selection, target, atoms.property, XCB_CURRENT_TIME);
    giveUp.setSingleShot(true);
    giveUp.setInterval(GiveUpTime);
    QObject::connect(&giveUp, &QTimer::timeout, [this, gaveUp = std::move(gaveUp)] {
        finish();
        gaveUp();
    });
    giveUp.start();
}

XTransfer::~XTransfer()
{
    if (pending)
        xcb_discard_reply(connection, *pending);
    xcb_destroy_window(connection, window);
}

bool XTransfer::answered()
{
    if (!pending)
        return false;
    void *answer = nullptr;
    xcb_generic_error_t *error = nullptr;
    if (!xcb_poll_for_reply(connection, *pending, &answer, &error))
        return false;
    pending.reset();
    std::free(error);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
        static_cast<xcb_get_property_reply_t *>(answer), &std::free);
    giveUp.start();
    if (step == Step::Reading)
        readPiece(value.get());
    else
        passPart(value.get());
    return true;
}

void XTransfer::handle(const xcb_generic_event_t &event)
{
    if ((event.response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
        const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
        if (step != Step::Notify || notify.selection != selection || notify.target != target)
            return;
        giveUp.start();
        if (notify.property == XCB_ATOM_NONE) {
            finish();
            return;
        }
        takeProperty();
    } else if ((event.response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
        const auto &change = reinterpret_cast<const xcb_property_notify_event_t &>(event);
        if (change.atom != atoms.property || change.state != XCB_PROPERTY_NEW_VALUE)
            return;
        // Counted in any step: it may be seen before the answer that deleted the last part.
        partArrived = true;
        nextPart();
    }
}

void XTransfer::readFrom(std::uint32_t units)
{
    step = Step::Reading;
    offset = units;
    pending = xcb_get_property(connection, 1, window, atoms.property, XCB_GET_PROPERTY_TYPE_ANY,
                               offset, PieceUnits)
                  .sequence;
}

void XTransfer::pass()
{
    step = Step::Passing;
    pending =
        xcb_get_property(connection, 0, window, atoms.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0)
            .sequence;
    xcb_delete_property(connection, window, atoms.property);
}

void XTransfer::nextPart()
{
    if (step != Step::Parts || !partArrived)
        return;
    takeProperty();
}

void XTransfer::takeProperty()
{
    partArrived = false;
    if (receiving())
        readFrom(0);
    else
        pass();
}

void XTransfer::readPiece(const xcb_get_property_reply_t *value)
{
    const bool first = !incremental && offset == 0;
    if (!value || value->type == XCB_ATOM_NONE) {
        // A property the owner named but did not set reads, as Qt reads it, as no bytes.
        if (first) {
            deliver({}, true);
            finish();
        } else {
            step = Step::Parts;
            nextPart();
        }
        return;
    }
    if (first && value->type == atoms.incr) {
        // Read whole, it is deleted, which asks for the first part.
        incremental = true;
        step = Step::Parts;
        nextPart();
        return;
    }
    const int length = xcb_get_property_value_length(value);
    // The property read to its end, which deleted it.
    const bool last = value->bytes_after == 0;
    // The bytes' end: a property's last piece, or the empty part that ends the parts.
    const bool end = incremental ? offset == 0 && length == 0 : last;
    const QByteArrayView piece(static_cast<const char *>(xcb_get_property_value(value)), length);
    if (deliver(piece, end) && !end) {
        // The rest goes through unread.
        if (!last && incremental) {
            pass();
        } else if (!last) {
            xcb_delete_property(connection, window, atoms.property);
            finish();
        } else {
            step = Step::Parts;
            nextPart();
        }
        return;
    }
    if (end) {
        finish();
    } else if (last) {
        step = Step::Parts;
        nextPart();
    } else {
        readFrom(offset + std::uint32_t(length) / 4);
    }
}

void XTransfer::passPart(const xcb_get_property_reply_t *value)
{
    if (!value || value->type == XCB_ATOM_NONE || (!incremental && value->type != atoms.incr) ||
        (incremental && value->bytes_after == 0)) {
        finish();
        return;
    }
    incremental = true;
    step = Step::Parts;
    nextPart();
}

bool XTransfer::deliver(QByteArrayView piece, bool end)
{
    if (!receiving())
        return true;
    // A copy: the receiver may be let go while it takes the piece.
    const Receive current = receive;
    const bool enough = current(piece, end) || end;
    if (enough)
        received();
    return enough;
}

void XTransfer::received()
{
    receive = nullptr;
    if (ended)
        std::exchange(ended, nullptr)(true);
}

void XTransfer::finish()
{
    step = Step::Done;
    giveUp.stop();
    receive = nullptr;
    if (ended)
        std::exchange(ended, nullptr)(false);
}
