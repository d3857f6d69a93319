#include "desktop/session/PackGifts.h"

#include <optional>
#include <string>

#include "state/GameManage.h"
#include "state/PurchaseListener.h"

namespace desktop {

void tellPackGifts(PurchaseStandIn& store) {
    store.setGoldGift([](const std::string& productId) -> std::optional<PurchaseStandIn::GoldGift> {
        const auto pack = PurchaseListener::packOfProduct(productId);
        if (!pack) {
            return std::nullopt;
        }
        const GameManage::PackCredit credit = GameManage::packCredit(*pack);
        return PurchaseStandIn::GoldGift{credit.gold, credit.credited};
    });
}

}  // namespace desktop
