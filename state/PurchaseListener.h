#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PurchaseService.h"

// Turns the purchase service's results into gold packs for GameManage::PayCallBack. Results
// for products that are not one of the game's gold packs are ignored.
class PurchaseListener : public platform::PurchaseServiceListener {
public:
    // The gold pack (1 to 4) of a product identifier, or nullopt.
    static std::optional<std::int32_t> packOfProduct(const std::string& productId);
    // The price of a gold pack (1 to 4) as the store last reported it, in the store's
    // currency; empty until the store has said. The list is asked for once the service is
    // initialised.
    static std::string priceOfPack(std::int32_t pack);

    void onInitialised(bool ok) override;
    void onPurchaseSucceeded(const platform::Product& product) override;
    void onPurchaseFailed(const platform::Product& product, const std::string& message) override;
    void onPurchaseCancelled(const platform::Product& product) override;
    void onPurchaseRestored(const platform::Product& product) override;
    void onProductListReceived(const std::vector<platform::Product>& products) override;
    void onProductListFailed(const std::string& message) override;
    void onRestoreFinished(bool ok, const std::string& message) override;
    void onResultsBegin() override;
    void onResultsEnd() override;
};
