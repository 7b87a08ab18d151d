// The X11 keeper answering the requests for the kept text.
#include "server.h"

#include "clipboard/keeperlink/latin1.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A MULTIPLE request names at most this many pairs of target and property; no requestor asks
// for more than a handful.
constexpr std::uint32_t MaxMultiplePairs = 64;

} // namespace

SelectionServer::SelectionServer(xcb_connection_t *connection, const Atoms &atoms, std::string text,
                                 xcb_timestamp_t since)
    : connection(connection)
    , atoms(atoms)
    , text(std::move(text))
    , since(since)
{
}

void SelectionServer::answer(const xcb_selection_request_event_t &request) const
{
    // A requestor of the old kind names no property: the target then serves as one.
    const xcb_atom_t property =
        request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool converted = false;
    if (request.target == atoms.multiple)
        converted = request.property != XCB_ATOM_NONE &&
                    convertMultiple(request.requestor, request.property);
    else
        converted = convert(request.requestor, request.target, property);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = converted ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
    xcb_flush(connection);
}

// Puts the text as `target` into the requestor's property; false for a target that is not
// offered.
bool SelectionServer::convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) const
{
    if (target == atoms.targets) {
        const std::array offered{atoms.targets,   atoms.timestamp,    atoms.multiple,
                                 atoms.utf8,      atoms.string,       atoms.text,
                                 atoms.textPlain, atoms.textPlainUtf8};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                            32, offered.size(), offered.data());
    } else if (target == atoms.timestamp) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property,
                            XCB_ATOM_INTEGER, 32, 1, &since);
    } else if (target == atoms.utf8 || target == atoms.textPlain || target == atoms.textPlainUtf8) {
        // The editor's toolkit answers text/plain in UTF-8 as well, of the type asked for.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    } else if (target == atoms.string || target == atoms.text) {
        // TEXT lets the owner choose the encoding: the editor's toolkit gives Latin-1, as
        // for STRING, of the type TEXT.
        const std::string bytes = latin1(text);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
    } else {
        return false;
    }
    return true;
}

// MULTIPLE names its conversions as pairs of target and property in the requestor's
// property; each is answered in turn, and a target that is not offered has its entry
// replaced by None, which the pairs then go back to say.
bool SelectionServer::convertMultiple(xcb_window_t requestor, xcb_atom_t property) const
{
    const auto pairs =
        reply(xcb_get_property_reply(connection,
                                     xcb_get_property(connection, 0, requestor, property,
                                                      atoms.atomPair, 0, MaxMultiplePairs * 2),
                                     nullptr));
    if (!pairs || pairs->type != atoms.atomPair || pairs->format != 32)
        return false;
    const auto *first = static_cast<const xcb_atom_t *>(xcb_get_property_value(pairs.get()));
    std::vector<xcb_atom_t> answered(first, first + (pairs->value_len & ~1U));
    for (std::size_t i = 0; i < answered.size(); i += 2) {
        if (answered[i] == atoms.multiple || answered[i + 1] == XCB_ATOM_NONE ||
            !convert(requestor, answered[i], answered[i + 1]))
            answered[i] = XCB_ATOM_NONE;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, atoms.atomPair, 32,
                        static_cast<std::uint32_t>(answered.size()), answered.data());
    return true;
}
