// The play scene's half of the board model: this stage's board from the level being
// played, and the topmost tile under a touch.
#include "board/GameBoard.h"
#include "board/LevelFiles.h"
#include "engine/core/Director.h"
#include "platform/GlobalPlatform.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

void Game::initData() {
    StageInputs inputs;
    inputs.gameLevel = GameManage::gameLevel;
    const engine::Size visible = engine::director().getVisibleSize();
    inputs.visibleWidth = visible.width;
    inputs.visibleHeight = visible.height;
    inputs.tallScreen = GlobalPlatform::isIphoneX();
    stageLevel_ = inputs.gameLevel;
    layoutName_ = stageLayoutName(GameManage::levelJson, inputs.gameLevel, stageIndex);
    stageLoaded_ = GameBoard::initData(GameManage::levelJson, inputs);
}

// Top layer first, so where tiles overlap on the screen the one drawn over is taken.
GridPoint Game::pointOfView(engine::Vec2 location) const {
    for (int l = mapLayers - 1; l >= 0; --l) {
        for (int r = 0; r < mapRows; ++r) {
            for (int k = 0; k < mapCols; ++k) {
                const int index = (l * mapRows + r) * mapCols + k;
                const engine::Node* tile = getChildByTag(index + kTileTagBase);
                if (tile != nullptr && tile->getBoundingBox().containsPoint(location)) {
                    return {static_cast<float>(k), static_cast<float>(l * mapRows + r)};
                }
            }
        }
    }
    return {-1.0f, -1.0f};
}
