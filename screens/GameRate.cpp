#include "screens/GameRate.h"

#include <string>

#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

GameRate* GameRate::create() {
    return engine::createDefault<GameRate>();
}

bool GameRate::init() {
    if (!initVeil(200)) {
        return false;
    }
    build(inLanguage("Enjoying the game?", "喜欢这个游戏吗？"),
          {inLanguage("Rate it in the store and get ", "去商店评分可得 ") +
           std::to_string(kRateGold) + inLanguage(" gold.", " 金币。")},
          {{inLanguage("Rate now", "去评分"), [this] { goRate(); }},
           {inLanguage("Later", "以后再说"), [this] { continueGame(); }}});
    return true;
}

void GameRate::continueGame() {
    if (answered_) {
        return;
    }
    answered_ = true;
    auto& store = engine::settings();
    const int dismissed = store.getInteger(keys::kIsRated, 0);
    store.setInteger(keys::kIsRated,
                     dismissed < keys::kPromptNeverAgain ? dismissed + 1 : dismissed);
    GameManage::writeChoujiangTime();
    store.flush();
    removeFromParent();
}

void GameRate::goRate() {
    if (answered_) {
        return;
    }
    answered_ = true;
    GameManage::Gold += kRateGold;
    GameManage::writePlayerInfo();
    GameManage::writeChoujiangTime();
    auto& store = engine::settings();
    store.setInteger(keys::kIsRated, keys::kPromptNeverAgain);
    store.flush();
    GlobalPlatform::jumpToCommentArea();
    removeFromParent();
}
