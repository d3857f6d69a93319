#include "state/PurchaseListener.h"

#include "engine/core/Log.h"
#include "platform/GlobalPlatform.h"
#include "state/GameManage.h"

namespace {

constexpr std::int32_t kFirstPack = 1;
constexpr std::int32_t kLastPack = 4;

void answerPurchase(const platform::Product& product, bool success) {
    if (const auto pack = PurchaseListener::packOfProduct(product.id)) {
        GameManage::PayCallBack(*pack, success, product.transactionId);
        return;
    }
    // Not one of ours: it stays open with the store, which may sell it to another app.
    engine::log(engine::LogLevel::Warning, "purchase",
                "a result for the unknown product \"" + product.id + "\" is ignored");
}

}  // namespace

std::optional<std::int32_t> PurchaseListener::packOfProduct(const std::string& productId) {
    for (std::int32_t pack = kFirstPack; pack <= kLastPack; ++pack) {
        if (GlobalPlatform::productForPack(pack) == productId) {
            return pack;
        }
    }
    return std::nullopt;
}

void PurchaseListener::onInitialised(bool /*ok*/) {}

void PurchaseListener::onPurchaseSucceeded(const platform::Product& product) {
    answerPurchase(product, true);
}

void PurchaseListener::onPurchaseFailed(const platform::Product& product,
                                        const std::string& /*message*/) {
    answerPurchase(product, false);
}

void PurchaseListener::onPurchaseCancelled(const platform::Product& product) {
    answerPurchase(product, false);
}

// Gold packs are consumed when bought, so there is nothing to restore.
void PurchaseListener::onPurchaseRestored(const platform::Product& /*product*/) {}

void PurchaseListener::onProductListReceived(const std::vector<platform::Product>& /*products*/) {}

void PurchaseListener::onProductListFailed(const std::string& /*message*/) {}

void PurchaseListener::onRestoreFinished(bool /*ok*/, const std::string& /*message*/) {}

void PurchaseListener::onResultsBegin() {
    GameManage::beginCredits();
}

void PurchaseListener::onResultsEnd() {
    GameManage::endCredits();
}
