#include "screens/GameOverLayer.h"

#include <string>

#include "game/Game.h"
#include "screens/SceneChange.h"
#include "state/GameManage.h"

GameOverLayer* GameOverLayer::create() {
    return engine::createDefault<GameOverLayer>();
}

bool GameOverLayer::init() {
    if (!initVeil(200)) {
        return false;
    }
    const std::string score =
        inLanguage("Score ", "得分 ") + std::to_string(GameManage::TotalScore);
    const std::string best =
        inLanguage("Best ", "最佳 ") + std::to_string(GameManage::getHighScore());
    std::vector<Choice> choices;
    const bool hasNext = GameManage::isWin && GameManage::levelJson.isArray() &&
                         GameManage::gameLevel < static_cast<int>(GameManage::levelJson.size());
    if (hasNext) {
        choices.push_back({inLanguage("Next level", "下一关"), [this] { enterBtnNextLevel(); }});
    }
    choices.push_back({inLanguage("Play again", "再玩一次"), [this] { enterBtnRePlayGame(); }});
    if (GameManage::isWin) {
        build(
            inLanguage("Level cleared", "过关"),
            {std::string(static_cast<std::size_t>(GameManage::NowStar), '*') + "  " + score, best},
            std::move(choices));
    } else {
        build(inLanguage("Time is up", "时间到"), {score, best}, std::move(choices));
    }
    return true;
}

void GameOverLayer::enterBtnNextLevel() {
    GameManage::gameLevel += 1;
    if (!screens::replaceSceneFrom(this, Game::scene())) {
        GameManage::gameLevel -= 1;
    }
}

void GameOverLayer::enterBtnRePlayGame() {
    screens::replaceSceneFrom(this, Game::scene());
}
