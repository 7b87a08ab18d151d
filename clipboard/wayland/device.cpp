// The Wayland keeper's data-control device: the seat's selection seen and set.
#include "device.h"

#include "data-control-client-protocol.h"
#include "keeper.h"
#include "offer.h"

namespace {

// Offers are let go as soon as their types have been seen.
void dataOffer(void *, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    watchOffer(offer);
}

// Beside the editor, the selection tells how its ownership ends: none at all once its offer has
// gone with it, another client's offer once that client copied. While the keeper serves, the
// selection is its own source announced back.
void selection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    auto *keeper = static_cast<Keeper *>(data);
    const bool editors = offer && isEditorsOffer(offer);
    if (offer)
        zwlr_data_control_offer_v1_destroy(offer);
    if (keeper->state == KeeperState::Serving)
        return;
    if (offer && !editors)
        keeper->anotherOffer = true;
    keeper->learn(editors ? KeeperEvent::EditorsOfferSelected
                  : offer ? KeeperEvent::OtherSelected
                          : KeeperEvent::NoneSelected);
}

void finished(void *data, zwlr_data_control_device_v1 *)
{
    static_cast<Keeper *>(data)->learn(KeeperEvent::DeviceFinished);
}

void primarySelection(void *, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    if (offer)
        zwlr_data_control_offer_v1_destroy(offer);
}

constexpr zwlr_data_control_device_v1_listener DeviceListener{dataOffer, selection, finished,
                                                              primarySelection};

} // namespace

void watchSelection(Keeper &keeper)
{
    keeper.device = zwlr_data_control_manager_v1_get_data_device(keeper.manager, keeper.seat);
    zwlr_data_control_device_v1_add_listener(keeper.device, &DeviceListener, &keeper);
}
