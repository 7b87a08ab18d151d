// The Wayland keeper's data-control device, through which it sees every change of the seat's
// selection and sets its own.
#pragma once

struct Keeper;

// Makes the keeper's device for its seat, whose selection changes move the keeper on.
void watchSelection(Keeper &keeper);
