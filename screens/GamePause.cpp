#include "screens/GamePause.h"

#include "game/Game.h"
#include "screens/SceneChange.h"
#include "state/GameManage.h"

GamePause* GamePause::create() {
    return engine::createDefault<GamePause>();
}

bool GamePause::init() {
    if (!initVeil(180)) {
        return false;
    }
    build(inLanguage("Paused", "暂停"), {},
          {{inLanguage("Continue", "继续"), [this] { continueGame(); }},
           {inLanguage("Restart level", "重新开始"), [this] { enterBtnRePlayGame(); }}});
    return true;
}

void GamePause::continueGame() {
    GameManage::GameState = true;
    removeFromParent();
}

void GamePause::enterBtnRePlayGame() {
    screens::replaceSceneFrom(this, Game::scene());
}
