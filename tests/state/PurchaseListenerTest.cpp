/*
 * Calls the purchase listener directly with store results and checks what each one leaves behind.
 * The fixture takes the listener from the recording purchase service, so the tests call the same
 * object the game registered at launch. A result can show in four places: the gold in memory, the
 * settings store, the settings file on disk and the count of "refreshProps" posts. Prices are read
 * back through the listener's static lookup by pack number.
 */
#include "state/PurchaseListener.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/store/NotificationCenter.h"
#include "engine/store/SettingsStore.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/state/StateTestSupport.h"

namespace {

namespace keys = settings_keys;

platform::Product product(const std::string& id) {
    return {id, "Gold", "A pile of gold", "0.99"};
}

// The listener as the purchase service received it at launch, and the "refreshProps"
// posts it causes.
class PurchaseListenerTest : public state_test::StateTest {
protected:
    PurchaseListenerTest() {
        // By its name, as the screens that observe it know it.
        engine::notifications().addObserver(this, "refreshProps", [this] { ++refreshPosts; });
    }
    // The observer captures this fixture, so it has to go before the fixture does; a later post
    // would otherwise run on a destroyed object.
    ~PurchaseListenerTest() override { engine::notifications().removeAllObservers(this); }

    // Creating the game state is what hands the listener to the service, so the pointer can be
    // read only afterwards.
    void SetUp() override {
        GameManage::getInstance();
        listener = purchases.listener;
        ASSERT_NE(listener, nullptr);
    }

    // Opens a second store on the same file, so gold that is set but not yet flushed does not
    // show. The fallback of -1 tells a missing entry from a saved 0.
    int onDiskGold() const {
        return engine::SettingsStore(settingsFile()).getInteger(keys::kGold, -1);
    }

    platform::PurchaseServiceListener* listener = nullptr;
    int refreshPosts = 0;
};

// The listener only maps results to packs; it keeps nothing of its own.
static_assert(sizeof(PurchaseListener) == sizeof(platform::PurchaseServiceListener));

TEST_F(PurchaseListenerTest, ProductsMapToPacksInPackOrder) {
    EXPECT_EQ(PurchaseListener::packOfProduct("com.quenbrook.gold60"), 1);
    EXPECT_EQ(PurchaseListener::packOfProduct("com.quenbrook.gold180"), 2);
    EXPECT_EQ(PurchaseListener::packOfProduct("com.quenbrook.gold300"), 3);
    EXPECT_EQ(PurchaseListener::packOfProduct("com.quenbrook.gold1280"), 4);
    // This id is a prefix of all four real ones, so only an exact match passes.
    EXPECT_EQ(PurchaseListener::packOfProduct("com.quenbrook.gold"), std::nullopt);
    EXPECT_EQ(PurchaseListener::packOfProduct(""), std::nullopt);
}

// The shop shows the store's prices: asked for once the service is ready, kept per pack,
// other products left alone.
TEST_F(PurchaseListenerTest, TheStoresPricesAreAskedForAndKeptByPack) {
    // Launch has already recorded requests, at least the one that set the listener.
    purchases.requests.clear();
    listener->onInitialised(false);
    EXPECT_TRUE(purchases.requests.empty()) << "a store that failed to start was asked";
    listener->onInitialised(true);
    EXPECT_EQ(purchases.requests, std::vector<std::string>{"refreshProducts"});

    // The order differs from pack order, so prices must be matched by id. The last entry shares
    // the "gold60" ending and would overwrite pack 1 with $9 if only the ending counted.
    listener->onProductListReceived({{"com.quenbrook.gold1280", "", "", "$19.99"},
                                     {"com.quenbrook.gold60", "", "", "$0.99"},
                                     {"com.quenbrook.gold180", "", "", "$2.99"},
                                     {"com.quenbrook.gold300", "", "", "$4.99"},
                                     {"com.elsewhere.gold60", "", "", "$9"}});
    EXPECT_EQ(PurchaseListener::priceOfPack(1), "$0.99");
    EXPECT_EQ(PurchaseListener::priceOfPack(2), "$2.99");
    EXPECT_EQ(PurchaseListener::priceOfPack(3), "$4.99");
    EXPECT_EQ(PurchaseListener::priceOfPack(4), "$19.99");
    // 0 and 5 sit just outside the valid packs 1 to 4.
    for (const std::int32_t pack : {0, 5, -1, INT_MAX}) {
        EXPECT_EQ(PurchaseListener::priceOfPack(pack), "") << pack;
    }
    listener->onProductListReceived({{"com.quenbrook.gold60", "", "", "¥6"}});
    EXPECT_EQ(PurchaseListener::priceOfPack(1), "¥6") << "a new list replaces the price";
    EXPECT_EQ(PurchaseListener::priceOfPack(2), "$2.99");
    EXPECT_EQ(GameManage::Gold, 0) << "a price list is no purchase";
}

// The pack is worth 1568, so the first purchase gives 2 * 1568 = 3136 and sets the first-pay mark;
// the second adds 1568 once, for 4704.
TEST_F(PurchaseListenerTest, FirstPurchaseIsCreditedTwice) {
    listener->onPurchaseSucceeded(product("com.quenbrook.gold1280"));
    EXPECT_EQ(GameManage::Gold, 3136);
    EXPECT_EQ(engine::settings().getInteger(keys::kFirstPay, 0), 1);
    EXPECT_EQ(onDiskGold(), 3136) << "a purchase is flushed at once";

    listener->onPurchaseSucceeded(product("com.quenbrook.gold1280"));
    EXPECT_EQ(GameManage::Gold, 3136 + 1568);
    EXPECT_EQ(onDiskGold(), 3136 + 1568);
    EXPECT_EQ(refreshPosts, 2);
}

TEST_F(PurchaseListenerTest, EachPackCreditsItsGold) {
    const struct {
        const char* id;
        int gold;
    } packs[] = {{"com.quenbrook.gold60", 62},
                 {"com.quenbrook.gold180", 188},
                 {"com.quenbrook.gold300", 340},
                 {"com.quenbrook.gold1280", 1568}};
    // With the first purchase marked as made, each pack gives its plain amount.
    engine::settings().setInteger(keys::kFirstPay, 1);
    for (const auto& pack : packs) {
        SCOPED_TRACE(pack.id);
        // Starting from 5 instead of 0 shows that gold is added, not overwritten: the first pack
        // gives 5 + 62 = 67.
        GameManage::Gold = 5;
        listener->onPurchaseSucceeded(product(pack.id));
        EXPECT_EQ(GameManage::Gold, 5 + pack.gold);
    }
}

TEST_F(PurchaseListenerTest, FailureAndCancelCreditNothingAndKeepTheDoubling) {
    GameManage::Gold = 10;
    listener->onPurchaseFailed(product("com.quenbrook.gold60"), "declined");
    listener->onPurchaseCancelled(product("com.quenbrook.gold60"));
    EXPECT_EQ(GameManage::Gold, 10);
    EXPECT_EQ(engine::settings().getInteger(keys::kFirstPay, 0), 0);
    EXPECT_EQ(refreshPosts, 0);

    // The doubling is still unused, so the pack's 62 counts as 124 and the total is 134.
    listener->onPurchaseSucceeded(product("com.quenbrook.gold60"));
    EXPECT_EQ(GameManage::Gold, 10 + 124);
}

TEST_F(PurchaseListenerTest, OtherResultsChangeNothing) {
    // Starts from a clean store, so a dirty one at the end can only come from the calls below.
    engine::settings().flush();
    GameManage::Gold = 10;
    listener->onInitialised(true);
    listener->onPurchaseSucceeded(product("com.example.other"));
    listener->onPurchaseRestored(product("com.quenbrook.gold60"));
    listener->onProductListReceived({product("com.quenbrook.gold60")});
    listener->onProductListFailed("offline");
    listener->onRestoreFinished(true, "");
    listener->onStorePaymentRequested("com.quenbrook.gold60");
    listener->onStorePromotionOrderFetched({product("com.quenbrook.gold60")}, "");
    listener->onStorePromotionVisibilityFetched("com.quenbrook.gold60", true, "");
    listener->onStorePromotionOrderUpdated("");
    listener->onStorePromotionVisibilityUpdated("");
    listener->onPurchaseFailed(product("com.example.other"), "declined");
    listener->onPurchaseCancelled(product("com.example.other"));
    EXPECT_EQ(GameManage::Gold, 10);
    EXPECT_FALSE(engine::settings().isDirty());
    EXPECT_EQ(refreshPosts, 0);
}

TEST_F(PurchaseListenerTest, GoldFromADamagedStoreStopsAtTheLimit) {
    // Only 10 below the limit, while the doubled pack adds 124: a plain sum would overflow.
    GameManage::Gold = INT_MAX - 10;
    listener->onPurchaseSucceeded(product("com.quenbrook.gold60"));
    EXPECT_EQ(GameManage::Gold, INT_MAX);
}

}  // namespace
