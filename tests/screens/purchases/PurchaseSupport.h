#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/session/PackGifts.h"
#include "desktop/standins/PurchaseStandIn.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "platform/GlobalPlatform.h"
#include "platform/PurchaseService.h"
#include "screens/MoveTextLayer.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "state/GameManage.h"
#include "tests/screens/ScreensTestSupport.h"

namespace purchasetest {

// The game as at launch with the desktop's store as its purchase service, and a plain
// panel on the running scene standing where the shop stands, counting the touches that
// reach it.
class PurchaseTest : public screentest::ScreensTest {
protected:
    static constexpr int kOverlayZOrder = 200;

    void SetUp() override {
        ScreensTest::SetUp();
        desktop::tellPackGifts(store);
        // What the store answered at launch (its product list) is out of the way.
        store.deliverResults();
        shop = engine::LayerColor::create({32, 42, 54, 220});
        scene()->addChild(shop);
        shopListener_ = engine::TouchListener::create();
        shopListener_->onTouchBegan = [this](engine::Touch*) {
            ++shopTouches;
            return true;
        };
        engine::director().eventDispatcher().addListener(shopListener_.get(), shop);
    }

    void TearDown() override {
        // The store's form is the store's, not the scene's: it goes with the answers.
        while (store.decline()) {
        }
        shopListener_.reset();
        ScreensTest::TearDown();
    }

    void speak(bool chinese) { host.answer("isZh", "()I", std::int32_t{chinese ? 1 : 0}); }

    // What the shop does when a pack is tapped.
    PurchaseVerifyingLayer* buy(int pack) { return layOverlay(GameManage::startPurchase(pack)); }
    PurchaseVerifyingLayer* layOverlay(std::uint64_t purchase = 0) {
        PurchaseVerifyingLayer* overlay = PurchaseVerifyingLayer::create();
        EXPECT_NE(overlay, nullptr);
        overlay->waitFor(purchase);
        GameManage::pPurchaseLayer = overlay;
        shop->addChild(overlay, kOverlayZOrder);
        return overlay;
    }

    template <class Node>
    static std::vector<Node*> childrenOf(const engine::Node* parent) {
        std::vector<Node*> found;
        if (parent != nullptr) {
            for (engine::Node* child : parent->getChildren()) {
                if (auto* node = dynamic_cast<Node*>(child)) {
                    found.push_back(node);
                }
            }
        }
        return found;
    }
    std::vector<MoveTextLayer*> messages() const { return childrenOf<MoveTextLayer>(shop); }
    std::vector<PurchaseVerifyingLayer*> overlays() const {
        return childrenOf<PurchaseVerifyingLayer>(shop);
    }
    static engine::Label* labelOf(const MoveTextLayer* message) {
        const auto labels = childrenOf<engine::Label>(message);
        return labels.size() == 1 ? labels[0] : nullptr;
    }

    void tapMiddle() {
        const engine::Size visible = engine::director().getVisibleSize();
        touchAt({visible.width / 2, visible.height / 2});
    }

    desktop::PurchaseStandIn store;
    platform::ScopedPurchaseService installStore{store};
    engine::LayerColor* shop = nullptr;
    int shopTouches = 0;

private:
    engine::RefPtr<engine::TouchListener> shopListener_;
};

}  // namespace purchasetest
