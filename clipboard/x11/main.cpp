// clipboard-keeper WINDOW: keeps the editor's copied text on the X clipboard once the editor's
// ownership of it has ended, however the editor ended (its own end, a signal, a crash, kill -9),
// where nothing else keeps it (protocol.h tells how the editor starts it and sends it texts).
// This file starts the keeper: it reads the first text, connects and starts the watch; the
// keeper's states are in keeper.h.
#include "clipboard/keeperlink/editorinput.h"
#include "connection.h"
#include "keeper.h"
#include "watch.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>
#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    // Lets a file system that the editor was started in be unmounted while the keeper runs.
    if (chdir("/") != 0 || argc != 2)
        return EXIT_FAILURE;
    const auto program = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 10));

    EditorInput input;
    if (!input.read())
        return EXIT_FAILURE;

    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connected(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t *connection = connected.get();
    if (xcb_connection_has_error(connection))
        return EXIT_FAILURE;
    const Atoms atoms = internAtoms(connection);
    const std::optional<std::uint8_t> watchEvent = watchClipboard(connection, atoms.clipboard);
    if (!watchEvent)
        return EXIT_FAILURE;

    Keeper keeper(connection, atoms, *watchEvent, program, input);
    return keeper.run() ? EXIT_SUCCESS : EXIT_FAILURE;
}
