#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/PurchaseService.h"

namespace desktop {

// How the stand-in store answers one purchase.
enum class PurchaseOutcome {
    AskPlayer,  // wait for answerPlayer() (the shell's confirm dialog)
    Succeed,
    Fail,
    Cancel,
    NeverAnswer,  // a store that goes silent
    AnswerTwice,  // a store that reports the same success twice
};

// The in-app purchase service on the desktop. Nothing is reported from inside a
// request: results wait until deliverResults(), which the shell calls on the engine's
// thread once per pass of its loop.
class PurchaseStandIn final : public platform::PurchaseService {
public:
    // The products the store offers; by default the game's four gold packs.
    explicit PurchaseStandIn(std::vector<platform::Product> catalogue = goldPackCatalogue());
    static std::vector<platform::Product> goldPackCatalogue();

    void initialise() override;
    void setListener(platform::PurchaseServiceListener* listener) override;
    void refreshProducts() override;
    void purchase(const std::string& productId) override;

    // Outcomes for the next purchases, in order; once used up, the default applies.
    void scriptNext(PurchaseOutcome outcome) { script_.push_back(outcome); }
    void setDefaultOutcome(PurchaseOutcome outcome) { defaultOutcome_ = outcome; }
    // Whether refreshing the product list works.
    void setProductListAvailable(bool available) { productListAvailable_ = available; }

    // The player's answer to the oldest purchase waiting for one: confirm succeeds,
    // decline cancels. False when no purchase is waiting.
    bool answerPlayer(bool confirm);
    std::size_t waitingForPlayer() const { return waiting_.size(); }

    // Hands every queued result to the listener, in order. Returns how many.
    std::size_t deliverResults();
    std::size_t pendingResults() const { return results_.size(); }

    // Every product identifier purchase() was asked for.
    const std::vector<std::string>& requested() const { return requested_; }

private:
    using Result = std::function<void(platform::PurchaseServiceListener&)>;
    void queue(std::string what, Result result);
    void answer(const platform::Product& product, PurchaseOutcome outcome);

    std::vector<platform::Product> catalogue_;
    platform::PurchaseServiceListener* listener_ = nullptr;
    std::deque<PurchaseOutcome> script_;
    PurchaseOutcome defaultOutcome_ = PurchaseOutcome::AskPlayer;
    bool productListAvailable_ = true;
    std::deque<platform::Product> waiting_;
    struct Queued {
        std::string what;
        Result result;
    };
    std::vector<Queued> results_;
    std::vector<std::string> requested_;
};

}  // namespace desktop
