#include "screens/GameSign.h"

#include <string>

#include "engine/core/Director.h"
#include "engine/store/NotificationCenter.h"
#include "platform/GlobalPlatform.h"
#include "state/GameManage.h"
#include "state/GameNotifications.h"

GameSign* GameSign::create() {
    return engine::createDefault<GameSign>();
}

bool GameSign::init() {
    if (!initVeil(200)) {
        return false;
    }
    build(inLanguage("Daily gift", "每日礼物"),
          {inLanguage("Today's gift: ", "今日礼物：") + std::to_string(kGiftGold) +
           inLanguage(" gold", " 金币")},
          {{inLanguage("Claim", "领取"), [this] { continueGame(); }},
           {inLanguage("Watch video & claim", "看视频后领取"), [this] { watchVedio(); }}});
    return true;
}

void GameSign::continueGame() {
    takeGift();
}

void GameSign::watchVedio() {
    if (taken_) {
        return;
    }
    // The gift does not wait for the video; what the video earns comes on its own.
    GlobalPlatform::showVedioAd();
    takeGift();
}

void GameSign::takeGift() {
    if (taken_) {
        return;
    }
    taken_ = true;
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    GameManage::Gold += kGiftGold;
    GameManage::writePlayerInfo();
    GameManage::writeSignInTime();
    engine::notifications().post(kRefreshPropsNotification);
    removeFromParent();
}
