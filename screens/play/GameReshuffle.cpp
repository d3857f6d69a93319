// Redrawing the board after its pictures were dealt again.
#include "engine/core/Actions.h"
#include "engine/draw/Sprite.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

// Deals the pictures again and shows them on the tiles already there, for the refresh prop and for
// a board with no link left. The data is reshuffled before the redraw, and the selection effect is
// put back last. If checkLink still finds nothing, one pair is removed outright and the win check
// follows.
void Game::refreshAll() {
    GameManage::playSoundEffect("link_daoju_shuaxin.mp3");
    reshuffleUntilPair();
    redrawPictures();
    if (isValiableNode(selectedPoint) && tileSprite(indexFromPoint(selectedPoint)) != nullptr) {
        setFruitSelected(indexFromPoint(selectedPoint));
    }
    if (isSamePoints(checkLink(), {-1.0f, -1.0f})) {
        strictClearTwo();
        checkWin();
    }
}

void Game::checkDeadlock() {
    if (!isPlaying) {
        return;
    }
    if (isSamePoints(checkLink(), {-1.0f, -1.0f})) {
        refreshAll();
    }
}

// Which tiles are free does not change with their pictures, so the backgrounds stay.
void Game::redrawPictures() {
    const int cells = cellCount();
    for (int index = 0; index < cells; ++index) {
        engine::Node* tile = getChildByTag(index + kTileTagBase);
        if (tile == nullptr || mapNodes[index]->imgid == 0) {
            continue;
        }
        // This takes away the old picture and also a selection sparkle still playing, while the
        // tile keeps its own frame, place and tag.
        tile->removeAllChildren();
        const bool free = checkCanTouch(PointFromIndex(index));
        if (engine::Sprite* picture = makePicture(index, tile->getContentSize(), free)) {
            picture->setOpacity(0);
            tile->addChild(picture, 0, kPictureTag);
            picture->runAction(engine::FadeIn::create(0.5f));
        }
    }
}
