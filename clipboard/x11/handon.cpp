// The X11 keeper handing its text on to the Wayland keeper under Xwayland.
#include "handon.h"

#include "clipboard/keeperlink/detached.h"
#include "clipboard/keeperlink/protocol.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace {

// How long the keeper waits for the Wayland keeper to tell whether it holds the clipboard.
constexpr std::chrono::seconds WaylandKeeperWait{10};

} // namespace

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
