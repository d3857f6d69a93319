// The shop, the daily gift and the prompts drawn over the screens that open them, on a
// phone-shaped screen and a tall one, in both languages. Set ORCHARD_SHOP_SHOTS to a folder
// to keep the frames for looking at.
#include <gtest/gtest.h>

#include <string>

#include "engine/store/NotificationCenter.h"
#include "screens/ChooseLayer.h"
#include "screens/GameAds.h"
#include "screens/GameBuy.h"
#include "screens/GameDesc.h"
#include "screens/GameRate.h"
#include "screens/GameSign.h"
#include "screens/MainMenuLayer.h"
#include "state/GameNotifications.h"
#include "state/SettingsKeys.h"
#include "tests/screens/shop/ShopTestSupport.h"
#include "tests/support/ShotTest.h"

namespace {

class ShopShots : public testsupport::ShotTest<shoptest::ShopTest> {
protected:
    ShopShots() : ShotTest("ORCHARD_SHOP_SHOTS") {}

    void SetUp() override {
        ShotTest::SetUp();
        // The screens open none of their own daily panels.
        GameManage::writeSignInTime();
        GameManage::writeChoujiangTime();
        GameManage::writeJumpAdsTime();
        engine::settings().setInteger(settings_keys::kFirstChoose, 1);
        GameManage::gameMode = 1;
        GameManage::loadLevelData();
    }

    // A shipped level's first stage in play, a few seconds in.
    void playShippedStage() {
        playShippedLevel(12, 5);
        runSeconds(3.0);
    }

    // The main menu or the chooser as the running scene, past its entry.
    engine::Scene* showScreen(engine::Scene* next) {
        EXPECT_NE(next, nullptr);
        if (next != nullptr) {
            engine::director().replaceScene(next);
            runSeconds(0.5);
        }
        return next;
    }

    // A panel over the running scene, popped in, drawn before and after.
    template <class Panel>
    void shoot(const std::string& what, std::uint8_t alpha, const char* body,
               bool besideIsVeiled = true) {
        const engine::Image before = draw();
        Panel* panel = Panel::create();
        ASSERT_NE(panel, nullptr);
        engine::director().getRunningScene()->addChild(panel);
        runSeconds(kPopInSeconds + 0.2);
        const engine::Image after = draw();
        keep(what);
        const float height = engine::director().getVisibleSize().height;
        if (besideIsVeiled) {
            expectVeiledAt(before, after, alpha,
                           {engine::Vec2{6.0f, height * 0.5f}, engine::Vec2{714.0f, height * 0.3f},
                            engine::Vec2{30.0f, height * 0.96f}});
        }
        expectBodyDrawn(before, after, part(panel, body), alpha);
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, ShopShots, testsupport::everyShape(), testsupport::shotName);

TEST_P(ShopShots, ShopOverAStageInPlay) {
    playShippedStage();
    shoot<GameBuy>("shop", GameBuy::kVeilAlpha, "_bg", false);
}

TEST_P(ShopShots, ShopWithTheVideoOffer) {
    playShippedStage();
    setVideoReady(true);
    const engine::Image before = draw();
    GameBuy* shop = shopByButton();
    ASSERT_NE(shop, nullptr);
    engine::notifications().post(kRefreshVideoAdsNotification);
    runSeconds(0.2);
    const engine::Image after = draw();
    keep("shop-video");
    expectBodyDrawn(before, after, part(shop, "_money5"), GameBuy::kVeilAlpha);
}

TEST_P(ShopShots, GiftOverTheMainMenu) {
    showScreen(MainMenuLayer::scene());
    shoot<GameSign>("gift", GameSign::kVeilAlpha, "_bg");
}

TEST_P(ShopShots, PromotionOverTheMainMenu) {
    showScreen(MainMenuLayer::scene());
    shoot<GameAds>("promotion", GameAds::kVeilAlpha, "_bg");
}

TEST_P(ShopShots, RateOverTheChooser) {
    GameManage::gameLevel = 6;
    showScreen(ChooseLayer::scene());
    shoot<GameRate>("rate", GameRate::kVeilAlpha, "Image_bg");
}

TEST_P(ShopShots, HelpOverTheChooser) {
    showScreen(ChooseLayer::scene());
    // The help picture covers most of the screen; only its body is checked.
    shoot<GameDesc>("help", GameDesc::kVeilAlpha, "Image_1", false);
}

}  // namespace
