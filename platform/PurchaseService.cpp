/*
 * Keeps one process-wide pointer to the purchase service in use, and answers with a built-in
 * service that logs and drops requests while the pointer is null, so callers always get a usable
 * reference.
 */
#include "platform/PurchaseService.h"

#include "engine/core/Log.h"

namespace platform {
namespace {

class NoPurchaseService final : public PurchaseService {
public:
    void initialise() override { report("initialise"); }
    // The listener is not kept, so none of its methods is ever called from here.
    void setListener(PurchaseServiceListener*) override { report("setting the listener"); }
    void refreshProducts() override { report("refreshing the product list"); }
    void purchase(const std::string& productId) override {
        report("purchase of \"" + productId + "\"");
    }
    void finishPurchase(const std::string& transactionId) override {
        report("finishing the purchase \"" + transactionId + "\"");
    }

private:
    static void report(const std::string& what) {
        engine::log(engine::LogLevel::Warning, "purchase",
                    "no purchase service is connected; " + what + " is dropped");
    }
};

PurchaseService*& installed() {
    static PurchaseService* service = nullptr;
    return service;
}

}  // namespace

PurchaseService& purchaseService() {
    static NoPurchaseService none;
    return installed() != nullptr ? *installed() : none;
}

PurchaseService* installPurchaseService(PurchaseService* service) {
    // Installing A and then B returns null and then A, which lets nested scopes unwind in reverse
    // order.
    PurchaseService* previous = installed();
    installed() = service;
    return previous;
}

}  // namespace platform
