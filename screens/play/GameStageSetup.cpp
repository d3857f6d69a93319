// Drawing a stage: the tile sprites, their draw order, the picture names and the level-1
// tutorial hand.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "screens/play/Game.h"

namespace {

// Layouts whose tiles are ordered row by row like the early levels', whatever the level.
bool ordersByTruncatedRow(int gameLevel, const std::string& layoutName) {
    return (gameLevel >= 1 && gameLevel <= 5) || layoutName == "7x6_9_3" || layoutName == "9x8_0_4";
}

}  // namespace

// Sets up the stage at stageIndex once its banner has passed. initData must run first, since
// stageLoaded_ and the map used below belong to the new stage. Listeners are resumed before the
// load check, so the buttons work on a failed stage too. The hand comes after the tiles because it
// finds its target by tile tag.
void Game::GameLevelInit() {
    initData();
    engine::director().eventDispatcher().resumeListenersForTarget(this, true);

    if (engine::Node* failure = getChildByName(kLoadFailureName)) {
        failure->removeFromParent();
    }
    // A hand left from the stage before would point at nothing.
    if (hintHand) {
        hintHand->removeFromParent();
        hintHand.reset();
    }
    hintStep = 0;
    if (!stageLoaded_) {
        showLoadFailure();
        return;
    }
    drawTiles();
    showHintHand();
    showTime();
}

void Game::drawTiles() {
    for (int l = 0; l < mapLayers; ++l) {
        for (int r = 0; r < mapRows; ++r) {
            for (int k = 0; k < mapCols; ++k) {
                // Layers are stored one after another as further rows. With 9 rows and 8 columns,
                // layer 1, row 2, column 3 gives (9 + 2) * 8 + 3 = 91, and the matching grid point
                // is (3, 11). The same index plus kTileTagBase becomes the sprite's tag.
                const int index = (l * mapRows + r) * mapCols + k;
                const MapNode& cell = *mapNodes[index];
                if (cell.imgid == 0) {
                    continue;
                }
                const bool free =
                    checkCanTouch({static_cast<float>(k), static_cast<float>(l * mapRows + r)});
                engine::Sprite* tile = engine::Sprite::createWithSpriteFrameName(
                    free ? "icon_ground.png" : "icon_hui.png");
                if (tile == nullptr) {
                    continue;
                }
                // The picture is a child of the tile, so it moves and scales with it. Without a
                // picture the bare tile is still placed.
                if (engine::Sprite* picture = makePicture(index, tile->getContentSize(), free)) {
                    tile->addChild(picture, 0, kPictureTag);
                }
                tile->setScale(tileScale);
                const GridPoint centre = tileScenePosition(cell.type, k, r, l);
                tile->setPosition(centre.x, centre.y);
                addChild(tile, tileZOrder(cell.type, k, r, l), index + kTileTagBase);
            }
        }
    }
}

// Returns null for an empty cell, an id out of range or a missing frame, and callers must check
// for it. The picture sits slightly right of and above the centre: on a background of 80 by 100 it
// is at (43, 55).
engine::Sprite* Game::makePicture(int index, engine::Size background, bool free) const {
    const std::optional<std::string> frame = imageFilename(index);
    if (!frame) {
        return nullptr;
    }
    engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName(*frame);
    if (picture == nullptr) {
        return nullptr;
    }
    picture->setPosition(background.width * 0.5f + 3.0f, background.height * 0.5f + 5.0f);
    picture->setColor(free ? engine::Color3B::WHITE : engine::Color3B::GRAY);
    return picture;
}

// A higher layer adds a whole layer's worth of cells, and a lower column lies in front of a higher
// one. Take 9 rows, 8 columns, layer 1, column 3 and py 2.5. The first formula gives 72 + 1000 - 3
// - 2 = 1067, the second (9 - 3) * 8 + 1000 - 3 = 1045. In the second, one step of the rounded py
// weighs as much as 8 columns, so the column only decides within a row.
int Game::tileZOrder(int code, int column, int row, int layer) const {
    const float py = getRealPosXY(code, column, row).y;
    if (ordersByTruncatedRow(stageLevel_, layoutName_)) {
        return layer * mapRows * mapCols + 1000 - column - static_cast<int>(py);
    }
    const float z =
        (static_cast<float>(layer * mapRows) - std::ceil(py)) * static_cast<float>(mapCols) +
        1000.0f - static_cast<float>(column);
    return static_cast<int>(z);
}

std::optional<std::string> Game::imageFilename(int index) const {
    if (index < 0 || index >= cellCount()) {
        return std::nullopt;
    }
    int picture = mapNodes[index]->imgid;
    if (picture < 1 || picture > kPictureIds) {
        return std::nullopt;
    }
    static constexpr int kApples[4] = {9, 37, 38, 42};
    static constexpr int kGrapes[4] = {15, 39, 40, 41};
    // Ids 9 and 15 are each drawn in one of four looks, picked anew on every call. Only the file
    // name varies: the cell keeps its id, and imgCount counts the four as one picture.
    if (picture == 9) {
        picture = kApples[rand() % 4];
    } else if (picture == 15) {
        picture = kGrapes[rand() % 4];
    }
    char name[16];
    std::snprintf(name, sizeof name, "icon_%02d.png", picture);
    return std::string(name);
}

// hintStep is 0 without a tutorial, 1 while the first tile is awaited and 2 for the second. It
// becomes 1 only once the hand exists, because from then on touches on other tiles are refused.
void Game::showHintHand() {
    if (stageLevel_ != 1) {
        return;
    }
    const GridPoint pair = checkLink();
    if (pair.x < 0.0f) {
        return;
    }
    hintFirst = static_cast<int>(pair.x);
    hintSecond = static_cast<int>(pair.y);
    engine::Sprite* hand = engine::Sprite::create("shou.png");
    if (hand == nullptr) {
        return;
    }
    hintHand = hand;
    addChild(hand, kHintHandZOrder);
    pointHintHandAt(hintFirst);
    hintStep = 1;
    keepHintLine();
}

void Game::pointHintHandAt(int index) {
    const engine::Node* tile = getChildByTag(index + kTileTagBase);
    if (!hintHand || tile == nullptr) {
        return;
    }
    const HandSwing swing = handSwingBeside(*tile);
    // The swing repeats forever, so the old one must be stopped before the hand is sent to another
    // tile.
    hintHand->stopAllActions();
    hintHand->setScale(1.0f);
    hintHand->setPosition(swing.away);
    hintHand->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::MoveTo::create(0.5f, swing.near), engine::MoveTo::create(0.5f, swing.away))));
}

// Both ends lie to the lower right of the tile's centre. For a tile at (200, 300) sized 80 by 100
// they are (296, 200) and (264, 250).
Game::HandSwing Game::handSwingBeside(const engine::Node& tile) {
    const engine::Vec2 at = tile.getPosition();
    const engine::Size size = tile.getContentSize();
    return {{at.x + 1.2f * size.width, at.y - size.height},
            {at.x + 0.8f * size.width, at.y - 0.5f * size.height}};
}

void Game::showLoadFailure() {
    const engine::Size visible = engine::director().getVisibleSize();
    engine::Label* message = engine::Label::createWithSystemFont(
        "This level could not be loaded", "DejaVu Sans", 40.0f,
        engine::Size(visible.width - 80.0f, 0.0f), engine::TextHAlignment::CENTER);
    if (message == nullptr) {
        return;
    }
    message->setPosition(visible.width * 0.5f, visible.height * 0.5f);
    message->enableShadow();
    // The name is how GameLevelInit finds the message and removes it when the next stage is set
    // up.
    addChild(message, kHintHandZOrder, std::string(kLoadFailureName));
}
