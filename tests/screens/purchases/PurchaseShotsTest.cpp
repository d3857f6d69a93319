// The purchase wait overlay over the shop opened from a shipped stage in play, and the
// result's floating message, on a phone-shaped screen and a tall one, in both languages.
// Set ORCHARD_PURCHASE_SHOTS to a folder to keep the frames for looking at.
#include <gtest/gtest.h>

#include <string>

#include "desktop/session/PackGifts.h"
#include "desktop/standins/PurchaseStandIn.h"
#include "engine/ui/Widget.h"
#include "screens/GameBuy.h"
#include "screens/MoveTextLayer.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "screens/play/Game.h"
#include "tests/screens/play/PlaySceneSupport.h"
#include "tests/support/ShotTest.h"

namespace {

class PurchaseShots : public testsupport::ShotTest<scenetest::PlaySceneTest> {
protected:
    PurchaseShots() : ShotTest("ORCHARD_PURCHASE_SHOTS") {}

    // The shop open over a shipped stage a few seconds into play.
    GameBuy* openShopInPlay() {
        playShippedLevel(12, 5);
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

    desktop::PurchaseStandIn store;
    // Declared after the store it refers to, so it is destroyed first.
    platform::ScopedPurchaseService installStore{store};
};

INSTANTIATE_TEST_SUITE_P(Screens, PurchaseShots, testsupport::everyShape(), testsupport::shotName);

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
    expectVeiledAt(before, waiting, 180,
                   {engine::Vec2{6.0f, height * 0.1f}, engine::Vec2{714.0f, 6.0f}});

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

// The store's confirm form over the shop, in the game's language and the kit's colours:
// a cream card, where the middle of the screen is not the board or the shop.
TEST_P(PurchaseShots, TheStoresConfirmFormIsDrawnInTheKitsStyle) {
    store.deliverResults();
    store.setLanguage(chinese() ? "zh" : "en");
    desktop::tellPackGifts(store);
    GameBuy* shop = openShopInPlay();
    ASSERT_NE(shop, nullptr);
    auto* pack = engine::ui::findChildByName<engine::ui::Widget>(shop, "_money3");
    ASSERT_NE(pack, nullptr);
    shop->buy(pack, engine::ui::Widget::TouchEventType::Ended);
    runSeconds(0.3);
    ASSERT_NE(store.confirmForm(), nullptr);
    EXPECT_EQ(store.confirmQuestion(),
              chinese() ? "用 $4.99 购买 340 金币？" : "Buy 340 gold for $4.99?");
    const engine::Image shot = draw();
    keep("store-confirm");
    const engine::Size visible = engine::director().getVisibleSize();
    const engine::Color4B card = at(shot, {visible.width / 2 + 250.0f, visible.height / 2 + 40.0f});
    EXPECT_TRUE(scenetest::coloursNear(card, {255, 248, 226, 255}, 6))
        << int(card.r) << ", " << int(card.g) << ", " << int(card.b);
    store.decline();
}

}  // namespace
