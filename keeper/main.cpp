// clipboard-keeper WINDOW: keeps the editor's copied text on the X clipboard once the editor's
// ownership of it has ended, however the editor ended (its own end, a signal, a crash, kill -9),
// where nothing else keeps it. The editor starts it as it first copies, as protocol.h says, with
// the window through which it owns the clipboard as argument, and sends it each text it copies
// after. The keeper waits beside the editor, asleep in `poll` on its input and its display
// connection, without owning the clipboard; the server tells it (XFixes) when the editor's window
// or connection goes and when another program sets the clipboard. In the first case it takes the
// CLIPBOARD selection at once with a window of its own and serves the text last sent in the
// formats the editor offered, until another program takes the clipboard or the display goes
// away; in the second it ends at once. A clipboard manager gets the text all the same: the
// editor's toolkit hands it over on an orderly end, before the editor's ownership ends, and once
// the keeper holds the clipboard it asks the owner of CLIPBOARD_MANAGER to save it (the ICCCM's
// SAVE_TARGETS), as the toolkit does; a manager that does takes the clipboard over, and the
// keeper ends. Some owners of CLIPBOARD_MANAGER (the X window manager of some Wayland
// compositors) keep nothing: the keeper keeps the text meanwhile, and on. Each answer goes into
// the requestor's property in one request, which the text's bound (protocol.h) lets fit: the
// keeper keeps no state for any requestor and never waits for one, so a requestor that never
// reads its answer delays nobody.
//
// Under Xwayland (the editor's environment names a Wayland display) the compositor's bridge
// passes the Wayland clipboard on to X programs, but the X clipboard on to Wayland programs only
// while its owner lives, and some compositors only from the active window. There the keeper,
// once the editor's ownership has ended, starts the Wayland keeper at once, which keeps the text
// for both; the keeper keeps it on the X side only where the Wayland keeper cannot. One step at a
// time: the compositor's bridge never sees both keepers take the clipboard at once, in which case
// each could take it from the other and leave it to nobody.
#include "detached.h"
#include "latin1.h"
#include "protocol.h"
#include "textinput.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

// How long the keeper waits for the Wayland keeper to tell whether it holds the clipboard.
constexpr std::chrono::seconds WaylandKeeperWait{10};

// A MULTIPLE request names at most this many pairs of target and property; no requestor asks
// for more than a handful.
constexpr std::uint32_t MaxMultiplePairs = 64;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T *pointer)
{
    return {pointer, &std::free};
}

struct Atoms {
    xcb_atom_t clipboard, manager, saveTargets, saved, targets, timestamp, multiple, atomPair, utf8,
        string, text, textPlain, textPlainUtf8;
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

class Keeper {
public:
    Keeper(xcb_connection_t *connection, const Atoms &atoms, std::string text,
           xcb_timestamp_t since)
        : connection(connection)
        , atoms(atoms)
        , text(std::move(text))
        , since(since)
    {
    }

    // Answers one request for the clipboard's contents; a target the keeper does not offer is
    // refused with the property None.
    void answer(const xcb_selection_request_event_t &request) const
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

private:
    // Puts the text as `target` into the requestor's property; false for a target that is not
    // offered.
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) const
    {
        if (target == atoms.targets) {
            const std::array offered{atoms.targets,   atoms.timestamp,    atoms.multiple,
                                     atoms.utf8,      atoms.string,       atoms.text,
                                     atoms.textPlain, atoms.textPlainUtf8};
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property,
                                XCB_ATOM_ATOM, 32, offered.size(), offered.data());
        } else if (target == atoms.timestamp) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &since);
        } else if (target == atoms.utf8 || target == atoms.textPlain ||
                   target == atoms.textPlainUtf8) {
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
    bool convertMultiple(xcb_window_t requestor, xcb_atom_t property) const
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
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, atoms.atomPair,
                            32, static_cast<std::uint32_t>(answered.size()), answered.data());
        return true;
    }

    xcb_connection_t *connection;
    const Atoms &atoms;
    const std::string text;
    const xcb_timestamp_t since;
};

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

// What the keeper learns of the clipboard as it waits beside the editor.
enum class Clipboard {
    // The editor's ownership ended, and no other program took the clipboard.
    Left,
    // Another program took it, a clipboard manager among them, or the display went away.
    Taken,
};

// The XFixes extension tells each change of the clipboard's owner, and the end of an owner's
// window or connection, whatever way it ended: asked to tell them, the keeper sleeps in `poll`
// until one comes. Null where the server has no XFixes.
const xcb_query_extension_reply_t *watchClipboard(xcb_connection_t *connection,
                                                  xcb_atom_t clipboard)
{
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    // The extension answers a client only once it has named the version it speaks.
    reply(xcb_xfixes_query_version_reply(
        connection,
        xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_xfixes_select_selection_input(connection, root, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    return xfixes;
}

// Waits until the clipboard's owner `owner` lets go of it, reading the texts that replace the one
// kept as they come. An owner that sets the clipboard again keeps it.
Clipboard waitForOwnerToGo(xcb_connection_t *connection, std::uint8_t xfixesEvent,
                           xcb_window_t owner, TextInput &input)
{
    for (;;) {
        while (const auto event = reply(xcb_poll_for_event(connection))) {
            if (event->response_type != xfixesEvent)
                continue;
            const auto *change =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event.get());
            if (change->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER)
                return Clipboard::Left;
            if (change->owner == XCB_WINDOW_NONE)
                return Clipboard::Left;
            if (change->owner != owner)
                return Clipboard::Taken;
        }
        if (xcb_connection_has_error(connection) || !input.read())
            return Clipboard::Taken;
        std::array<pollfd, 2> ready{
            {{xcb_get_file_descriptor(connection), POLLIN, 0}, {input.descriptor(), POLLIN, 0}}};
        if (::poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR)
            return Clipboard::Taken;
    }
}

// Asks the clipboard manager, where one runs, to save the clipboard that `window` now owns, as the
// ICCCM says: it fetches the text from the keeper and takes the clipboard over. Its answer tells
// the keeper nothing it needs: a manager that keeps nothing never takes the clipboard.
void askManagerToSave(xcb_connection_t *connection, const Atoms &atoms, xcb_window_t window,
                      xcb_timestamp_t since)
{
    if (selectionOwner(connection, atoms.manager) == XCB_WINDOW_NONE)
        return;
    // No list of targets in the property: the manager saves every target offered.
    xcb_delete_property(connection, window, atoms.saved);
    xcb_convert_selection(connection, window, atoms.manager, atoms.saveTargets, atoms.saved, since);
    xcb_flush(connection);
}

// Starts the Wayland keeper with the text and waits for it to tell that it holds the Wayland
// clipboard; false where it cannot (the compositor offers no data-control) or does not answer.
bool waylandKeeperHolds(std::string_view text)
{
    std::error_code error;
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", error);
    int report[2];
    if (error || ::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const bool started =
        startKeeper(here.parent_path() / KeeperProtocol::WaylandKeeper, {}, text, report[1]);
    ::close(report[1]);
    pollfd answer{report[0], POLLIN, 0};
    char held = 0;
    const std::chrono::milliseconds bound = WaylandKeeperWait;
    const bool holds = started && ::poll(&answer, 1, static_cast<int>(bound.count())) > 0 &&
                       ::read(report[0], &held, 1) == 1;
    ::close(report[0]);
    return holds;
}

} // namespace

int main(int argc, char **argv)
{
    // Lets a file system that the editor was started in be unmounted while the keeper runs.
    if (chdir("/") != 0 || argc != 2)
        return EXIT_FAILURE;
    const auto program = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 10));

    TextInput input;
    if (!input.read())
        return EXIT_FAILURE;

    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connected(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t *connection = connected.get();
    if (xcb_connection_has_error(connection))
        return EXIT_FAILURE;

    const Atoms atoms{intern(connection, "CLIPBOARD"),
                      intern(connection, "CLIPBOARD_MANAGER"),
                      intern(connection, "SAVE_TARGETS"),
                      intern(connection, "VIVURADU_SAVED"),
                      intern(connection, "TARGETS"),
                      intern(connection, "TIMESTAMP"),
                      intern(connection, "MULTIPLE"),
                      intern(connection, "ATOM_PAIR"),
                      intern(connection, "UTF8_STRING"),
                      XCB_ATOM_STRING,
                      intern(connection, "TEXT"),
                      intern(connection, "text/plain"),
                      intern(connection, "text/plain;charset=utf-8")};
    const xcb_query_extension_reply_t *xfixes = watchClipboard(connection, atoms.clipboard);
    if (!xfixes)
        return EXIT_FAILURE;
    const auto xfixesEvent =
        static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    // The window is made before the wait, so that the take-over costs one round trip.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    // Asked after the watch began: a change since then is told by an event.
    const xcb_window_t owner = selectionOwner(connection, atoms.clipboard);
    if (owner != program && owner != XCB_WINDOW_NONE)
        return EXIT_SUCCESS;
    if (owner == program &&
        waitForOwnerToGo(connection, xfixesEvent, program, input) == Clipboard::Taken)
        return EXIT_SUCCESS;
    // The editor has gone: whatever it sent is there to read, and nothing more comes.
    if (!input.read())
        return EXIT_FAILURE;
    input.end();
    if (!input.text())
        return EXIT_FAILURE;
    std::optional<std::string> text = input.text();

    const xcb_timestamp_t since = serverTime(connection, window);
    // Any owner now set the clipboard after the editor's ended, a clipboard manager among them.
    if (selectionOwner(connection, atoms.clipboard) != XCB_WINDOW_NONE)
        return EXIT_SUCCESS;
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && waylandKeeperHolds(*text))
        return EXIT_SUCCESS;
    // Should another program have set the clipboard meanwhile, the server keeps its newer choice.
    xcb_set_selection_owner(connection, window, atoms.clipboard, since);
    if (selectionOwner(connection, atoms.clipboard) != window)
        return EXIT_FAILURE;
    askManagerToSave(connection, atoms, window, since);

    const Keeper keeper(connection, atoms, std::move(*text), since);
    // Ends on losing the clipboard, a clipboard manager that saved it taking it over among the
    // ways, and when the connection breaks because the display went away.
    while (const auto event = reply(xcb_wait_for_event(connection))) {
        switch (event->response_type & 0x7F) {
        case XCB_SELECTION_CLEAR:
            return EXIT_SUCCESS;
        case XCB_SELECTION_REQUEST:
            keeper.answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event.get()));
            break;
        default:
            break;
        }
    }
    return EXIT_SUCCESS;
}
