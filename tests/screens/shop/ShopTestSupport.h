#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/store/NotificationCenter.h"
#include "engine/ui/Widget.h"
#include "platform/PurchaseService.h"
#include "screens/GameBuy.h"
#include "state/GameManage.h"
#include "tests/screens/panels/PanelTestSupport.h"
#include "tests/support/ManualCalendar.h"

namespace shoptest {

inline constexpr const char* kClick = "fk_button_tongyong.mp3";

// Remembers the products the game asked to buy; answers nothing.
class RecordingPurchases final : public platform::PurchaseService {
public:
    void initialise() override {}
    void setListener(platform::PurchaseServiceListener*) override {}
    void refreshProducts() override {}
    void purchase(const std::string& productId) override { bought.push_back(productId); }
    void finishPurchase(const std::string&) override {}

    std::vector<std::string> bought;
};

// The panels of the shop and the daily prompts over a level in play (or over a bare scene,
// as the main menu would hold them), with purchases recorded, a calendar set by hand and
// the host's reward video ready or not as the test says.
class ShopTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        calendar->set(2024, 3, 15);
        setVideoReady(false);
    }

    void setVideoReady(bool ready) {
        host.answer("isVideoAdLoaded", "()I", std::int32_t{ready ? 1 : 0});
    }

    // A panel added to the running scene as its opener would, popped in.
    template <class Panel>
    Panel* openOver() {
        Panel* panel = Panel::create();
        EXPECT_NE(panel, nullptr);
        if (panel != nullptr) {
            scene()->addChild(panel);
        }
        runSeconds(kPopInSeconds);
        return panel;
    }

    // The shop as the play scene's gold button opens it, popped in.
    GameBuy* shopByButton() {
        tapWidget("_money");
        const std::vector<GameBuy*> shops = panelsIn<GameBuy>(scene());
        EXPECT_EQ(shops.size(), 1u);
        runSeconds(kPopInSeconds);
        return shops.empty() ? nullptr : shops.front();
    }

    static bool onScreen(const engine::Node* panel) { return panel->getParent() != nullptr; }

    static bool offerShown(const GameBuy* shop) {
        const engine::ui::Widget* badge = part(shop, "_money5");
        return shop->videoButton != nullptr && shop->videoButton->isTouchEnabled() &&
               shop->videoButton->isBright() && badge != nullptr && badge->isVisible();
    }
    static bool offerHidden(const GameBuy* shop) {
        const engine::ui::Widget* badge = part(shop, "_money5");
        return shop->videoButton != nullptr && !shop->videoButton->isTouchEnabled() &&
               !shop->videoButton->isBright() && badge != nullptr && !badge->isVisible();
    }

    RecordingPurchases purchases;
    platform::ScopedPurchaseService installPurchases{purchases};
    testing_support::ScopedManualCalendar calendar;
};

}  // namespace shoptest
