// clipboard-keeper WINDOW: keeps the editor's copied text on the X clipboard after the editor
// has ended, on desktops that run no clipboard manager. The editor starts it on its way out with
// the text, UTF-8 with LF line breaks, on standard input and the window through which it owns the
// clipboard as argument. The keeper takes the CLIPBOARD selection with a window of its own,
// unless another program has set the clipboard since, serves the text until another program
// takes the clipboard or the display goes away, and then ends. Where a clipboard manager runs
// (an owner of CLIPBOARD_MANAGER exists), the editor's toolkit hands the text over to it, and
// the keeper ends at once.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Far above a message's 765 bytes and small enough for one property change, so that no
// incremental transfer is ever needed.
constexpr std::size_t MaxTextBytes = 16 * 1024;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T *pointer)
{
    return {pointer, &std::free};
}

struct Atoms {
    xcb_atom_t clipboard, manager, targets, timestamp, utf8, string, textPlainUtf8;
};

xcb_atom_t intern(xcb_connection_t *connection, std::string_view name)
{
    const auto answer = reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    const auto answer = reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    return answer ? answer->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// STRING is ISO 8859-1: every character beyond it becomes '?', as it would in any other
// program that offers STRING.
std::string latin1(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((byte & 0x03) << 6) |
                                     (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else if (byte >= 0xC0) {
            // The lead byte of a character beyond Latin-1; its continuation bytes are skipped.
            out += '?';
        }
    }
    return out;
}

// Answers one request for the clipboard's contents; a target the keeper does not offer is
// refused with the property None.
void answer(xcb_connection_t *connection, const Atoms &atoms, const std::string &text,
            xcb_timestamp_t since, const xcb_selection_request_event_t &request)
{
    // A requestor of the old kind names no property: the target then serves as one.
    const xcb_atom_t property =
        request.property == XCB_ATOM_NONE ? request.target : request.property;
    xcb_atom_t answered = property;
    if (request.target == atoms.targets) {
        const std::array offered{atoms.targets, atoms.timestamp, atoms.utf8, atoms.string,
                                 atoms.textPlainUtf8};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            XCB_ATOM_ATOM, 32, offered.size(), offered.data());
    } else if (request.target == atoms.timestamp) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            XCB_ATOM_INTEGER, 32, 1, &since);
    } else if (request.target == atoms.utf8 || request.target == atoms.textPlainUtf8) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            request.target, 8, static_cast<std::uint32_t>(text.size()),
                            text.data());
    } else if (request.target == atoms.string) {
        const std::string bytes = latin1(text);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(bytes.size()),
                            bytes.data());
    } else {
        answered = XCB_ATOM_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
    xcb_flush(connection);
}

// The server's time now, as the clipboard's owner must name it: the time stamp of a change of
// a property of the window.
xcb_timestamp_t serverTime(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(connection);
    while (const auto event = reply(xcb_wait_for_event(connection))) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<const xcb_property_notify_event_t *>(event.get())->time;
    }
    return XCB_CURRENT_TIME;
}

} // namespace

int main(int argc, char **argv)
{
    // Lets a file system that the editor was started in be unmounted while the keeper runs.
    if (chdir("/") != 0 || argc != 2)
        return EXIT_FAILURE;
    const auto program = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 10));

    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (text.size() > MaxTextBytes) {
        std::cerr << "clipboard-keeper: the text is longer than " << MaxTextBytes << " bytes\n";
        return EXIT_FAILURE;
    }

    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connected(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t *connection = connected.get();
    if (xcb_connection_has_error(connection))
        return EXIT_FAILURE;

    const Atoms atoms{intern(connection, "CLIPBOARD"),
                      intern(connection, "CLIPBOARD_MANAGER"),
                      intern(connection, "TARGETS"),
                      intern(connection, "TIMESTAMP"),
                      intern(connection, "UTF8_STRING"),
                      XCB_ATOM_STRING,
                      intern(connection, "text/plain;charset=utf-8")};
    if (selectionOwner(connection, atoms.manager) != XCB_WINDOW_NONE)
        return EXIT_SUCCESS;

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const xcb_timestamp_t since = serverTime(connection, window);
    // The editor's window is gone once it has ended; any other owner set the clipboard later.
    const xcb_window_t owner = selectionOwner(connection, atoms.clipboard);
    if (owner != program && owner != XCB_WINDOW_NONE)
        return EXIT_SUCCESS;
    xcb_set_selection_owner(connection, window, atoms.clipboard, since);
    if (selectionOwner(connection, atoms.clipboard) != window)
        return EXIT_FAILURE;

    // Ends on losing the clipboard, and when the connection breaks because the display went away.
    while (const auto event = reply(xcb_wait_for_event(connection))) {
        switch (event->response_type & 0x7F) {
        case XCB_SELECTION_CLEAR:
            return EXIT_SUCCESS;
        case XCB_SELECTION_REQUEST:
            answer(connection, atoms, text, since,
                   *reinterpret_cast<const xcb_selection_request_event_t *>(event.get()));
            break;
        default:
            break;
        }
    }
    return EXIT_SUCCESS;
}
