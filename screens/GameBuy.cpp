#include "screens/GameBuy.h"

#include <string>

#include "state/GameEnvironment.h"
#include "state/GameManage.h"

GameBuy* GameBuy::create() {
    return engine::createDefault<GameBuy>();
}

bool GameBuy::init() {
    if (!initVeil(200)) {
        return false;
    }
    build(inLanguage("Shop", "商店"),
          {inLanguage("Gold: ", "金币：") + std::to_string(GameManage::Gold),
           inLanguage("Gold packs are on their way.", "金币礼包即将上架。")},
          {{inLanguage("Close", "关闭"), [this] { continueGame(); }}});
    return true;
}

void GameBuy::continueGame() {
    if (gEnv.currentGame != nullptr) {
        GameManage::GameState = true;
    }
    removeFromParent();
}
