#pragma once

#include <optional>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/draw/Sprite.h"
#include "game/GameBoard.h"

// The play scene's layer: the board of GameBoard, drawn. Every tile is a background sprite
// (child of this layer, tag = cell index + kTileTagBase) carrying its picture as a child
// with tag kPictureTag.
class Game : public engine::Layer, public GameBoard {
public:
    static constexpr int kTileTagBase = 100;
    static constexpr int kPictureTag = 1000;
    static constexpr int kHintHandZOrder = 5000;
    // Name of the text shown instead of a board when the stage cannot be loaded.
    static constexpr const char* kLoadFailureName = "stageLoadFailure";

    static Game* create();
    bool init() override;

    // --- Board model ---

    // Builds the board of stage stageIndex of level GameManage::gameLevel from
    // GameManage::levelJson, for the director's visible size and the host's screen shape.
    // A stage that does not load leaves an empty board (isStageLoaded() false).
    void initData();
    using GameBoard::initData;
    bool isStageLoaded() const { return stageLoaded_; }
    // The layout of the stage built last; empty when it was not in the catalogue.
    const std::string& currentLayoutName() const { return layoutName_; }

    // The cell of the topmost tile drawn under a location of this layer, or (-1, -1).
    GridPoint pointOfView(engine::Vec2 location) const;

    // --- Stage setup ---

    // Builds the current stage and draws it: every tile lit or dimmed by whether it is
    // free, and on level 1 the hand pointing at the first removable pair. A stage that
    // cannot be loaded shows a message instead of a board.
    void GameLevelInit();
    // The frame name of the picture of a cell, or none for a cell without a tile. The
    // pictures 9 and 15 stand for families of looks; each call picks one at random.
    std::optional<std::string> imageFilename(int index) const;
    // The draw order of a tile: higher layers over lower, and within a layer the tiles
    // nearer to column 0 and row 0 over their neighbours.
    int tileZOrder(int code, int column, int row, int layer) const;
    // Sets the tutorial hand below and right of a cell's tile, moving towards it and back
    // for ever; nothing without a hand or a tile.
    void pointHintHandAt(int index);

    // --- Reshuffle ---

    // Deals the pictures on the board again until a pair can be removed (up to ten times)
    // and redraws them.
    void refreshAll();
    // Gives every tile a new picture sprite for its cell, faded in; the backgrounds stay.
    void redrawPictures();
    // Run a moment after each removal that leaves the stage going: a board without a
    // removable pair is reshuffled. Nothing once the stage is over.
    void checkDeadlock();

    // The tutorial hand, or none.
    engine::RefPtr<engine::Sprite> hintHand;

    // Public so that creation helpers can build it; use create().
    Game() = default;

protected:
    ~Game() override = default;

private:
    // A picture sprite for the cell, placed on a background of the given size and tinted
    // by whether the tile is free; nullptr when the cell has no picture.
    engine::Sprite* makePicture(int index, engine::Size background, bool free) const;
    void drawTiles();
    void showHintHand();
    void showLoadFailure();

    bool stageLoaded_ = false;
    int stageLevel_ = 0;  // the level the stage was built for
    std::string layoutName_;
};
