// Releasing the compositor's objects that the Wayland keeper's protocol objects share.
#include "keeper.h"

#include "data-control-client-protocol.h"

#include <wayland-client.h>

Keeper::~Keeper()
{
    if (source)
        zwlr_data_control_source_v1_destroy(source);
    if (device)
        zwlr_data_control_device_v1_destroy(device);
    if (manager)
        zwlr_data_control_manager_v1_destroy(manager);
    if (seat)
        wl_seat_destroy(seat);
}
