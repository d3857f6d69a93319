/*
 * Opens one prompt panel at a time in a new running scene, taps its widgets by name, and checks
 * gold, stored settings, host calls and whether the panel left its parent. Every test starts with
 * open(), which returns null after a recorded failure, so callers assert the pointer first. A test
 * that looks at a panel after answering it holds a RefPtr from before the tap. Checks after
 * openStore() read a new store on the same file, so they see only what was written out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/store/NotificationCenter.h"
#include "engine/ui/TextAtlas.h"
#include "screens/GameAds.h"
#include "screens/GameRate.h"
#include "screens/GameSign.h"
#include "state/GameNotifications.h"
#include "tests/screens/ScreensTestSupport.h"

// The daily gift, the promotion and the rate prompt on their shipped layouts: what each
// answer, tapped through the dispatcher, does to the player's state.
namespace screentest {
namespace {

class PromptPanelTest : public ScreensTest {
protected:
    // The panel alone in a fresh running scene, popped in.
    template <class Panel>
    Panel* open() {
        engine::Scene* scene = engine::Scene::create();
        engine::director().replaceScene(scene);
        Panel* panel = Panel::create();
        // Google Test's ASSERT macros need a void function, so a failed creation is recorded with
        // EXPECT and the null goes back to the caller.
        EXPECT_NE(panel, nullptr);
        if (panel != nullptr) {
            scene->addChild(panel);
        }
        runSeconds(0.5);
        return panel;
    }
    // A missing part fails here under its name, but ASSERT_NE returns only from this helper and
    // the calling test runs on.
    void tapPart(const engine::Node* panel, const std::string& name) {
        engine::ui::Widget* widget = widgetIn(panel, name);
        ASSERT_NE(widget, nullptr) << name;
        tap(widget);
    }
    static bool onScreen(const engine::Node* panel) { return panel->getParent() != nullptr; }
};

TEST_F(PromptPanelTest, TheGiftCreditsEightyOnceStampsTodayAndTellsTheScreens) {
    GameManage::Gold = 5;
    int refreshes = 0;
    engine::notifications().addObserver(this, kRefreshPropsNotification, [&] { ++refreshes; });
    GameSign* gift = open<GameSign>();
    ASSERT_NE(gift, nullptr);
    const engine::RefPtr<GameSign> keep(gift);
    // The point is taken while the button is still in place, because the second tap must land
    // there after the first has removed the panel.
    const engine::Vec2 sure = centreOf(widgetIn(gift, "_sure"));
    host.clearRecords();
    sounds->clear();
    touchAt(sure);
    touchAt(sure);         // a second tap on the same place
    gift->continueGame();  // and one that got through to the handler
    // The other answer is tried on the same gift: it must bring neither a second credit nor a
    // reward video, so gold stays at 5 + 80 = 85.
    gift->watchVedio();
    engine::notifications().removeObserver(this, kRefreshPropsNotification);
    EXPECT_EQ(GameManage::Gold, 5 + 80);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(played(kClick), 1);
    EXPECT_FALSE(onScreen(gift));
    EXPECT_FALSE(GameManage::checkSignInTime());
    EXPECT_EQ(stored(keys::kSignIn.step), 1);
    EXPECT_EQ(stored(keys::kGold), 85);
    EXPECT_EQ(hostCalls("showRewardAd"), 0);
}

TEST_F(PromptPanelTest, TheVideoGiftAsksForAVideoAndCreditsAtOnce) {
    host.answer("isVideoAdLoaded", "()I", std::int32_t{1});
    GameSign* gift = open<GameSign>();
    ASSERT_NE(gift, nullptr);
    host.clearRecords();
    tapPart(gift, "_vedio");
    EXPECT_EQ(hostCalls("showRewardAd"), 1);
    // The test reports no finished video and runs no frame after the tap, so the 80 gold comes
    // from the tap itself.
    EXPECT_EQ(GameManage::Gold, 80);
    EXPECT_FALSE(GameManage::checkSignInTime());
}

TEST_F(PromptPanelTest, TheGiftShowsItsAmountOnTheLayout) {
    GameSign* gift = open<GameSign>();
    ASSERT_NE(gift, nullptr);
    const auto* amount =
        dynamic_cast<const engine::ui::TextAtlas*>(widgetIn(gift, "AtlasLabel_mon"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->getString(), std::to_string(GameSign::kGiftGold));
}

TEST_F(PromptPanelTest, FollowingThePromotionEndsItForGood) {
    GameAds* ads = open<GameAds>();
    ASSERT_NE(ads, nullptr);
    const engine::RefPtr<GameAds> keep(ads);
    host.clearRecords();
    tapPart(ads, "_sure");
    EXPECT_EQ(hostCalls("openURL"), 1);
    EXPECT_FALSE(onScreen(ads));
    openStore();  // flushed
    EXPECT_EQ(stored(keys::kIsJumpToDrusset), keys::kPromptNeverAgain);
    EXPECT_FALSE(GameManage::checkJumpAdsTime());
}

TEST_F(PromptPanelTest, DismissingThePromotionOnThreeDaysEndsIt) {
    // The stored count goes 1, 2, 3, 3. The panel is opened directly, without asking
    // checkJumpAdsTime(), so day 4 can show that the count stops at 3.
    for (int day = 1; day <= 4; ++day) {
        calendar->set(2024, 5, day);
        GameAds* ads = open<GameAds>();
        ASSERT_NE(ads, nullptr);
        const engine::RefPtr<GameAds> keep(ads);
        tapPart(ads, "_close");
        EXPECT_FALSE(onScreen(ads)) << "day " << day;
        EXPECT_FALSE(GameManage::checkJumpAdsTime()) << "day " << day;
        openStore();
        EXPECT_EQ(stored(keys::kIsJumpToDrusset), std::min(day, 3)) << "day " << day;
    }
    EXPECT_EQ(hostCalls("openURL"), 0);
}

TEST_F(PromptPanelTest, RatingGivesAHundredGoldOnceAndEndsThePrompt) {
    GameManage::Gold = 7;
    GameRate* rate = open<GameRate>();
    ASSERT_NE(rate, nullptr);
    const engine::RefPtr<GameRate> keep(rate);
    host.clearRecords();
    // The widget names run against their effect: "_no" is the one that rates and pays, while
    // "_yes" dismisses the prompt.
    tapPart(rate, "_no");
    rate->goRate();  // a second answer that got through to the handler
    EXPECT_EQ(GameManage::Gold, 107);
    EXPECT_EQ(hostCalls("openURL"), 1);
    EXPECT_FALSE(onScreen(rate));
    openStore();
    EXPECT_EQ(stored(keys::kIsRated), keys::kPromptNeverAgain);
    EXPECT_EQ(stored(keys::kGold), 107);
    EXPECT_FALSE(GameManage::checkChoujiangTime());
}

TEST_F(PromptPanelTest, DismissingTheRatePromptCountsUpAndGivesNothing) {
    for (int day = 1; day <= 4; ++day) {
        calendar->set(2024, 5, day);
        GameRate* rate = open<GameRate>();
        ASSERT_NE(rate, nullptr);
        const engine::RefPtr<GameRate> keep(rate);
        tapPart(rate, "_yes");
        EXPECT_FALSE(onScreen(rate)) << "day " << day;
        EXPECT_FALSE(GameManage::checkChoujiangTime()) << "day " << day;
        openStore();
        EXPECT_EQ(stored(keys::kIsRated), std::min(day, 3)) << "day " << day;
    }
    // Host records are not cleared in this test, so the zero calls below cover opening as well as
    // dismissing on all four days.
    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_EQ(hostCalls("openURL"), 0);
}

}  // namespace
}  // namespace screentest
