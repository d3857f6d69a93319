#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "platform/PurchaseService.h"

namespace engine {
class FileSystemOps;
class Node;
class SettingsStore;
}  // namespace engine

namespace desktop {

class PurchaseConfirmForm;

// How the stand-in store answers one purchase.
enum class PurchaseOutcome {
    AskPlayer,  // show the confirm form and wait for the player (or confirm()/decline())
    Succeed,
    Fail,
    Cancel,
    NeverAnswer,  // a store that goes silent
    AnswerTwice,  // a store that reports the same success twice
};

// The in-app purchase service on the desktop. Nothing is reported from inside a
// request: results wait until deliverResults(), which the shell calls on the engine's
// thread once per pass of its loop.
//
// Like a phone's store, every payment it takes stays open, with a transaction identity of
// its own, until the game finishes it; open payments are reported again whenever a
// listener is set. With a journal file they outlive the process, so a game that ended
// between being paid and finishing hears of the payment again at its next start.
//
// A purchase that asks the player shows a form over the running scene, in the host's
// language: "Buy 62 gold for $0.99?" (what the game says the pack gives, or the product's
// title when it cannot say), a line saying so when a first purchase doubles the gold, and
// Confirm and Decline; while it is up it takes every touch.
class PurchaseStandIn final : public platform::PurchaseService {
public:
    // The products the store offers; by default the game's four gold packs.
    explicit PurchaseStandIn(std::vector<platform::Product> catalogue = goldPackCatalogue());
    ~PurchaseStandIn() override;
    PurchaseStandIn(const PurchaseStandIn&) = delete;
    PurchaseStandIn& operator=(const PurchaseStandIn&) = delete;
    static std::vector<platform::Product> goldPackCatalogue();
    // The token that makes this run's order ids unlike any other run's (random unless set:
    // a replay sets the recorded one, so its ids, which are stored with the gold, match).
    const std::string& session() const { return session_; }
    void setSession(std::string session) { session_ = std::move(session); }

    // Keeps the open payments in `file` (rewritten whole and atomically at every change)
    // and takes over those an earlier run left there, at most 32 at a start (the others
    // wait in the file for later starts, with one log line). A damaged journal is set
    // aside with one log line and the store starts with none open. `ops` defaults to the
    // real file system.
    void openJournal(const std::string& file, std::shared_ptr<engine::FileSystemOps> ops = nullptr);

    void initialise() override;
    void setListener(platform::PurchaseServiceListener* listener) override;
    void refreshProducts() override;
    void purchase(const std::string& productId) override;
    void finishPurchase(const std::string& transactionId) override;

    // Outcomes for the next purchases, in order; once used up, the default applies.
    void scriptNext(PurchaseOutcome outcome) { script_.push_back(outcome); }
    void setDefaultOutcome(PurchaseOutcome outcome) { defaultOutcome_ = outcome; }
    // Whether refreshing the product list works.
    void setProductListAvailable(bool available) { productListAvailable_ = available; }

    // What the confirm form says, in the host's language.
    struct FormWords {
        std::string question;
        std::string note;  // empty when there is nothing more to say
        std::string confirm;
        std::string decline;
    };

    // What a product gives, as the game credits it: the gold the shop shows, and the gold
    // a purchase now adds (twice as much on a first purchase).
    struct GoldGift {
        int gold = 0;
        int credited = 0;
    };
    // Asked each time the confirm form is drawn; none means the form names the product's
    // title instead.
    void setGoldGift(std::function<std::optional<GoldGift>(const std::string& productId)> gift) {
        goldGift_ = std::move(gift);
    }
    // "zh" or "en", the host's language, which the form speaks.
    void setLanguage(std::string language) { language_ = std::move(language); }
    // Where the confirm form shows when not on the running scene (the page's overlay over
    // the canvas): handed the words of the oldest waiting purchase when it comes up, and
    // nullptr once it is answered. The answer comes back through answerPlayer().
    void setConfirmScreen(std::function<void(const FormWords* words)> screen) {
        confirmScreen_ = std::move(screen);
    }
    // Where the game's saves reach lasting storage only some time after they are written
    // (the browser's IndexedDB), a finish waits until `durable` says all is stored: it is
    // asked at each deliverResults(), and a finish made in one call waits for a later one.
    void setFinishGate(std::function<bool()> durable) { finishGate_ = std::move(durable); }
    // Finishes waiting for the gate.
    std::size_t finishesWaiting() const { return finishesWaiting_.size(); }

    // The player's answer to the oldest purchase waiting for one: confirm succeeds,
    // decline cancels. False when no purchase is waiting.
    bool answerPlayer(bool confirm);
    bool confirm() { return answerPlayer(true); }
    bool decline() { return answerPlayer(false); }
    std::size_t waitingForPlayer() const { return waiting_.size(); }

    // The form asking about the oldest waiting purchase, when a scene is running.
    engine::Node* confirmForm() const;
    // Its question (the line about a doubled first purchase is separate), and where its
    // buttons are, in the scene's coordinates.
    std::string confirmQuestion() const;
    std::string confirmNote() const;
    engine::Vec2 confirmButtonPosition() const;
    engine::Vec2 declineButtonPosition() const;

    // Hands every queued result to the listener, in order and as one batch (between its
    // onResultsBegin and onResultsEnd), and puts the confirm form back over a scene that
    // replaced the one it stood on. Returns how many results.
    std::size_t deliverResults();
    std::size_t pendingResults() const { return results_.size(); }

    // Every product identifier purchase() was asked for.
    const std::vector<std::string>& requested() const { return requested_; }

    struct OpenPurchase {
        std::string transactionId;
        std::string productId;
    };
    // Payments taken and not yet finished, oldest first.
    const std::vector<OpenPurchase>& openPurchases() const { return open_; }

private:
    using Result = std::function<void(platform::PurchaseServiceListener&)>;
    struct Queued {
        std::string what;
        Result result;
        std::string transactionId;  // of a success; empty for any other result
    };
    void queue(std::string what, Result result, std::string transactionId = {});
    void answer(const platform::Product& product, PurchaseOutcome outcome);
    void queueSuccess(const platform::Product& product, const std::string& transactionId,
                      const std::string& what);
    const platform::Product* productNamed(const std::string& productId) const;
    std::string newTransactionId();
    void loadJournal();
    void saveJournal();
    void showForm();
    void dropForm();
    void finishNow(const std::string& transactionId);
    FormWords formWords(const platform::Product& product) const;

    std::vector<platform::Product> catalogue_;
    platform::PurchaseServiceListener* listener_ = nullptr;
    std::deque<PurchaseOutcome> script_;
    PurchaseOutcome defaultOutcome_ = PurchaseOutcome::AskPlayer;
    bool productListAvailable_ = true;
    std::deque<platform::Product> waiting_;
    std::vector<Queued> results_;
    std::vector<std::string> requested_;
    std::vector<OpenPurchase> open_;
    std::unique_ptr<engine::SettingsStore> journal_;
    std::string laterEntries_;  // journal lines beyond those taken at the start, as they were
    bool delivering_ = false;
    bool journalChanged_ = false;
    std::string session_;  // makes identities unique across runs
    unsigned long long nextTransaction_ = 1;
    engine::RefPtr<PurchaseConfirmForm> form_;
    std::function<std::optional<GoldGift>(const std::string&)> goldGift_;
    std::string language_ = "en";
    std::function<void(const FormWords*)> confirmScreen_;
    bool onScreen_ = false;  // the confirm screen shows the oldest waiting purchase
    std::function<bool()> finishGate_;
    std::vector<std::string> finishesWaiting_;
};

}  // namespace desktop
