// The shop, the daily gift and the prompts drawn over the screens that open them, on a
// phone-shaped screen and a tall one, in both languages. Set ORCHARD_SHOP_SHOTS to a folder
// to keep the frames for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/draw/Renderer.h"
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
#include "tests/screens/shots/ShotCases.h"

namespace {

using shottest::ShotCase;

class ShopShots : public shoptest::ShopTest, public ::testing::WithParamInterface<ShotCase> {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        const ShotCase& c = GetParam();
        // Launch's policy: the design width fills a tall screen.
        engine::director().screen().setFrameSize(
            {static_cast<float>(c.width), static_cast<float>(c.height)});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedWidth);
        shotRenderer_ = engine::Renderer::createOffscreen(c.width, c.height);
        ASSERT_NE(shotRenderer_, nullptr);
        host.answer("isZh", "()I", std::int32_t{c.chinese() ? 1 : 0});
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", c.language});
        // The screens open none of their own daily panels.
        GameManage::writeSignInTime();
        GameManage::writeChoujiangTime();
        GameManage::writeJumpAdsTime();
        engine::settings().setInteger(settings_keys::kFirstChoose, 1);
        GameManage::gameMode = 1;
        GameManage::loadLevelData();
    }

    void TearDown() override {
        ShopTest::TearDown();
        shotRenderer_.reset();
    }

    // A shipped level's first stage in play, a few seconds in.
    void playShippedStage() {
        ASSERT_GT(GameManage::levelJson.size(), 12u);
        GameManage::gameLevel = 12;
        srand(5);
        addGame();
        runBanner();
        ASSERT_TRUE(game->isPlaying);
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

    engine::Image draw() {
        engine::director().setFrameTarget(shotRenderer_.get());
        runFrames(1);
        engine::director().setFrameTarget(nullptr);
        return shotRenderer_->readPixels();
    }

    engine::Color4B at(const engine::Image& image, engine::Vec2 point) const {
        return shottest::pixelAt(GetParam(), image, point);
    }

    static engine::Color4B veiled(engine::Color4B under, std::uint8_t alpha) {
        const float a = alpha / 255.0f;
        const auto mix = [a](int below, int veil) {
            return static_cast<std::uint8_t>(below * (1.0f - a) + veil * a + 0.5f);
        };
        return {mix(under.r, 32), mix(under.g, 42), mix(under.b, 54), 255};
    }

    // Beside the panel the screen shows through the veil.
    void expectVeiledAt(const engine::Image& before, const engine::Image& after, std::uint8_t alpha,
                        std::initializer_list<engine::Vec2> points) const {
        for (engine::Vec2 point : points) {
            EXPECT_TRUE(
                scenetest::coloursNear(at(after, point), veiled(at(before, point), alpha), 3))
                << "at " << point.x << ", " << point.y;
        }
    }

    // The panel's body is drawn whole: its middle is not the screen seen through the veil.
    void expectBodyDrawn(const engine::Image& before, const engine::Image& after,
                         const engine::Node* body, std::uint8_t alpha) const {
        ASSERT_NE(body, nullptr);
        const engine::Vec2 middle = middleOf(body);
        EXPECT_FALSE(
            scenetest::coloursNear(at(after, middle), veiled(at(before, middle), alpha), 6));
    }

    void keep(const std::string& what) const {
        const char* shots = std::getenv("ORCHARD_SHOP_SHOTS");
        if (shots == nullptr) {
            return;
        }
        const ShotCase& c = GetParam();
        const std::string language = c.chinese() ? "cn" : "en";
        const std::string file = std::string(shots) + "/" + what + "-" + std::to_string(c.width) +
                                 "x" + std::to_string(c.height) + "-" + language + ".png";
        EXPECT_TRUE(shotRenderer_->saveLastFrame(file)) << file;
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

private:
    std::unique_ptr<engine::Renderer> shotRenderer_;
};

INSTANTIATE_TEST_SUITE_P(Screens, ShopShots, shottest::everyShape(), shottest::shotName);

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
