#include "screens/GameAds.h"

#include "engine/core/Director.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

GameAds* GameAds::create() {
    return engine::createDefault<GameAds>();
}

bool GameAds::init() {
    if (!initVeil(200)) {
        return false;
    }
    build(inLanguage("Another game", "新游戏推荐"),
          {inLanguage("Our other puzzle game is in the store.", "我们的另一款益智游戏已上架。")},
          {{inLanguage("Have a look", "去看看"), [this] { enterBtnNewGame(); }},
           {inLanguage("Not now", "以后再说"), [this] { continueGame(); }}});
    return true;
}

void GameAds::enterBtnNewGame() {
    if (answered_) {
        return;
    }
    answered_ = true;
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    GameManage::writeJumpAdsTime();
    auto& store = engine::settings();
    store.setInteger(keys::kIsJumpToDrusset, keys::kPromptNeverAgain);
    store.flush();
    GlobalPlatform::openAnotherGameInThisApp();
    removeFromParent();
}

void GameAds::continueGame() {
    if (answered_) {
        return;
    }
    answered_ = true;
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    auto& store = engine::settings();
    const int dismissed = store.getInteger(keys::kIsJumpToDrusset, 0);
    // Counting stops at the value that ends the offer.
    store.setInteger(keys::kIsJumpToDrusset,
                     dismissed < keys::kPromptNeverAgain ? dismissed + 1 : dismissed);
    store.flush();
    GameManage::writeJumpAdsTime();
    removeFromParent();
}
