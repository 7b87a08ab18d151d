// Binding the compositor's seat and data-control manager.
#include "registry.h"

#include "data-control-client-protocol.h"
#include "keeper.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <wayland-client.h>

namespace {

// Fills the Keeper in one round trip: bindGlobals attaches the listener with the Keeper as its
// user data, and the compositor's announcements reach global() while that round trip runs. A
// global that is not offered leaves its pointer null, which main checks afterwards.
void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
            std::uint32_t)
{
    auto *keeper = static_cast<Keeper *>(data);
    // The first seat is the one whose keyboard the editor had; a desktop has one.
    if (!keeper->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        keeper->seat =
            static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!keeper->manager &&
               std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        keeper->manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

// Needed although it does nothing: libwayland aborts on an event whose listener entry is null.
void globalRemove(void *, wl_registry *, std::uint32_t) {}

constexpr wl_registry_listener RegistryListener{global, globalRemove};

} // namespace

bool bindGlobals(wl_display *display, Keeper &keeper)
{
    // Destroyed on return, so globals that appear later go unnoticed; the objects bound through it
    // live on.
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display), &wl_registry_destroy);
    wl_registry_add_listener(registry.get(), &RegistryListener, &keeper);
    return wl_display_roundtrip(display) >= 0;
}
