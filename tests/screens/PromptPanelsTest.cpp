#include <gtest/gtest.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/store/NotificationCenter.h"
#include "screens/GameAds.h"
#include "screens/GameRate.h"
#include "screens/GameSign.h"
#include "state/GameNotifications.h"
#include "tests/screens/ScreensTestSupport.h"

// The stand-ins of the daily gift, the promotion and the rate prompt: what each answer
// does to the player's state.
namespace screentest {
namespace {

class PromptPanelTest : public ScreensTest {
protected:
    template <class Panel>
    Panel* open() {
        engine::Scene* scene = engine::Scene::create();
        engine::director().replaceScene(scene);
        Panel* panel = Panel::create();
        EXPECT_NE(panel, nullptr);
        scene->addChild(panel);
        return panel;
    }
    // Taps the choice with the given caption.
    template <class Panel>
    void choose(Panel* panel, const std::string& caption) {
        for (std::size_t i = 0; i < panel->choices().size(); ++i) {
            if (panel->choices()[i].caption == caption) {
                touchAt(panel->choicePosition(i));
                return;
            }
        }
        ADD_FAILURE() << "no choice " << caption;
    }
    static bool onScreen(const engine::Node* panel) { return panel->getParent() != nullptr; }
};

TEST_F(PromptPanelTest, TheGiftCreditsEightyOnceStampsTodayAndTellsTheScreens) {
    GameManage::Gold = 5;
    int refreshes = 0;
    engine::notifications().addObserver(this, kRefreshPropsNotification, [&] { ++refreshes; });
    GameSign* gift = open<GameSign>();
    const engine::RefPtr<GameSign> keep(gift);
    host.clearRecords();
    choose(gift, "Claim");
    gift->continueGame();  // a second tap that got through
    gift->watchVedio();
    engine::notifications().removeObserver(this, kRefreshPropsNotification);
    EXPECT_EQ(GameManage::Gold, 5 + 80);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(onScreen(gift));
    EXPECT_FALSE(GameManage::checkSignInTime());
    EXPECT_EQ(stored(keys::kSignIn.step), 1);
    EXPECT_EQ(stored(keys::kGold), 85);
    EXPECT_EQ(hostCalls("showRewardAd"), 0);
}

TEST_F(PromptPanelTest, TheVideoGiftAsksForAVideoAndCreditsAtOnce) {
    GameSign* gift = open<GameSign>();
    host.clearRecords();
    choose(gift, "Watch video & claim");
    EXPECT_EQ(hostCalls("showRewardAd"), 1);
    EXPECT_EQ(GameManage::Gold, 80);
    EXPECT_FALSE(GameManage::checkSignInTime());
}

TEST_F(PromptPanelTest, FollowingThePromotionEndsItForGood) {
    GameAds* ads = open<GameAds>();
    host.clearRecords();
    choose(ads, "Have a look");
    EXPECT_EQ(hostCalls("openURL"), 1);
    EXPECT_FALSE(onScreen(ads));
    openStore();  // flushed
    EXPECT_EQ(stored(keys::kIsJumpToDrusset), keys::kPromptNeverAgain);
    EXPECT_FALSE(GameManage::checkJumpAdsTime());
}

TEST_F(PromptPanelTest, DismissingThePromotionOnThreeDaysEndsIt) {
    for (int day = 1; day <= 4; ++day) {
        calendar->set(2024, 5, day);
        GameAds* ads = open<GameAds>();
        choose(ads, "Not now");
        EXPECT_FALSE(GameManage::checkJumpAdsTime()) << "day " << day;
        openStore();
        EXPECT_EQ(stored(keys::kIsJumpToDrusset), std::min(day, 3)) << "day " << day;
    }
    EXPECT_EQ(hostCalls("openURL"), 0);
}

TEST_F(PromptPanelTest, RatingGivesAHundredGoldOnceAndEndsThePrompt) {
    GameManage::Gold = 7;
    GameRate* rate = open<GameRate>();
    const engine::RefPtr<GameRate> keep(rate);
    host.clearRecords();
    choose(rate, "Rate now");
    rate->goRate();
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
        choose(rate, "Later");
        EXPECT_FALSE(GameManage::checkChoujiangTime()) << "day " << day;
        openStore();
        EXPECT_EQ(stored(keys::kIsRated), std::min(day, 3)) << "day " << day;
    }
    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_EQ(hostCalls("openURL"), 0);
}

}  // namespace
}  // namespace screentest
