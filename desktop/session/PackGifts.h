#pragma once

#include "desktop/standins/PurchaseStandIn.h"

namespace desktop {

// Lets the store's confirm form name what the game credits for each gold pack (the gold
// the shop shows, doubled while no purchase has succeeded yet).
void tellPackGifts(PurchaseStandIn& store);

}  // namespace desktop
