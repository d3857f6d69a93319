#include "desktop/standins/PurchaseStandIn.h"

#include <gtest/gtest.h>

#include "platform/GlobalPlatform.h"
#include "tests/support/FakeHost.h"

namespace {

using desktop::PurchaseOutcome;
using desktop::PurchaseStandIn;
using testing_support::CapturedLog;

// Writes down every slot the service calls, in order.
class RecordingListener final : public platform::PurchaseServiceListener {
public:
    // Each slot adds one short text, so a single comparison of the list checks kind, product and
    // order together.
    void onInitialised(bool ok) override { seen.push_back(ok ? "initialised" : "not initialised"); }
    void onPurchaseSucceeded(const platform::Product& p) override {
        seen.push_back("succeeded " + p.id);
    }
    void onPurchaseFailed(const platform::Product& p, const std::string& message) override {
        seen.push_back("failed " + p.id);
        // Checked here so that each failure reported in these tests must carry some message,
        // whatever else the test compares.
        EXPECT_FALSE(message.empty());
    }
    void onPurchaseCancelled(const platform::Product& p) override {
        seen.push_back("cancelled " + p.id);
    }
    void onPurchaseRestored(const platform::Product& p) override {
        seen.push_back("restored " + p.id);
    }
    void onProductListReceived(const std::vector<platform::Product>& products) override {
        seen.push_back("products " + std::to_string(products.size()));
    }
    void onProductListFailed(const std::string&) override { seen.push_back("products failed"); }
    void onRestoreFinished(bool, const std::string&) override { seen.push_back("restored all"); }

    std::vector<std::string> seen;
};

class PurchaseStandInTest : public ::testing::Test {
protected:
    // The listener is set in the constructor body, when the members below already exist. They are
    // destroyed in reverse order, so the store goes before the listener it points to.
    PurchaseStandInTest() { store.setListener(&listener); }

    RecordingListener listener;
    PurchaseStandIn store;
    // Makes this store the one that GlobalPlatform::Buy reaches. It is declared last so that it is
    // gone before the store it refers to.
    platform::ScopedPurchaseService install{store};
};

struct OutcomeCase {
    const char* label;
    PurchaseOutcome outcome;
    // The expected texts in order. Their number is also what deliverResults must return.
    std::vector<std::string> reported;
};

class PurchaseOutcomes : public PurchaseStandInTest,
                         public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(PurchaseOutcomes, ArriveOnlyWhenResultsAreDelivered) {
    const OutcomeCase& c = GetParam();
    store.scriptNext(c.outcome);
    GlobalPlatform::Buy(4);
    EXPECT_TRUE(listener.seen.empty()) << "nothing is reported from inside the purchase";
    EXPECT_EQ(store.deliverResults(), c.reported.size());
    EXPECT_EQ(listener.seen, c.reported);
    // The request is recorded whatever the outcome, even when no answer ever comes. Pack 4 stands
    // for this product.
    EXPECT_EQ(store.requested(), std::vector<std::string>{"com.quenbrook.gold1280"});
    EXPECT_EQ(store.deliverResults(), 0U) << "each result is delivered once";
}

// NeverAnswer and AskPlayer look alike here because both deliver nothing. The difference is that a
// purchase under AskPlayer stays waiting and can still be answered.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PurchaseOutcomes,
    ::testing::Values(
        OutcomeCase{"Succeed", PurchaseOutcome::Succeed, {"succeeded com.quenbrook.gold1280"}},
        OutcomeCase{"Fail", PurchaseOutcome::Fail, {"failed com.quenbrook.gold1280"}},
        OutcomeCase{"Cancel", PurchaseOutcome::Cancel, {"cancelled com.quenbrook.gold1280"}},
        OutcomeCase{"NeverAnswer", PurchaseOutcome::NeverAnswer, {}},
        OutcomeCase{"AnswerTwice",
                    PurchaseOutcome::AnswerTwice,
                    {"succeeded com.quenbrook.gold1280", "succeeded com.quenbrook.gold1280"}},
        OutcomeCase{"AskPlayerWithoutAnAnswer", PurchaseOutcome::AskPlayer, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PurchaseStandInTest, ScriptedOutcomesAreUsedInOrderThenTheDefault) {
    store.scriptNext(PurchaseOutcome::Fail);
    store.scriptNext(PurchaseOutcome::Succeed);
    // Setting the default leaves the script alone: the first two purchases use up Fail and
    // Succeed, and the third finds the script empty and is cancelled.
    store.setDefaultOutcome(PurchaseOutcome::Cancel);
    GlobalPlatform::Buy(1);
    GlobalPlatform::Buy(2);
    GlobalPlatform::Buy(3);
    store.deliverResults();
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"failed com.quenbrook.gold60",
                                                       "succeeded com.quenbrook.gold180",
                                                       "cancelled com.quenbrook.gold300"}));
}

TEST_F(PurchaseStandInTest, ThePlayerConfirmsOrDeclinesTheOldestPurchaseFirst) {
    // With no script and no default set, a purchase waits for the player, so both of these are
    // held back.
    GlobalPlatform::Buy(1);
    GlobalPlatform::Buy(2);
    EXPECT_EQ(store.waitingForPlayer(), 2U);
    EXPECT_TRUE(store.answerPlayer(false));
    EXPECT_TRUE(store.answerPlayer(true));
    EXPECT_FALSE(store.answerPlayer(true)) << "no purchase left to answer";
    // An answer decides the outcome but only queues the result; the listener still has to wait for
    // the delivery.
    EXPECT_TRUE(listener.seen.empty());
    store.deliverResults();
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"cancelled com.quenbrook.gold60",
                                                       "succeeded com.quenbrook.gold180"}));
}

// A confirm form on a screen of the shell's own (the page's overlay) is shown once for
// each waiting purchase, oldest first, and taken away when answered.
TEST_F(PurchaseStandInTest, AConfirmScreenOfTheShellsOwnAsksAboutEachPurchaseOnce) {
    std::vector<std::string> shown;
    // The store calls this with words to put a form up and with null to take it down. The question
    // is copied into the list at once.
    store.setConfirmScreen([&](const PurchaseStandIn::FormWords* words) {
        shown.push_back(words != nullptr ? words->question : "(gone)");
    });
    GlobalPlatform::Buy(1);
    GlobalPlatform::Buy(2);
    // Two deliveries in a row must not ask the same question twice.
    store.deliverResults();
    store.deliverResults();
    EXPECT_TRUE(store.answerPlayer(true));
    // No delivery lies between the two answers, yet the second question must have been shown and
    // removed as well.
    EXPECT_TRUE(store.answerPlayer(false));
    store.deliverResults();
    EXPECT_EQ(shown, (std::vector<std::string>{"Buy 62 Gold for $0.99?", "(gone)",
                                               "Buy 188 Gold for $2.99?", "(gone)"}));
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"succeeded com.quenbrook.gold60",
                                                       "cancelled com.quenbrook.gold180"}));
}

TEST_F(PurchaseStandInTest, AProductTheStoreDoesNotSellFails) {
    // With success as the default, the failure can only come from the product being unknown.
    store.setDefaultOutcome(PurchaseOutcome::Succeed);
    store.purchase("com.example.unknown");
    store.deliverResults();
    EXPECT_EQ(listener.seen, std::vector<std::string>{"failed com.example.unknown"});
}

TEST_F(PurchaseStandInTest, InitialisingAndTheProductListAnswerLater) {
    store.initialise();
    store.refreshProducts();
    // Changed between two requests. The first still lists four products, so availability counts at
    // the time of the request, not of the delivery.
    store.setProductListAvailable(false);
    store.refreshProducts();
    EXPECT_TRUE(listener.seen.empty());
    store.deliverResults();
    EXPECT_EQ(listener.seen,
              (std::vector<std::string>{"initialised", "products 4", "products failed"}));
}

TEST_F(PurchaseStandInTest, ResultsWithoutAListenerAreDroppedAndLogged) {
    store.scriptNext(PurchaseOutcome::Succeed);
    GlobalPlatform::Buy(3);
    // Removed after the purchase, so a result is already queued. It still counts as handed over,
    // and one log line takes the place of the callback.
    store.setListener(nullptr);
    CapturedLog log;
    EXPECT_EQ(store.deliverResults(), 1U);
    EXPECT_EQ(log.lines().size(), 1U);
    EXPECT_TRUE(listener.seen.empty());
}

TEST_F(PurchaseStandInTest, TheDefaultCatalogueSellsTheFourGoldPacks) {
    const auto catalogue = PurchaseStandIn::goldPackCatalogue();
    ASSERT_EQ(catalogue.size(), 4U);
    for (std::int32_t pack = 1; pack <= 4; ++pack) {
        // Packs count from 1 and the catalogue from 0, so pack 4 is compared with entry 3.
        // Reordering the catalogue would break this match.
        EXPECT_EQ(catalogue[static_cast<std::size_t>(pack - 1)].id,
                  *GlobalPlatform::productForPack(pack));
    }
}

// The five store-promotion slots have defaults, so a listener need not implement them.
TEST_F(PurchaseStandInTest, StorePromotionSlotsDefaultToNothing) {
    // Called through the base class, as a service would call them. RecordingListener overrides
    // none of the five, so its list must stay empty.
    platform::PurchaseServiceListener& base = listener;
    base.onStorePaymentRequested("com.quenbrook.gold60");
    base.onStorePromotionOrderFetched({}, "");
    base.onStorePromotionVisibilityFetched("com.quenbrook.gold60", true, "");
    base.onStorePromotionOrderUpdated("");
    base.onStorePromotionVisibilityUpdated("");
    EXPECT_TRUE(listener.seen.empty());
}

}  // namespace
