#include "screens/GameSign.h"

#include <string>

#include "engine/core/Director.h"
#include "engine/store/NotificationCenter.h"
#include "engine/ui/TextAtlas.h"
#include "platform/GlobalPlatform.h"
#include "screens/PanelLayout.h"
#include "state/GameManage.h"
#include "state/GameNotifications.h"

GameSign* GameSign::create() {
    return engine::createDefault<GameSign>();
}

GameSign::GameSign() {
    engine::notifications().addObserver(this, kRefreshVideoAdsNotification,
                                        [this] { refreshVideoAds(this); });
}

GameSign::~GameSign() {
    engine::notifications().removeObserver(this, kRefreshVideoAdsNotification);
}

bool GameSign::init() {
    if (!screens::initPanelVeil(*this, kVeilAlpha)) {
        return false;
    }
    engine::ui::Widget* layout = screens::addCentredLayout(*this, kLayoutFile);
    if (layout == nullptr) {
        // Without its buttons the gift could not be taken: any tap takes it.
        screens::swallowTouchesBelow(*this, [this] { continueGame(); });
        return true;
    }
    if (engine::ui::Widget* body = screens::findLayoutWidget(layout, kLayoutFile, "_bg")) {
        body->setScale(0.0f);
        body->runAction(screens::makePopIn());
    }
    for (const char* name : {"_title", "_money", "Image_4"}) {
        screens::findLayoutWidget(layout, kLayoutFile, name);
    }
    if (auto* amount = screens::findLayoutWidget<engine::ui::TextAtlas>(layout, kLayoutFile,
                                                                        "AtlasLabel_mon")) {
        amount->setString(std::to_string(kGiftGold));
    }
    if (engine::ui::Widget* sure = screens::findLayoutWidget(layout, kLayoutFile, "_sure")) {
        sure->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { continueGame(sender, type); });
    }
    videoButton_ = screens::findLayoutWidget(layout, kLayoutFile, "_vedio");
    if (videoButton_ != nullptr) {
        videoButton_->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { watchVedio(sender, type); });
    }
    refreshVideoAds(this);
    screens::swallowTouchesBelow(*this);
    return true;
}

void GameSign::refreshVideoAds(engine::Ref*) {
    if (videoButton_ == nullptr) {
        return;
    }
    const bool ready = GlobalPlatform::isVedioAdReady();
    videoButton_->setTouchEnabled(ready);
    videoButton_->setBright(ready);
}

void GameSign::continueGame(engine::Ref*, TouchEventType type) {
    if (type == TouchEventType::Ended) {
        takeGift(false);
    }
}

void GameSign::watchVedio(engine::Ref*, TouchEventType type) {
    if (type == TouchEventType::Ended) {
        takeGift(true);
    }
}

void GameSign::takeGift(bool withVideo) {
    // A panel already closed has given its gift.
    if (getParent() == nullptr) {
        return;
    }
    // A tap that reaches a switched-off video button starts nothing.
    if (withVideo && (videoButton_ == nullptr || !videoButton_->isTouchEnabled())) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // Before anything else: a second tap on the way must find the panel deaf.
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    if (withVideo) {
        // The gift does not wait for the video; what the video earns comes on its own.
        GlobalPlatform::showVedioAd();
    }
    screens::creditGold(kGiftGold);
    GameManage::writeSignInTime();
    engine::notifications().post(kRefreshPropsNotification);
    const engine::RefPtr<GameSign> keep(this);
    removeFromParent();
}

void GameSign::onExitTransitionDidStart() {
    // The pop-in of a panel whose scene is leaving has nothing left to show.
    cleanup();
    engine::LayerColor::onExitTransitionDidStart();
}
