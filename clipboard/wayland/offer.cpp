// The offers the compositor announces to the Wayland keeper, told apart by their types.
#include "offer.h"

#include "clipboard/keeperlink/protocol.h"
#include "data-control-client-protocol.h"

#include <cstring>

namespace {

// An offer that names the editor's own type is the editor's: its user data says so.
char OwnOffer;

void offered(void *, zwlr_data_control_offer_v1 *offer, const char *mimeType)
{
    if (std::strcmp(mimeType, KeeperProtocol::OwnType) == 0)
        zwlr_data_control_offer_v1_set_user_data(offer, &OwnOffer);
}

constexpr zwlr_data_control_offer_v1_listener OfferListener{offered};

} // namespace

void watchOffer(zwlr_data_control_offer_v1 *offer)
{
    zwlr_data_control_offer_v1_add_listener(offer, &OfferListener, nullptr);
}

bool isEditorsOffer(zwlr_data_control_offer_v1 *offer)
{
    return zwlr_data_control_offer_v1_get_user_data(offer) == &OwnOffer;
}
