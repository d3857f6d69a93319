/*
 * Matches store products to gold packs and passes purchase outcomes to GameManage::PayCallBack
 * with the store's transaction identity. Success, failure and cancellation share one path, which
 * finds the pack by product identifier. Received product lists fill a price table shared by the
 * whole process, which priceOfPack reads. The begin and end of a run of results bracket the
 * credits made between them.
 */
#include "state/PurchaseListener.h"

#include <array>

#include "engine/core/Log.h"
#include "platform/GlobalPlatform.h"
#include "platform/PurchaseService.h"
#include "state/GameManage.h"

namespace {

constexpr std::int32_t kFirstPack = 1;
constexpr std::int32_t kLastPack = 4;

// The prices of packs 1 to 4, as the store reports them.
std::array<std::string, kLastPack>& packPrices() {
    static std::array<std::string, kLastPack> prices;
    return prices;
}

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

std::string PurchaseListener::priceOfPack(std::int32_t pack) {
    // The check guards the array index: packs 1 to 4 map to slots 0 to 3, while 0 or 5 gives an
    // empty string.
    if (pack < kFirstPack || pack > kLastPack) {
        return {};
    }
    return packPrices()[static_cast<std::size_t>(pack - kFirstPack)];
}

void PurchaseListener::onInitialised(bool ok) {
    // After a failed start no list is asked for, and the price table stays as it was.
    if (ok) {
        platform::purchaseService().refreshProducts();
    }
}

void PurchaseListener::onPurchaseSucceeded(const platform::Product& product) {
    answerPurchase(product, true);
}

void PurchaseListener::onPurchaseFailed(const platform::Product& product,
                                        const std::string& /*message*/) {
    answerPurchase(product, false);
}

void PurchaseListener::onPurchaseCancelled(const platform::Product& product) {
    // Reported like a failure, so that the purchase still counts as answered.
    answerPurchase(product, false);
}

// Gold packs are consumed when bought, so there is nothing to restore.
void PurchaseListener::onPurchaseRestored(const platform::Product& /*product*/) {}

void PurchaseListener::onProductListReceived(const std::vector<platform::Product>& products) {
    for (const platform::Product& product : products) {
        // Packs absent from the list keep their earlier price; of two entries for one pack the
        // later wins.
        if (const auto pack = packOfProduct(product.id)) {
            packPrices()[static_cast<std::size_t>(*pack - kFirstPack)] = product.price;
        }
    }
}

void PurchaseListener::onProductListFailed(const std::string& /*message*/) {}

void PurchaseListener::onRestoreFinished(bool /*ok*/, const std::string& /*message*/) {}

void PurchaseListener::onResultsBegin() {
    GameManage::beginCredits();
}

void PurchaseListener::onResultsEnd() {
    GameManage::endCredits();
}
