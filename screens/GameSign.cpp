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
    // Without its buttons the gift could not be taken: any tap takes it.
    if (!initPanel(kVeilAlpha, kLayoutFile, [this] { continueGame(); })) {
        return false;
    }
    if (layout() == nullptr) {
        return true;
    }
    popIn("_bg");
    for (const char* name : {"_title", "_money", "Image_4"}) {
        part(name);
    }
    if (auto* amount = part<engine::ui::TextAtlas>("AtlasLabel_mon")) {
        amount->setString(std::to_string(kGiftGold));
    }
    bind("_sure", &GameSign::continueGame);
    videoButton_ = bind("_vedio", &GameSign::watchVedio);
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
    close();
}
