#pragma once

#include <string>
#include <vector>

namespace platform {

// A product as the in-app purchase service describes it.
struct Product {
    std::string id;
    std::string title;
    std::string description;
    std::string price;  // display text in the store's currency
    // The store's identity of one payment, on purchase results only. The same payment
    // reported again carries the same identity; empty when the store gives none.
    std::string transactionId = {};
};

// What the purchase service reports, one slot per kind of result. Results are delivered
// on the engine's thread, never from inside the call that caused them.
//
// A payment the store took stays open until the game finishes it (finishPurchase). Like
// the phone stores, the service reports every open payment again once a listener is set,
// so a success that never reached the game, or reached it but was not yet saved when the
// process ended, is not lost; the game tells a repeat by its transaction identity.
class PurchaseServiceListener {
public:
    virtual ~PurchaseServiceListener() = default;

    virtual void onInitialised(bool ok) = 0;
    virtual void onPurchaseSucceeded(const Product& product) = 0;
    virtual void onPurchaseFailed(const Product& product, const std::string& message) = 0;
    virtual void onPurchaseCancelled(const Product& product) = 0;
    virtual void onPurchaseRestored(const Product& product) = 0;
    virtual void onProductListReceived(const std::vector<Product>& products) = 0;
    virtual void onProductListFailed(const std::string& message) = 0;
    virtual void onRestoreFinished(bool ok, const std::string& message) = 0;

    // The service hands over several results at once (the open payments it tells again at a
    // start): between these two calls the game may keep its saves, and so its finishes, for
    // the end, where one save covers them all. A service that never calls them hands over
    // one result at a time.
    virtual void onResultsBegin() {}
    virtual void onResultsEnd() {}

    // Store-promotion notifications; few listeners care, so they default to nothing.
    virtual void onStorePaymentRequested(const std::string& /*productId*/) {}
    virtual void onStorePromotionOrderFetched(const std::vector<Product>& /*products*/,
                                              const std::string& /*error*/) {}
    virtual void onStorePromotionVisibilityFetched(const std::string& /*productId*/,
                                                   bool /*visible*/, const std::string& /*error*/) {
    }
    virtual void onStorePromotionOrderUpdated(const std::string& /*error*/) {}
    virtual void onStorePromotionVisibilityUpdated(const std::string& /*error*/) {}
};

class PurchaseService {
public:
    virtual ~PurchaseService() = default;

    virtual void initialise() = 0;
    // Not owned; nullptr detaches. Results that find no listener are dropped and logged.
    virtual void setListener(PurchaseServiceListener* listener) = 0;
    virtual void refreshProducts() = 0;
    virtual void purchase(const std::string& productId) = 0;
    // Closes the payment `transactionId`: the game has credited it and saved the credit,
    // or it failed. The store stops reporting it.
    virtual void finishPurchase(const std::string& transactionId) = 0;
};

// The service the game talks to right now. Without an installed one, a built-in service
// logs every request and answers nothing.
PurchaseService& purchaseService();

// Installs `service` (not owned; nullptr for none) and returns the one it replaces.
PurchaseService* installPurchaseService(PurchaseService* service);

class ScopedPurchaseService {
public:
    explicit ScopedPurchaseService(PurchaseService& service)
        : previous_(installPurchaseService(&service)) {}
    ~ScopedPurchaseService() { installPurchaseService(previous_); }
    ScopedPurchaseService(const ScopedPurchaseService&) = delete;
    ScopedPurchaseService& operator=(const ScopedPurchaseService&) = delete;

private:
    PurchaseService* previous_;
};

}  // namespace platform
