// The offers that the compositor announces to the Wayland keeper: only their types matter, which
// come before an offer is announced as the selection, and tell the editor's own offers
// (KeeperProtocol::OwnType) from every other client's.
#pragma once

struct zwlr_data_control_offer_v1;

// Listens to the types of a new offer.
void watchOffer(zwlr_data_control_offer_v1 *offer);

// Whether the offer named the editor's own type.
bool isEditorsOffer(zwlr_data_control_offer_v1 *offer);
