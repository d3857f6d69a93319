/*
 * Plays an in-app store without a network: purchase() picks an outcome and queues the answer as a
 * closure, and deliverResults() later hands the queued answers to the listener as one batch. A
 * purchase that asks the player stays in waiting_ until answerPlayer() settles it, called by a tap
 * on the form or from outside. A paid purchase enters open_ and the journal before its success is
 * queued, and leaves them once its finish takes effect. openJournal() must come before
 * setListener() if that listener is to hear of an earlier run's payments, because setListener() is
 * what queues them.
 */
#include "desktop/standins/PurchaseStandIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>

#include "desktop/standins/FormLook.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "engine/store/SettingsStore.h"

namespace desktop {
namespace {

void note(const std::string& message) {
    engine::log(engine::LogLevel::Info, "purchase", message);
}

// Journal entries: "<transaction> <product>" a line.
constexpr char kOpenKey[] = "open";
// Open payments taken from the journal at a start. A store never holds more for one app
// (each is finished right after it is credited), and each costs the launch a credit; the
// game keeps the identities of its latest 64 credits, so all of them are known when told
// again. Any beyond stay in the journal for the next start.
constexpr std::size_t kMostOpenAtStart = 32;

// Above anything the game puts on a scene: the store's dialog is not the game's.
constexpr int kFormZOrder = 1 << 20;
// Half extents, used both to draw a button's face and to test taps, so the two stay in step. With
// a spread of 140 the confirm button covers 20 to 260 right of the middle, inside the card's half
// width of 300, and 40 stays free between the two buttons.
constexpr float kButtonHalfWidth = 120.0f;
constexpr float kButtonHalfHeight = 42.0f;
constexpr float kButtonSpread = 140.0f;  // from the middle to each button's centre
constexpr float kCardWidth = 600.0f;
constexpr float kCardHeight = 400.0f;

using FormWords = PurchaseStandIn::FormWords;

}  // namespace

// The store's own dialog over the game: a veil that takes every touch, the question, and
// the two answers.
class PurchaseConfirmForm final : public engine::LayerColor {
public:
    static PurchaseConfirmForm* create(const FormWords& words,
                                       std::function<void(bool confirm)> answer) {
        return engine::createInitialised<PurchaseConfirmForm>(
            [&](PurchaseConfirmForm& form) { return form.build(words, std::move(answer)); });
    }

    const std::string& question() const { return words_.question; }
    const std::string& note() const { return words_.note; }
    // The centres are kept in this layer's own space and turned into world space here; tapped()
    // converts a touch the other way.
    engine::Vec2 buttonPosition(bool confirm) const {
        return convertToWorldSpace(confirm ? confirm_ : decline_);
    }
    // The stand-in goes before its form may: the form then answers nobody.
    void forgetAnswer() { answer_ = nullptr; }

    // The callbacks hold a plain this, so onExit() has to take the listener off again. Claiming a
    // touch wherever it lands brings its end here too, and swallowing keeps it from the game's
    // listeners underneath.
    void onEnter() override {
        LayerColor::onEnter();
        listener_ = engine::TouchListener::create();
        listener_->setSwallowTouches(true);
        listener_->onTouchBegan = [](engine::Touch*) { return true; };
        listener_->onTouchEnded = [this](engine::Touch* touch) {
            tapped(touch->getStartLocation(), touch->getLocation());
        };
        engine::director().eventDispatcher().addListener(listener_.get(), this);
    }
    void onExit() override {
        if (listener_) {
            engine::director().eventDispatcher().removeListener(listener_.get());
            listener_.reset();
        }
        LayerColor::onExit();
    }

    PurchaseConfirmForm() = default;

private:
    bool build(const FormWords& words, std::function<void(bool)> answer) {
        const engine::Size visible = engine::director().getVisibleSize();
        if (!initWithColor(formlook::kVeil, visible.width, visible.height)) {
            return false;
        }
        setCascadeOpacityEnabled(false);
        words_ = words;
        answer_ = std::move(answer);
        const float middle = visible.width / 2;
        const float y = visible.height / 2;
        formlook::addCard(this, {middle, y}, {kCardWidth, kCardHeight});
        const float textWidth = kCardWidth - 60.0f;
        formlook::addLabel(this, words.question, 38.0f, formlook::kInk, {middle, y + 100.0f},
                           textWidth);
        if (!words.note.empty()) {
            formlook::addLabel(this, words.note, 30.0f, formlook::kAccentInk, {middle, y + 20.0f},
                               textWidth);
        }
        // For a visible size of 960 by 640 this puts confirm at (620, 230) and decline at (340,
        // 230). The faces are drawn around the same points that tapped() tests.
        confirm_ = {middle + kButtonSpread, y - 90.0f};
        decline_ = {middle - kButtonSpread, y - 90.0f};
        addButton(words.confirm, confirm_, formlook::ButtonLook::Go);
        addButton(words.decline, decline_, formlook::ButtonLook::Quiet);
        return true;
    }

    // The caption gets 240 - 30 = 210 of width and sits 4 off the centre, while the tap area stays
    // centred on the given point.
    void addButton(const std::string& caption, engine::Vec2 at, formlook::ButtonLook look) {
        formlook::addButtonFace(this, look, at, {2 * kButtonHalfWidth, 2 * kButtonHalfHeight});
        formlook::addLine(this, caption, 34.0f, formlook::kLightInk, {at.x, at.y + 4.0f},
                          2 * kButtonHalfWidth - 30.0f);
    }

    // A button answers when the finger went down and came up on it.
    void tapped(engine::Vec2 began, engine::Vec2 ended) {
        const engine::Vec2 from = convertToNodeSpace(began);
        const engine::Vec2 at = convertToNodeSpace(ended);
        // Both ends of the touch are held against the same centre, so a finger that slides off a
        // button, or from one button to the other, answers nothing. The edges count: around a
        // centre at x = 620, a point at 500 is on the button and one at 499 is not.
        const auto inside = [&](engine::Vec2 centre) {
            const auto on = [&](engine::Vec2 point) {
                return std::fabs(point.x - centre.x) <= kButtonHalfWidth &&
                       std::fabs(point.y - centre.y) <= kButtonHalfHeight;
            };
            return on(from) && on(at);
        };
        if (!answer_) {
            return;
        }
        // Answering removes this form; keep it until the answer is given.
        const engine::RefPtr<PurchaseConfirmForm> keep(this);
        // A copy, because answering runs dropForm(), whose forgetAnswer() clears answer_ while the
        // function it held is still running.
        const std::function<void(bool)> answer = answer_;
        if (inside(confirm_)) {
            answer(true);
        } else if (inside(decline_)) {
            answer(false);
        }
    }

    FormWords words_;
    std::function<void(bool)> answer_;
    engine::Vec2 confirm_;
    engine::Vec2 decline_;
    engine::RefPtr<engine::TouchListener> listener_;
};

// Joins two random draws, one in the upper and one in the lower 32 bits, into a token written as
// 16 hex digits with leading zeros; the 17th char of the buffer is the terminator.
PurchaseStandIn::PurchaseStandIn(std::vector<platform::Product> catalogue)
    : catalogue_(std::move(catalogue)) {
    std::random_device random;
    const unsigned long long token = (static_cast<unsigned long long>(random()) << 32) ^
                                     static_cast<unsigned long long>(random());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", token);
    session_ = text;
}

// The form's answer captures this object, so the form has to be cut loose before the members go. A
// confirm screen that is still up is told to close as well.
PurchaseStandIn::~PurchaseStandIn() {
    dropForm();
}

// The number in an id is not the amount in its title (gold60 goes with 62 Gold). Ids are also what
// the journal stores: if one is changed here, an open payment under the old id is still reported,
// but with no title or price.
std::vector<platform::Product> PurchaseStandIn::goldPackCatalogue() {
    return {
        {"com.quenbrook.gold60", "62 Gold", "A small pouch of gold", "$0.99"},
        {"com.quenbrook.gold180", "188 Gold", "A bag of gold", "$2.99"},
        {"com.quenbrook.gold300", "340 Gold", "A chest of gold", "$4.99"},
        {"com.quenbrook.gold1280", "1568 Gold", "A cart of gold", "$19.99"},
    };
}

void PurchaseStandIn::openJournal(const std::string& file,
                                  std::shared_ptr<engine::FileSystemOps> ops) {
    journal_ = std::make_unique<engine::SettingsStore>(file, std::move(ops));
    loadJournal();
}

// Fills open_ from the journal text without queueing anything. A last line without a newline is
// read like the others.
void PurchaseStandIn::loadJournal() {
    const std::string text = journal_->getString(kOpenKey, "");
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        // Tested before a line is read, so a journal of exactly 32 entries ends the loop by
        // itself, without the warning. The rest is kept as raw text and is not checked until a
        // later start reads it.
        if (open_.size() == kMostOpenAtStart) {
            laterEntries_ = text.substr(start);
            engine::log(engine::LogLevel::Warning, "purchase",
                        journal_->path() + " holds more than " + std::to_string(kMostOpenAtStart) +
                            " open purchases; the first are told now, the others are kept for "
                            "later starts");
            break;
        }
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++line;
        const std::string entry = text.substr(start, end - start);
        start = end + 1;
        const std::size_t space = entry.find(' ');
        // The first space splits the entry and needs text on both sides: "a b" is taken, while "
        // b", "a " and an empty line are not. A skipped line does not enter open_, so the next
        // save leaves it out of the journal.
        if (space == 0 || space == std::string::npos || space + 1 == entry.size()) {
            engine::log(engine::LogLevel::Warning, "purchase",
                        journal_->path() + ": line " + std::to_string(line) +
                            " of the open purchases is not \"<transaction> <product>\"; skipped");
            continue;
        }
        open_.push_back({entry.substr(0, space), entry.substr(space + 1)});
    }
    if (!open_.empty()) {
        note(std::to_string(open_.size()) + " purchase(s) paid for in an earlier run are open");
    }
}

// Without a journal the open payments live in memory only. With one, the whole list is written
// again each time, one line per payment.
void PurchaseStandIn::saveJournal() {
    if (journal_ == nullptr) {
        return;
    }
    if (delivering_) {
        journalChanged_ = true;  // saved once the results handed over together are done
        return;
    }
    std::string text;
    for (const OpenPurchase& entry : open_) {
        text += entry.transactionId + " " + entry.productId + "\n";
    }
    // Put back behind the open payments, so that a later start reaches them as the ones in front
    // are finished.
    text += laterEntries_;
    journal_->setString(kOpenKey, text);
    journal_->flush();
}

// The counter starts at 1 in each run, so it is the session token that keeps ids of different runs
// apart. A session "ab" gives "ab-1", then "ab-2".
std::string PurchaseStandIn::newTransactionId() {
    return session_ + "-" + std::to_string(nextTransaction_++);
}

// The pointer leads into catalogue_, which is not changed after construction; null means the store
// does not offer the product.
const platform::Product* PurchaseStandIn::productNamed(const std::string& productId) const {
    auto found = std::find_if(catalogue_.begin(), catalogue_.end(),
                              [&](const platform::Product& p) { return p.id == productId; });
    return found == catalogue_.end() ? nullptr : &*found;
}

void PurchaseStandIn::queue(std::string what, Result result, std::string transactionId) {
    results_.push_back({std::move(what), std::move(result), std::move(transactionId)});
}

// The closure holds its own copy of the product with the transaction id filled in, so it does not
// depend on the caller's object when it runs later. The id is also stored beside the closure,
// where setListener() looks for it.
void PurchaseStandIn::queueSuccess(const platform::Product& product,
                                   const std::string& transactionId, const std::string& what) {
    platform::Product paid = product;
    paid.transactionId = transactionId;
    queue(
        what + " of " + product.id,
        [paid](platform::PurchaseServiceListener& listener) { listener.onPurchaseSucceeded(paid); },
        transactionId);
}

void PurchaseStandIn::initialise() {
    queue("initialised",
          [](platform::PurchaseServiceListener& listener) { listener.onInitialised(true); });
}

void PurchaseStandIn::setListener(platform::PurchaseServiceListener* listener) {
    listener_ = listener;
    if (listener_ == nullptr) {
        return;
    }
    // Open payments are told again, as a phone's store tells a newly started app; one
    // already on its way is not doubled.
    for (const OpenPurchase& entry : open_) {
        const bool queued = std::any_of(results_.begin(), results_.end(), [&](const Queued& q) {
            return q.transactionId == entry.transactionId;
        });
        if (queued) {
            continue;
        }
        const platform::Product* known = productNamed(entry.productId);
        // A journal can name a product that the catalogue lacks; the payment is still reported,
        // with the bare id and empty texts.
        const platform::Product product =
            known != nullptr ? *known : platform::Product{entry.productId, "", "", ""};
        queueSuccess(product, entry.transactionId, "open purchase " + entry.transactionId);
    }
}

void PurchaseStandIn::refreshProducts() {
    if (!productListAvailable_) {
        queue("product list failed", [](platform::PurchaseServiceListener& listener) {
            listener.onProductListFailed("the store cannot be reached");
        });
        return;
    }
    // The list is copied when the request is made, not when it is delivered.
    queue("product list", [products = catalogue_](platform::PurchaseServiceListener& listener) {
        listener.onProductListReceived(products);
    });
}

// An unknown product fails before the script is looked at, so it does not use up a scripted
// outcome.
void PurchaseStandIn::purchase(const std::string& productId) {
    requested_.push_back(productId);
    const platform::Product* found = productNamed(productId);
    if (found == nullptr) {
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

// With a gate set, the payment stays in open_ and in the journal until deliverResults() finds the
// gate open. Ending before that means the payment is told again at a later start, not lost.
void PurchaseStandIn::finishPurchase(const std::string& transactionId) {
    if (finishGate_) {
        finishesWaiting_.push_back(transactionId);
        return;
    }
    finishNow(transactionId);
}

void PurchaseStandIn::finishNow(const std::string& transactionId) {
    auto found = std::find_if(open_.begin(), open_.end(), [&](const OpenPurchase& entry) {
        return entry.transactionId == transactionId;
    });
    // Reached, for example, when a success was reported twice and the game finishes both: the
    // first finish removes the entry and the second ends here.
    if (found == open_.end()) {
        note("finishing " + transactionId + ", which is not open; nothing to do");
        return;
    }
    open_.erase(found);
    saveJournal();
}

void PurchaseStandIn::answer(const platform::Product& product, PurchaseOutcome outcome) {
    switch (outcome) {
        case PurchaseOutcome::AskPlayer:
            waiting_.push_back(product);
            note("purchase of " + product.id + " (" + product.price +
                 ") waits for the player to confirm or decline");
            showForm();
            return;
        case PurchaseOutcome::Succeed:
        case PurchaseOutcome::AnswerTwice: {
            // The payment is on record before anyone hears of it.
            const std::string transactionId = newTransactionId();
            open_.push_back({transactionId, product.id});
            saveJournal();
            // Both reports carry the same transaction id and there is a single entry in open_, so
            // the listener can recognise the second as a repeat.
            const int times = outcome == PurchaseOutcome::AnswerTwice ? 2 : 1;
            for (int i = 0; i < times; ++i) {
                queueSuccess(product, transactionId, "success");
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
    // Copied before the pop, which destroys the queue's own element. The old form goes first, then
    // the answer is queued, and showForm() asks about the next waiting purchase if there is one.
    const platform::Product product = waiting_.front();
    waiting_.pop_front();
    dropForm();
    answer(product, confirm ? PurchaseOutcome::Succeed : PurchaseOutcome::Cancel);
    showForm();
    return true;
}

// Can be called at any time: it does nothing when no purchase waits or the question is already up.
// With no running scene it leaves the purchase waiting, and a later deliverResults() tries again.
void PurchaseStandIn::showForm() {
    if (confirmScreen_) {
        if (!waiting_.empty() && !onScreen_) {
            onScreen_ = true;
            // The words live only for the duration of the call, so the screen has to copy what it
            // wants to keep.
            const FormWords words = formWords(waiting_.front());
            confirmScreen_(&words);
        }
        return;
    }
    engine::Scene* scene = engine::director().getRunningScene();
    if (waiting_.empty() || scene == nullptr) {
        return;
    }
    // A form whose parent is no longer the running scene is dropped and built anew on the current
    // one.
    if (form_ && form_->getParent() == scene) {
        return;
    }
    dropForm();
    form_ = PurchaseConfirmForm::create(formWords(waiting_.front()),
                                        [this](bool confirm) { answerPlayer(confirm); });
    if (form_) {
        scene->addChild(form_.get(), kFormZOrder);
    }
}

// A gift of 62 credited as 124 at $0.99 gives "Buy 62 gold for $0.99?" with the note "First
// purchase: doubled to 124 gold!"; credited as 62 it gives no note. Without a gold amount the
// title is named, or the id when the title is empty.
PurchaseStandIn::FormWords PurchaseStandIn::formWords(const platform::Product& product) const {
    const bool zh = language_ == "zh";
    FormWords words;
    words.confirm = zh ? "购买" : "Buy";
    words.decline = zh ? "取消" : "Cancel";
    // No gold (0) when the game cannot say what the product gives.
    GoldGift gift;
    if (goldGift_) {
        gift = goldGift_(product.id).value_or(GoldGift{});
    }
    const std::string title = product.title.empty() ? product.id : product.title;
    const std::string gold = std::to_string(gift.gold);
    const std::string name = gift.gold <= 0 ? title : zh ? gold + " 金币" : gold + " gold";
    words.question = zh ? "用 " + product.price + " 购买 " + name + "？"
                        : "Buy " + name + " for " + product.price + "?";
    if (gift.gold > 0 && gift.credited != gift.gold) {
        const std::string credited = std::to_string(gift.credited);
        words.note = zh ? "首次购买翻倍：得到 " + credited + " 金币！"
                        : "First purchase: doubled to " + credited + " gold!";
    }
    return words;
}

// Takes the question down wherever it shows, and does nothing when it is not up. The flag is
// cleared before the screen is told, so the screen hears of the closing once.
void PurchaseStandIn::dropForm() {
    if (std::exchange(onScreen_, false) && confirmScreen_) {
        confirmScreen_(nullptr);
    }
    if (!form_) {
        return;
    }
    form_->forgetAnswer();
    form_->removeFromParent();
    form_.reset();
}

// showForm() builds no form while a confirm screen is set, so this and the accessors below are for
// the form on the scene.
engine::Node* PurchaseStandIn::confirmForm() const {
    return form_.get();
}

std::string PurchaseStandIn::confirmQuestion() const {
    return form_ ? form_->question() : std::string();
}

std::string PurchaseStandIn::confirmNote() const {
    return form_ ? form_->note() : std::string();
}

engine::Vec2 PurchaseStandIn::confirmButtonPosition() const {
    return form_ ? form_->buttonPosition(true) : engine::Vec2();
}

engine::Vec2 PurchaseStandIn::declineButtonPosition() const {
    return form_ ? form_->buttonPosition(false) : engine::Vec2();
}

// The gate is asked before the batch goes out, so a finish made by the listener during this call
// waits for a later one. Each finish released here saves the journal separately.
std::size_t PurchaseStandIn::deliverResults() {
    // Finishes made before this call, once what they depend on is stored.
    if (!finishesWaiting_.empty() && finishGate_ && finishGate_()) {
        std::vector<std::string> finishing;
        finishing.swap(finishesWaiting_);
        for (const std::string& transactionId : finishing) {
            finishNow(transactionId);
        }
    }
    showForm();
    std::vector<Queued> batch;
    // Taking the queue over first means that whatever the listener sets off while being told lands
    // in results_ for the next call, and the loop below does not run over a growing vector.
    batch.swap(results_);
    if (batch.empty()) {
        return 0;
    }
    // Handed over together, so that the game can save its credits once for all of them;
    // its finishes then reach the journal in one save too.
    platform::PurchaseServiceListener* told = listener_;
    if (told != nullptr) {
        told->onResultsBegin();
    }
    delivering_ = true;
    for (Queued& queued : batch) {
        // Looked up again for each result, since a result may clear the listener. A success
        // dropped here is still in open_, so setting a listener later queues it again; dropped
        // results count in the returned number.
        if (listener_ == nullptr) {
            engine::log(engine::LogLevel::Warning, "purchase",
                        "no listener for the " + queued.what + "; dropped");
            continue;
        }
        queued.result(*listener_);
    }
    if (told != nullptr) {
        told->onResultsEnd();
    }
    // Cleared before saving, because saveJournal() would otherwise only set the flag again.
    // Finishes made inside onResultsEnd() are covered by this one save too.
    delivering_ = false;
    if (std::exchange(journalChanged_, false)) {
        saveJournal();
    }
    return batch.size();
}

}  // namespace desktop
