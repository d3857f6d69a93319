// The shop on its shipped layout: over a level in play and over a screen without one, its
// packs, its video offer and its count of videos a day, closing, and that nothing under it
// can be touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/store/NotificationCenter.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Text.h"
#include "screens/GameBuy.h"
#include "screens/GamePause.h"
#include "screens/MainMenuLayer.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "state/GameNotifications.h"
#include "state/PurchaseListener.h"
#include "state/SettingsKeys.h"
#include "tests/screens/shop/ShopTestSupport.h"

namespace {

namespace keys = settings_keys;
using shoptest::ShopTest;

using shoptest::kClick;

// --- Nothing under the shop ---

// Where a tap under the shop would land, and what it would have done there.
struct UnderCase {
    const char* name;
    const char* hudButton;  // nullptr: the board's first pair, tapped tile by tile
};

class UnderTheShop : public ShopTest, public ::testing::WithParamInterface<UnderCase> {
protected:
    // A point the board takes for the cell's tile and no button of the shop lies on.
    std::optional<engine::Vec2> besideTheButtons(const GameBuy* shop, int cell) const {
        // Scans the tile's sprite in steps of four units from its lower left corner and returns
        // the first point that passes. A free gap narrower than four units can be missed.
        const engine::Sprite* sprite = tile(cell);
        const engine::Size size = sprite->getContentSize();
        const GridPoint want = game->PointFromIndex(cell);
        for (float y = 0; y < size.height; y += 4.0f) {
            for (float x = 0; x < size.width; x += 4.0f) {
                const engine::Vec2 at = sprite->convertToWorldSpace({x, y});
                // Asks the board itself which cell it sees at the point, since a point inside the
                // sprite need not be one the board counts to that cell.
                const GridPoint seen = game->pointOfView(at);
                if (seen.x == want.x && seen.y == want.y && !isOnButton(shop, at)) {
                    return at;
                }
            }
        }
        // The caller has to treat this as a failure: with no free point the test could not tell a
        // blocked tap from one that was not made.
        return std::nullopt;
    }
};

// Each target would leave a different trace if the tap went through: cleared tiles, a pause panel,
// a second shop or a spent bomb.
INSTANTIATE_TEST_SUITE_P(Cases, UnderTheShop,
                         ::testing::Values(UnderCase{"BoardPair", nullptr},
                                           UnderCase{"PauseButton", "_pause"},
                                           UnderCase{"GoldButton", "_money"},
                                           UnderCase{"BombButton", "_bomb"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each run makes one kind of tap but checks for all the traces, so a tap that reached the wrong
// target is noticed too.
TEST_P(UnderTheShop, TapsBesideTheShopsButtonsDoNothing) {
    playFour();
    // The outer two make a pair.
    setPictures({{0, 1}, {2, 2}, {4, 2}, {6, 1}});
    // One bomb in hand, so that a tap reaching the bomb button would have something to spend.
    GameManage::bombNum = 1;
    GameBuy* shop = shopByButton();
    ASSERT_NE(shop, nullptr);
    // The shop has to have stopped the level already; otherwise the frozen clock below would mean
    // nothing.
    ASSERT_FALSE(GameManage::GameState);
    const float frozen = game->timeLeft;
    const int tiles = tilesOnBoard();
    sounds->clear();
    if (GetParam().hudButton == nullptr) {
        // Cells 0 and 6 hold the same picture. Were both taps to reach the board, the pair could
        // clear and leave two tiles of the four.
        for (int cell : {0, 6}) {
            const std::optional<engine::Vec2> at = besideTheButtons(shop, cell);
            ASSERT_TRUE(at.has_value()) << "the shop's buttons cover all of cell " << cell;
            touchAt(*at);
        }
    } else {
        const engine::Vec2 at = middleOf(widget(GetParam().hudButton));
        // Guards the test itself: if the layout put a shop button over this point, the tap would
        // press that button and say nothing about what lies beneath.
        ASSERT_FALSE(isOnButton(shop, at)) << "the shop has a button over it";
        touchAt(at);
    }
    EXPECT_EQ(tilesOnBoard(), tiles);
    EXPECT_EQ(game->clearedPairs, 0);
    EXPECT_EQ(GameManage::bombNum, 1);
    // Exactly one: none would mean that the tap closed the shop, two that it reached the gold
    // button below.
    EXPECT_EQ(panelsIn<GameBuy>(scene()).size(), 1u);
    EXPECT_TRUE(panelsIn<GamePause>(scene()).empty());
    EXPECT_EQ(played(kClick), 0);
    EXPECT_FALSE(GameManage::GameState);
    // The flag alone does not show that the clock stands still, so two seconds are run and the
    // time left is compared.
    runSeconds(2.0);
    EXPECT_FLOAT_EQ(game->timeLeft, frozen) << "the clock ran under the shop";
}

// --- Closing ---

struct CloseCase {
    const char* name;
    const char* button;
    // Chooses how the shop is opened: by the button of a level in play, or over a scene without
    // one.
    bool duringPlay;
    bool stateBefore;  // GameManage::GameState before closing, away from play
    bool stateAfter;
};

class Closing : public ShopTest, public ::testing::WithParamInterface<CloseCase> {};

// Away from play both values of the state are needed: a shop that simply set it to true on closing
// would pass MenuKeepsTrue and fail MenuKeepsFalse.
INSTANTIATE_TEST_SUITE_P(
    Cases, Closing,
    ::testing::Values(CloseCase{"PlayTopButton", "_close", true, false, true},
                      CloseCase{"PlayBackButton", "_close_0", true, false, true},
                      CloseCase{"MenuKeepsFalse", "_close", false, false, false},
                      CloseCase{"MenuKeepsTrue", "_close_0", false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Closing, DuringPlayTheClockRunsAgainElsewhereTheStateIsLeftAlone) {
    const CloseCase& c = GetParam();
    GameBuy* shop = nullptr;
    if (c.duringPlay) {
        playFour();
        // In play the button's own path sets the state, so stateBefore is not applied here.
        shop = shopByButton();
    } else {
        // Set before the shop opens, so a change made by opening it would be caught as well as one
        // made by closing it.
        GameManage::GameState = c.stateBefore;
        shop = openOver<GameBuy>();
    }
    ASSERT_NE(shop, nullptr);
    // The shop is removed by the tap and then asked whether it is on the screen, so it has to stay
    // alive.
    const engine::RefPtr<GameBuy> keep(shop);
    sounds->clear();
    tapPart(shop, c.button);
    EXPECT_FALSE(onScreen(shop));
    EXPECT_EQ(played(kClick), 1);
    EXPECT_EQ(GameManage::GameState, c.stateAfter);
    if (c.duringPlay) {
        // The true state has to mean a running clock: after one more second the time left must be
        // smaller.
        const float before = game->timeLeft;
        runSeconds(1.0);
        EXPECT_LT(game->timeLeft, before);
    }
}

// --- Packs ---

class Packs : public ShopTest, public ::testing::WithParamInterface<int> {};

// Packs count from 1, as their button names do. With no name function the framework numbers the
// tests from 0, so a failure in Packs/0 concerns pack 1.
INSTANTIATE_TEST_SUITE_P(Cases, Packs, ::testing::Values(1, 2, 3, 4));

TEST_P(Packs, APackButtonBuysItsPackBehindTheWaitOverlay) {
    const int pack = GetParam();
    // In pack order; pack 1 is at index 0, hence the pack - 1 below.
    const char* products[] = {"com.quenbrook.gold60", "com.quenbrook.gold180",
                              "com.quenbrook.gold300", "com.quenbrook.gold1280"};
    playFour();
    GameBuy* shop = shopByButton();
    ASSERT_NE(shop, nullptr);
    sounds->clear();
    tapPart(shop, "_money" + std::to_string(pack));
    ASSERT_EQ(purchases.bought.size(), 1u);
    EXPECT_EQ(purchases.bought.front(), products[pack - 1]);
    EXPECT_EQ(played(kClick), 1);
    // The game holds the overlay in a shared pointer of a more general type; the cast also checks
    // that the right kind of layer is up.
    const auto* overlay = dynamic_cast<PurchaseVerifyingLayer*>(GameManage::pPurchaseLayer);
    ASSERT_NE(overlay, nullptr);
    // As a child of the shop the overlay leaves with it, and its order among the shop's children
    // puts it over the buttons.
    EXPECT_EQ(overlay->getParent(), shop) << "the overlay is not on the shop";
    EXPECT_EQ(overlay->getLocalZOrder(), GameBuy::kOverlayZOrder);
    // The shop stays, and behind the overlay its other packs are out of reach.
    EXPECT_TRUE(onScreen(shop));
    // Picks another pack without leaving the range: 1 gives 2, 3 gives 4, and 4 wraps to 1.
    tapPart(shop, "_money" + std::to_string(pack % 4 + 1));
    EXPECT_EQ(purchases.bought.size(), 1u);
    // Waiting for the store must not start the level again beneath the shop.
    EXPECT_FALSE(GameManage::GameState);
}

// Each pack shows its price as the store reported it, in the store's own words; a pack
// whose price the store has not told shows no plaque rather than a made-up one.
TEST_F(ShopTest, PacksShowThePriceTheStoreReported) {
    PurchaseListener listener;
    // The prices differ in currency sign, its place and the decimal mark, so any parsing or
    // reformatting would show. The last product is none of the shop's packs and has to do no harm.
    listener.onProductListReceived({{"com.quenbrook.gold60", "62 Gold", "", "$0.99"},
                                    {"com.quenbrook.gold180", "188 Gold", "", "¥18.00"},
                                    {"com.quenbrook.gold300", "340 Gold", "", "4,99 €"},
                                    {"com.quenbrook.gold1280", "1568 Gold", "", "£19.99"},
                                    {"com.other.game", "", "", "$100"}});
    // Opened after the list has arrived, since the prices have to be known outside the shop and
    // filled in when it is made.
    GameBuy* shop = openOver<GameBuy>();
    ASSERT_NE(shop, nullptr);
    const char* expected[] = {"$0.99", "¥18.00", "4,99 €", "£19.99"};
    for (int pack = 1; pack <= 4; ++pack) {
        engine::ui::Widget* plaque = part(shop, "_price" + std::to_string(pack));
        ASSERT_NE(plaque, nullptr) << pack;
        EXPECT_TRUE(plaque->isVisible()) << pack;
        EXPECT_EQ(plaque->getParent(), part(shop, "_money" + std::to_string(pack)))
            << "the price stands on its own pack";
        // Searched within the plaque and not the whole shop, because each of the four plaques has
        // a text of this same name.
        const auto* text = engine::ui::findChildByName<engine::ui::Text>(plaque, "_priceText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), expected[pack - 1]);
    }
    // The first shop goes before the second list comes, so the checks below are about a newly made
    // shop.
    shop->removeFromParent();

    // This list names one pack, with an empty price, and leaves out the other three.
    listener.onProductListReceived({{"com.quenbrook.gold180", "188 Gold", "", ""}});
    shop = openOver<GameBuy>();
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(part(shop, "_price2")->isVisible()) << "a price the store left out";
    // A pack that a later list does not mention keeps the price told before: pack 1 still shows
    // its plaque, while pack 2 loses its own to the empty price.
    EXPECT_TRUE(part(shop, "_price1")->isVisible());
}

TEST_F(ShopTest, ASenderThatIsNoPackBuysNothing) {
    GameBuy* shop = openOver<GameBuy>();
    ASSERT_NE(shop, nullptr);
    // The names sit just outside what is accepted: no number, the numbers beside 1 to 4, a letter
    // in place of the digit, and a valid digit after the wrong word.
    for (const char* name : {"", "_money", "_money0", "_money5", "_money9", "_moneyX", "_buy1"}) {
        engine::ui::Widget* sender = engine::ui::Widget::create();
        sender->setName(name);
        shop->buy(sender, GameBuy::TouchEventType::Ended);
    }
    // A missing sender has to be turned away before its name is read.
    shop->buy(nullptr, GameBuy::TouchEventType::Ended);
    EXPECT_TRUE(purchases.bought.empty());
    // No overlay may come up either, or the player would wait for a purchase that was not started.
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
}

TEST_F(ShopTest, OnlyTheEndOfATouchBuys) {
    GameBuy* shop = openOver<GameBuy>();
    ASSERT_NE(shop, nullptr);
    engine::ui::Widget* pack = part(shop, "_money2");
    ASSERT_NE(pack, nullptr);
    // A finger that slides off or is taken away by the system must not cost money, so the three
    // other stages of a touch are tried on a valid pack.
    for (auto type : {GameBuy::TouchEventType::Began, GameBuy::TouchEventType::Moved,
                      GameBuy::TouchEventType::Canceled}) {
        shop->buy(pack, type);
    }
    EXPECT_TRUE(purchases.bought.empty());
    // The same sender now buys, which shows that the stage of the touch, and not the button,
    // stopped the calls above.
    shop->buy(pack, GameBuy::TouchEventType::Ended);
    EXPECT_EQ(purchases.bought.size(), 1u);
}

// --- The video offer ---

TEST_F(ShopTest, TheOfferStartsOffEvenWithAVideoReadyAndLightsAtTheNextWord) {
    // Either notification has to make the shop look again, so the whole round of off, on and off
    // is run for each with a new shop.
    for (const char* word : {kRefreshVideoAdsNotification, kRefreshPropsNotification}) {
        setVideoReady(true);
        GameBuy* shop = openOver<GameBuy>();
        ASSERT_NE(shop, nullptr);
        // The host has a video already, yet the offer waits: opening the shop does not light it.
        EXPECT_TRUE(offerHidden(shop)) << word;
        engine::notifications().post(word);
        EXPECT_TRUE(offerShown(shop)) << word;
        // The host has no video any more.
        setVideoReady(false);
        engine::notifications().post(word);
        EXPECT_TRUE(offerHidden(shop)) << word;
        // Closes this shop before the next round, so that one shop at a time answers the posts and
        // the observer counts below can reach zero.
        shop->continueGame();
    }
    EXPECT_EQ(engine::notifications().observerCount(kRefreshVideoAdsNotification), 0u)
        << "a closed shop still listens";
    EXPECT_EQ(engine::notifications().observerCount(kRefreshPropsNotification), 0u);
}

struct OfferCase {
    // The stored count of videos already started; it is the start that counts, not the end.
    int watched;
    bool ready;
    bool shown;
    // False from five on: the daily count has to be tested first, so that the host is not asked
    // for a video that could not be offered.
    bool hostAsked;
};

class Offer : public ShopTest, public ::testing::WithParamInterface<OfferCase> {};

// 4 and 5 lie on the two sides of the limit. 9 shows that a count beyond the limit also keeps the
// offer off, which a test for exactly five would miss.
INSTANTIATE_TEST_SUITE_P(Cases, Offer,
                         ::testing::Values(OfferCase{0, true, true, true},
                                           OfferCase{4, true, true, true},
                                           OfferCase{4, false, false, true},
                                           OfferCase{5, true, false, false},
                                           OfferCase{9, true, false, false}),
                         [](const auto& info) {
                             return "Watched" + std::to_string(info.param.watched) +
                                    (info.param.ready ? "Ready" : "NoVideo");
                         });

TEST_P(Offer, ShownWhileAVideoIsReadyAndFewerThanFiveWereStarted) {
    const OfferCase& c = GetParam();
    engine::settings().setInteger(keys::kVedioWatchTime, c.watched);
    setVideoReady(c.ready);
    GameBuy* shop = openOver<GameBuy>();
    ASSERT_NE(shop, nullptr);
    // Opening the shop may ask the host as well; after this the records hold only what setAdState
    // causes.
    host.clearRecords();
    shop->setAdState();
    EXPECT_EQ(offerShown(shop), c.shown);
    // Both helpers are asked because an offer that is half switched off could be neither shown nor
    // hidden, and would slip past a single check.
    EXPECT_EQ(offerHidden(shop), !c.shown);
    EXPECT_EQ(hostCalls("isVideoAdLoaded"), c.hostAsked ? 1 : 0);
}

TEST_F(ShopTest, FiveVideosBetweenTwoDailyResets) {
    // Today's gift is taken: the menu will not reset the count today.
    GameManage::writeSignInTime();
    setVideoReady(true);
    GameBuy* shop = openOver<GameBuy>();
    ASSERT_NE(shop, nullptr);
    host.clearRecords();
    sounds->clear();
    // Seven tries, two more than allowed, so that the last two have to be refused even though a
    // video is ready and announced.
    for (int video = 1; video <= 7; ++video) {
        // The host announces a loaded video before each try.
        engine::notifications().post(kRefreshVideoAdsNotification);
        tapPart(shop, "_vedio");
        // Each tap switches the offer off until the next announcement, whether or not the limit
        // has been reached.
        EXPECT_TRUE(offerHidden(shop)) << "video " << video;
    }
    // Tries 1 to 5 reach the host and 6 and 7 do not; the stored count has to stop at the same
    // number.
    EXPECT_EQ(hostCalls("showRewardAd"), GameBuy::kVideosPerDay);
    EXPECT_EQ(storedInteger(keys::kVedioWatchTime, -1), GameBuy::kVideosPerDay) << "not flushed";
    EXPECT_EQ(played(kClick), 0) << "the video button is silent";
    shop->continueGame();

    // The same day the menu keeps the count; the next day it starts again.
    for (int day : {15, 16}) {
        // The day is set before the menu is made, because the menu decides on the reset by the
        // calendar. Day 15 is the day on which the gift was taken.
        calendar->set(2024, 3, day);
        engine::Scene* menu = MainMenuLayer::scene();
        ASSERT_NE(menu, nullptr);
        engine::director().replaceScene(menu);
        runFrames(2);
        // A new shop in the menu's own scene; the one used above belonged to the scene that has
        // been replaced.
        GameBuy* later = GameBuy::create();
        ASSERT_NE(later, nullptr);
        menu->addChild(later);
        runSeconds(kPopInSeconds);
        // A new shop starts with its offer off, so without this post the check would fail on day
        // 16 as well.
        engine::notifications().post(kRefreshVideoAdsNotification);
        EXPECT_EQ(offerShown(later), day == 16) << "day " << day;
        later->continueGame();
    }
}

TEST_F(ShopTest, ATapOnASwitchedOffOfferStartsNoVideo) {
    // The host is ready, so the offer's own state is the one thing left to stop the video.
    setVideoReady(true);
    GameBuy* shop = openOver<GameBuy>();
    ASSERT_NE(shop, nullptr);
    host.clearRecords();
    tapPart(shop, "_vedio");
    // Called directly, past the button, so the handler has to check the offer for itself. A
    // refused try must not use up one of the day's videos either.
    shop->playAds();
    EXPECT_EQ(hostCalls("showRewardAd"), 0);
    EXPECT_EQ(engine::settings().getInteger(keys::kVedioWatchTime, 0), 0);
}

// --- Its layout ---

TEST_F(ShopTest, TheBodyPopsInOverAVeilAndTheGlowIsHidden) {
    // Made and added by hand, since the body has to be seen before any frame of the pop-in has
    // run.
    GameBuy* shop = GameBuy::create();
    ASSERT_NE(shop, nullptr);
    scene()->addChild(shop);
    EXPECT_EQ(shop->getColor(), (engine::Color3B{32, 42, 54}));
    EXPECT_EQ(shop->getOpacity(), GameBuy::kVeilAlpha);
    EXPECT_EQ(shop->getContentSize(), engine::director().getVisibleSize());
    ASSERT_NE(shop->rootWidget, nullptr);
    EXPECT_EQ(shop->rootWidget->getLocalZOrder(), 40);
    EXPECT_FALSE(part(shop, "_bg2")->isVisible());
    EXPECT_TRUE(part(shop, "_buyDesc")->isIgnoreContentAdaptWithSize());
    engine::ui::Widget* body = part(shop, "_bg");
    // The body starts from nothing; a full-sized body here would flash up for a moment before the
    // pop-in began.
    EXPECT_FLOAT_EQ(body->getScale(), 0.0f);
    // Over, under, then in place.
    float largest = 0.0f;
    // One frame at a time, keeping the largest scale seen: the overshoot is brief and a single
    // longer run could step over it.
    for (int frame = 0; frame < 12; ++frame) {
        runFrames(1);
        largest = std::max(largest, body->getScale());
    }
    // The tolerance is there because the frames need not fall exactly on the peak of 1.05.
    EXPECT_NEAR(largest, 1.05f, 0.01f);
    runSeconds(kPopInSeconds);
    EXPECT_FLOAT_EQ(body->getScale(), 1.0f);
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_F(ShopTest, AShopWithoutItsLayoutSaysSoAndClosesOnAnyTap) {
    // Spoils the layout before the shop is made, so that loading it fails.
    writePanelLayout(GameBuy::kLayoutFile, "{ not a layout");
    playFour();
    // Drops whatever setting up the level has logged, so that the first line checked below comes
    // from opening the shop.
    logLines.clear();
    GameBuy* shop = shopByButton();
    ASSERT_NE(shop, nullptr);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.front().find(GameBuy::kLayoutFile), std::string::npos) << logLines.front();
    // Aimed at the pause button on purpose: the tap has to close the empty shop without also
    // pausing the level beneath it.
    touchAt(middleOf(widget("_pause")));
    EXPECT_TRUE(panelsIn<GamePause>(scene()).empty());
    EXPECT_TRUE(panelsIn<GameBuy>(scene()).empty());
    // A shop without buttons must still give the level back, or the player would be stuck in a
    // stopped game.
    EXPECT_TRUE(GameManage::GameState);
}

}  // namespace
