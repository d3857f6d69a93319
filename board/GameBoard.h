#pragma once

#include <string>
#include <vector>

#include "board/GridPoint.h"
#include "board/LevelFiles.h"
#include "board/MapNode.h"
#include "engine/core/Ref.h"

// What building a stage needs from outside the board.
struct StageInputs {
    int gameLevel = 1;            // the level played, 1-based
    std::string layoutName;       // the stage's layout name; a few names get a wider tile pitch
    float visibleWidth = 720.0f;  // visible scene size in design units
    float visibleHeight = 1280.0f;
    bool tallScreen = false;  // the host reports a tall phone
};

// The play scene's board without any drawing: the layered board model, the free-tile rule,
// the pair scan, dealing and re-dealing. The play scene derives from it and draws what it
// holds. Randomness is the process-wide rand(), so srand(seed) reproduces a deal.
class GameBoard {
public:
    GameBoard() = default;
    GameBoard(const GameBoard&) = delete;
    GameBoard& operator=(const GameBoard&) = delete;
    virtual ~GameBoard() = default;

    // --- Board model ---

    // Builds the board of a stage from its layout: resets the stage state, reads the
    // layout, sets the time limit and the geometry, deals the pictures and re-deals while
    // no pair can be removed. False (one log line, an empty board) when the layout is not
    // playable; the caller must then not start the stage.
    bool initData(const StageInputs& inputs, const MapLayout& layout);
    // The same for stage stageIndex of level inputs.gameLevel of a catalogue, its layout read
    // through the engine's file lookup; the layout name in inputs is taken from the catalogue.
    // False (one log line) when the stage is not in the catalogue or its layout did not load.
    bool initData(const Json::Value& levelJson, StageInputs inputs);

    int indexFromPoint(GridPoint point) const;
    GridPoint PointFromIndex(int index) const;
    static bool isSamePoints(GridPoint a, GridPoint b);
    bool isValiableNode(GridPoint point) const;
    bool isEmptyNode(GridPoint point) const;
    // 0 for a point off the board.
    int getImgidByPoint(GridPoint point) const;
    // Where a tile of the given layout code is drawn, in cells.
    static GridPoint getRealPosXY(int code, int column, int row);

    // tileScale, boardOriginX and boardOriginY for the current sizes; highestLayer is the
    // layer number plus one of the highest layer with a tile in the last column (at least 1).
    void computeGeometry(const StageInputs& inputs, int highestLayer);
    // Centre of a tile in scene units.
    GridPoint tileScenePosition(int code, int column, int row, int layer) const;

    int cellCount() const { return static_cast<int>(mapNodes.size()); }

    // --- Stage setup ---

    // timeLimit, timeLeft, stageTiles and levelTiles for a stage of `tiles` tiles.
    void setTimeLimit(int tiles, int gameLevel);
    // imgKinds for a stage of `tiles` tiles (draws one random number).
    void chooseImgKinds(int tiles, int gameLevel);
    // Pairs of tiles with their pictures, counted into imgCount (draws a random number for
    // every pair beyond the first imgKinds).
    std::vector<engine::RefPtr<MapNode>> dealTilePool(int tiles);
    // Deals the pictures again, up to ten times, while no pair can be removed.
    void redealUntilPair();

    // --- Free-tile rule and pair scan ---

    bool checkCanTouch(GridPoint point) const;
    bool canClearTwo(GridPoint first, GridPoint second) const;
    // Empties the cell in the model; imgCount and the sprite are the caller's.
    void clearNode(GridPoint point);
    // Cell indexes (first, second) of the first removable pair, (-1, -1) when there is none:
    // the tile of lowest index that has a removable partner, with its lowest partner.
    GridPoint checkLink() const;
    // The same scan as the plain double loop over ordered pairs of cells; slow, kept as the
    // reference the fast scan is held to.
    GridPoint checkLinkByPairs() const;

    // --- Reshuffle ---

    // Gives every tile a picture drawn from the bag of the pictures on the board.
    void dealFromBag();
    // Up to ten bag deals, stopping at the first that leaves a removable pair; true when a
    // pair exists at the end.
    bool reshuffleUntilPair();
    // The pair the forced removal takes, whatever lies on it: first = the highest cell index
    // whose picture occurs in another cell, second = the lowest other cell with that picture;
    // (-1, -1) when no picture occurs twice.
    GridPoint strictClearTwoPair() const;

    // --- Board members ---
    int mapCols = 0;
    int mapRows = 0;
    int mapLayers = 0;
    int stageIndex = 0;
    int xGravityLine = 0;
    int yGravityLine = 0;
    float boardOriginX = 0.0f;
    float boardOriginY = 0.0f;
    int mapData[kMaxStackedRows][kMaxMapCols] = {};
    int coverGrid[kMaxMapLayers + 1][50][50] = {};
    int imgCount[kPictureIds + 1] = {};
    bool isPlaying = false;
    float timeLeft = 0.0f;
    float timeLimit = 0.0f;
    float playedTime = 0.0f;
    int levelTiles = 0;
    int comboCount = 0;
    float comboTime = 0.0f;
    GridPoint selectedPoint{-1000.0f, -1000.0f};
    int clearedPairs = 0;
    std::vector<engine::RefPtr<MapNode>> mapNodes;
    int hintStep = 0;
    int hintFirst = 0;
    int hintSecond = 0;
    int imgKinds = 0;
    int stageTiles = 0;
    float tileScale = 1.0f;

private:
    // coverGrid entry, open (false) outside the grid.
    bool occupied(int layer, int subRow, int subCol) const;
    // The free test of a tile, by code and place.
    bool tileIsFree(int code, int column, int row, int layer) const;
    void markFootprint(int code, int column, int row, int layer, int value);
    void resetStageState();
    void clearBoard();
};
