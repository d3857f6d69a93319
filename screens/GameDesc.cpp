#include "screens/GameDesc.h"

GameDesc* GameDesc::create() {
    return engine::createDefault<GameDesc>();
}

bool GameDesc::init() {
    if (!initVeil(100)) {
        return false;
    }
    build(inLanguage("How to play", "玩法说明"),
          {inLanguage("Tap two free tiles with the same picture.", "点击两张相同的空闲方块消除。"),
           inLanguage("A tile is free when nothing lies on it", "方块上面没有压着其他方块，"),
           inLanguage("and its left or right side is open.", "且左边或右边空着，才能点击。"),
           inLanguage("Clear every stage before the time runs out.", "在时间用完前清空每一关。")},
          {{inLanguage("Close", "关闭"), [this] { continueGame(); }}});
    return true;
}

void GameDesc::continueGame() {
    removeFromParent();
}
