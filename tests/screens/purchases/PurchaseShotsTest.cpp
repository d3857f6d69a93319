// The purchase wait overlay over the shop opened from a shipped stage in play, and the
// result's floating message, on a phone-shaped screen and a tall one, in both languages.
// Set ORCHARD_PURCHASE_SHOTS to a folder to keep the frames for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "desktop/standins/PurchaseStandIn.h"
#include "engine/draw/Renderer.h"
#include "engine/ui/Widget.h"
#include "screens/GameBuy.h"
#include "screens/MoveTextLayer.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "screens/play/Game.h"
#include "tests/screens/play/PlaySceneSupport.h"
#include "tests/screens/shots/ShotCases.h"

namespace {

using shottest::ShotCase;

class PurchaseShots : public scenetest::PlaySceneTest,
                      public ::testing::WithParamInterface<ShotCase> {
protected:
    void SetUp() override {
        PlaySceneTest::SetUp();
        const ShotCase& c = GetParam();
        engine::director().screen().setFrameSize(
            {static_cast<float>(c.width), static_cast<float>(c.height)});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedWidth);
        shotRenderer_ = engine::Renderer::createOffscreen(c.width, c.height);
        ASSERT_NE(shotRenderer_, nullptr);
        host.answer("isZh", "()I", std::int32_t{chinese() ? 1 : 0});
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", c.language});
    }

    void TearDown() override {
        PlaySceneTest::TearDown();
        shotRenderer_.reset();
    }

    bool chinese() const { return GetParam().chinese(); }

    // The shop open over a shipped stage a few seconds into play.
    GameBuy* openShopInPlay() {
        GameManage::loadLevelData();
        GameManage::gameLevel = 12;
        srand(5);
        addGame();
        runBanner();
        runSeconds(2.0);
        GameManage::GameState = false;
        GameBuy* shop = GameBuy::create();
        EXPECT_NE(shop, nullptr);
        if (shop != nullptr) {
            scene()->addChild(shop, 100);
            runSeconds(0.6);
        }
        return shop;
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

    void keep(const std::string& what) const {
        const char* shots = std::getenv("ORCHARD_PURCHASE_SHOTS");
        if (shots == nullptr) {
            return;
        }
        const ShotCase& c = GetParam();
        const std::string file = std::string(shots) + "/" + what + "-" + std::to_string(c.width) +
                                 "x" + std::to_string(c.height) + "-" + (chinese() ? "cn" : "en") +
                                 ".png";
        EXPECT_TRUE(shotRenderer_->saveLastFrame(file)) << file;
    }

    desktop::PurchaseStandIn store;
    platform::ScopedPurchaseService installStore{store};

private:
    std::unique_ptr<engine::Renderer> shotRenderer_;
};

INSTANTIATE_TEST_SUITE_P(Screens, PurchaseShots, shottest::everyShape(), shottest::shotName);

TEST_P(PurchaseShots, TheOverlayVeilsTheShopAndTheMessageRisesAboveIt) {
    store.deliverResults();
    store.setDefaultOutcome(desktop::PurchaseOutcome::Succeed);
    GameBuy* shop = openShopInPlay();
    ASSERT_NE(shop, nullptr);
    const engine::Image before = draw();
    keep("shop");

    auto* pack = engine::ui::findChildByName<engine::ui::Widget>(shop, "_money1");
    ASSERT_NE(pack, nullptr);
    shop->buy(pack, engine::ui::Widget::TouchEventType::Ended);
    ASSERT_NE(GameManage::pPurchaseLayer, nullptr);
    runSeconds(0.5);
    const engine::Image waiting = draw();
    keep("overlay");
    // Beside the animation the shop shows through the veil, alpha 180.
    const float height = engine::director().getVisibleSize().height;
    for (engine::Vec2 point : {engine::Vec2{6.0f, height * 0.1f}, engine::Vec2{714.0f, 6.0f}}) {
        const engine::Color4B under = at(before, point);
        const auto mix = [](int below, int veil) {
            return static_cast<std::uint8_t>(below * (75.0f / 255) + veil * (180.0f / 255) + 0.5f);
        };
        EXPECT_TRUE(scenetest::coloursNear(
            at(waiting, point), {mix(under.r, 32), mix(under.g, 42), mix(under.b, 54), 255}, 3))
            << point.x << ", " << point.y;
    }

    store.deliverResults();
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
    runSeconds(0.3);
    const engine::Image message = draw();
    keep("message");
    // The red text stands somewhere across the middle, above 70 per cent of the height.
    int red = 0;
    for (float y = height * 0.7f; y < height * 0.7f + 200.0f; y += 4.0f) {
        for (float x = 200.0f; x < 520.0f; x += 4.0f) {
            const engine::Color4B pixel = at(message, {x, y});
            red += pixel.r > 200 && pixel.g < 60 && pixel.b < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20) << "the message is drawn in red";
    EXPECT_EQ(GameManage::Gold, 124);
}

}  // namespace
