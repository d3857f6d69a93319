#include "desktop/standins/PurchaseStandIn.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"

namespace desktop {
namespace {

void note(const std::string& message) {
    engine::log(engine::LogLevel::Info, "purchase", message);
}

}  // namespace

PurchaseStandIn::PurchaseStandIn(std::vector<platform::Product> catalogue)
    : catalogue_(std::move(catalogue)) {}

std::vector<platform::Product> PurchaseStandIn::goldPackCatalogue() {
    return {
        {"com.quenbrook.gold60", "60 Gold", "A small pouch of gold", "$0.99"},
        {"com.quenbrook.gold180", "180 Gold", "A bag of gold", "$2.99"},
        {"com.quenbrook.gold300", "300 Gold", "A chest of gold", "$4.99"},
        {"com.quenbrook.gold1280", "1280 Gold", "A cart of gold", "$19.99"},
    };
}

void PurchaseStandIn::queue(std::string what, Result result) {
    results_.push_back({std::move(what), std::move(result)});
}

void PurchaseStandIn::initialise() {
    queue("initialised",
          [](platform::PurchaseServiceListener& listener) { listener.onInitialised(true); });
}

void PurchaseStandIn::setListener(platform::PurchaseServiceListener* listener) {
    listener_ = listener;
}

void PurchaseStandIn::refreshProducts() {
    if (!productListAvailable_) {
        queue("product list failed", [](platform::PurchaseServiceListener& listener) {
            listener.onProductListFailed("the store cannot be reached");
        });
        return;
    }
    queue("product list", [products = catalogue_](platform::PurchaseServiceListener& listener) {
        listener.onProductListReceived(products);
    });
}

void PurchaseStandIn::purchase(const std::string& productId) {
    requested_.push_back(productId);
    auto found = std::find_if(catalogue_.begin(), catalogue_.end(),
                              [&](const platform::Product& p) { return p.id == productId; });
    if (found == catalogue_.end()) {
        queue("failure of unknown product " + productId,
              [product = platform::Product{productId, "", "", ""}](
                  platform::PurchaseServiceListener& listener) {
                  listener.onPurchaseFailed(product, "the store has no such product");
              });
        return;
    }
    PurchaseOutcome outcome = defaultOutcome_;
    if (!script_.empty()) {
        outcome = script_.front();
        script_.pop_front();
    }
    answer(*found, outcome);
}

void PurchaseStandIn::answer(const platform::Product& product, PurchaseOutcome outcome) {
    switch (outcome) {
        case PurchaseOutcome::AskPlayer:
            waiting_.push_back(product);
            note("purchase of " + product.id + " (" + product.price +
                 ") waits for the player to confirm or decline");
            return;
        case PurchaseOutcome::Succeed:
        case PurchaseOutcome::AnswerTwice: {
            const int times = outcome == PurchaseOutcome::AnswerTwice ? 2 : 1;
            for (int i = 0; i < times; ++i) {
                queue("success of " + product.id,
                      [product](platform::PurchaseServiceListener& listener) {
                          listener.onPurchaseSucceeded(product);
                      });
            }
            return;
        }
        case PurchaseOutcome::Fail:
            queue("failure of " + product.id,
                  [product](platform::PurchaseServiceListener& listener) {
                      listener.onPurchaseFailed(product, "the payment was declined");
                  });
            return;
        case PurchaseOutcome::Cancel:
            queue("cancellation of " + product.id,
                  [product](platform::PurchaseServiceListener& listener) {
                      listener.onPurchaseCancelled(product);
                  });
            return;
        case PurchaseOutcome::NeverAnswer:
            note("purchase of " + product.id + " will never be answered");
            return;
    }
}

bool PurchaseStandIn::answerPlayer(bool confirm) {
    if (waiting_.empty()) {
        return false;
    }
    const platform::Product product = waiting_.front();
    waiting_.pop_front();
    answer(product, confirm ? PurchaseOutcome::Succeed : PurchaseOutcome::Cancel);
    return true;
}

std::size_t PurchaseStandIn::deliverResults() {
    std::vector<Queued> batch;
    batch.swap(results_);
    for (Queued& queued : batch) {
        if (listener_ == nullptr) {
            engine::log(engine::LogLevel::Warning, "purchase",
                        "no listener for the " + queued.what + "; dropped");
            continue;
        }
        queued.result(*listener_);
    }
    return batch.size();
}

}  // namespace desktop
