#include "screens/GameBuy.h"

#include <cstdint>
#include <string>

#include "engine/store/NotificationCenter.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Text.h"
#include "platform/GlobalPlatform.h"
#include "screens/PanelLayout.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "state/GameEnvironment.h"
#include "state/GameManage.h"
#include "state/GameNotifications.h"
#include "state/PurchaseListener.h"
#include "state/SettingsKeys.h"

namespace {

// "_money" and the pack's digit.
constexpr char kPackPrefix[] = "_money";
constexpr std::size_t kPackDigit = 6;
constexpr int kPacks = 4;
// Each pack's price plaque ("_price" and the pack's digit) and its text.
constexpr char kPricePrefix[] = "_price";
constexpr char kPriceText[] = "_priceText";

}  // namespace

GameBuy* GameBuy::create() {
    return engine::createDefault<GameBuy>();
}

GameBuy::~GameBuy() {
    engine::notifications().removeObserver(this, kRefreshPropsNotification);
    engine::notifications().removeObserver(this, kRefreshVideoAdsNotification);
}

bool GameBuy::init() {
    // Without its buttons the shop could not be closed: any tap closes it.
    if (!initPanel(kVeilAlpha, kLayoutFile, [this] { continueGame(); })) {
        return false;
    }
    rootWidget = layout();
    if (rootWidget == nullptr) {
        return true;
    }
    if (engine::ui::Widget* glow = part("_bg2")) {
        glow->setVisible(false);
    }
    popIn("_bg");
    part("_title");
    if (engine::ui::Widget* desc = part("_buyDesc")) {
        desc->ignoreContentAdaptWithSize(true);
    }
    bind("_close", &GameBuy::continueGame);
    bind("_close_0", &GameBuy::continueGame);
    auto& centre = engine::notifications();
    centre.addObserver(this, kRefreshPropsNotification, [this] { setAdState(this); });
    centre.addObserver(this, kRefreshVideoAdsNotification, [this] { setAdState(this); });
    for (int pack = 1; pack <= kPacks; ++pack) {
        bind(kPackPrefix + std::to_string(pack), &GameBuy::buy);
        showPrice(pack);
    }
    bind("_money5", &GameBuy::playAds);
    bind("_vedio", &GameBuy::playAds);
    videoButton = part("_vedio");
    // The offer waits for the next word on videos, even when one is ready now.
    showVideoOffer(false);
    // Only the shop's buttons take touches: the level under it stays out of reach.
    screens::swallowTouchesBelow(*this);
    return true;
}

void GameBuy::showPrice(int pack) {
    // The price as the store reports it; until it has, the plaque stays away.
    const std::string price = PurchaseListener::priceOfPack(pack);
    auto* plaque = engine::ui::findChildByName<engine::ui::Widget>(
        rootWidget, kPricePrefix + std::to_string(pack));
    if (plaque == nullptr) {
        return;
    }
    plaque->setVisible(!price.empty());
    if (auto* text = engine::ui::findChildByName<engine::ui::Text>(plaque, kPriceText)) {
        text->setString(price);
    }
}

void GameBuy::showVideoOffer(bool on) {
    if (videoButton != nullptr) {
        videoButton->setTouchEnabled(on);
        videoButton->setBright(on);
    }
    if (engine::ui::Widget* badge =
            engine::ui::findChildByName<engine::ui::Widget>(rootWidget, "_money5")) {
        badge->setVisible(on);
    }
}

void GameBuy::setAdState(engine::Ref*) {
    const int watched = engine::settings().getInteger(settings_keys::kVedioWatchTime, 0);
    // The host is asked only while the day's count still allows a video.
    showVideoOffer(watched < kVideosPerDay && GlobalPlatform::isVedioAdReady());
}

void GameBuy::playAds(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    // A tap that reaches a switched-off offer starts nothing.
    if (videoButton == nullptr || !videoButton->isTouchEnabled()) {
        return;
    }
    GlobalPlatform::showVedioAd();
    auto& store = engine::settings();
    store.setInteger(settings_keys::kVedioWatchTime,
                     store.getInteger(settings_keys::kVedioWatchTime, 0) + 1);
    store.flush();
    showVideoOffer(false);
}

void GameBuy::buy(engine::Ref* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    const auto* button = dynamic_cast<const engine::Node*>(sender);
    const std::string name = button != nullptr ? button->getName() : std::string();
    if (name.size() <= kPackDigit || name.compare(0, kPackDigit, kPackPrefix) != 0) {
        return;
    }
    const int pack = name[kPackDigit] - '0';
    if (pack < 1 || pack > kPacks) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    const std::uint64_t purchase = GameManage::startPurchase(pack);
    if (PurchaseVerifyingLayer* overlay = PurchaseVerifyingLayer::create()) {
        overlay->waitFor(purchase);
        GameManage::pPurchaseLayer = overlay;
        addChild(overlay, kOverlayZOrder);
    }
}

void GameBuy::continueGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    if (gEnv.currentGame != nullptr) {
        GameManage::GameState = true;
    }
    close();
}
