/*
 * Checks the board model on its own, without a scene: how cells are numbered, how a layout turns
 * into cells and pictures, and where tiles land on the screen. Most tests build a GameBoard from
 * an inline layout, through the fixture's build or through initData, and then read its public
 * fields. Layers lie one after another in the data, so the y of a grid point is a stacked row,
 * layer × mapRows + row. The random seed is set before boards are dealt, so that a deal can be
 * repeated. When a test ends, the fixture checks that no cell object is left alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/GameBoard.h"
#include "tests/board/BoardTestSupport.h"

namespace {

using boardtest::BoardTest;
using boardtest::LogCapture;
using boardtest::makeLayout;

// A 7 × 6 board of one layer, every cell a tile.
MapLayout fullLayout(int cols, int rows, int layers) {
    // A layer count of 0 stands for a file that holds a single layer, so its rows are written
    // once. With 6 rows, 0 layers gives 6 file rows and 2 layers give 12.
    const int fileRows = layers == 0 ? rows : rows * layers;
    return makeLayout(
        cols, rows, layers,
        std::vector<std::vector<int>>(static_cast<std::size_t>(fileRows),
                                      std::vector<int>(static_cast<std::size_t>(cols), 1)));
}

TEST_F(BoardTest, CellIndexesAndGridPoints) {
    build(fullLayout(7, 6, 1));
    // Row 2 of a board 7 wide starts at 14, and column 3 makes it 17.
    EXPECT_EQ(board->indexFromPoint({3, 2}), 17);
    EXPECT_EQ(board->PointFromIndex(17), (GridPoint{3, 2}));
    for (int i = 0; i < board->cellCount(); ++i) {
        ASSERT_EQ(board->indexFromPoint(board->PointFromIndex(i)), i);
    }
    // The point that stands for no selection gives -8000. The index is not checked against the
    // board, so code that uses it to reach a cell must check the point first.
    EXPECT_EQ(board->indexFromPoint({-1000, -1000}), -1000 * 7 - 1000);
    // The index is y × mapCols + x worked in float and then truncated towards zero, not the
    // truncated coordinates combined.
    struct Case {
        GridPoint point;
        int index;
    };
    // Cutting the coordinates first would read the first case as (0, 1) and give 7 instead of 11.
    const Case fractional[] = {
        {{0.5f, 1.5f}, 11},        // 10.5 + 0.5
        {{2.9f, 0.2f}, 4},         // 4.3
        {{-1.0f, 0.5f}, 2},        // 2.5
        {{-0.5f, 0.0f}, 0},        // -0.5 truncates to 0
        {{-3.0f, 0.25f}, -1},      // -1.25
        {{0.99999994f, 1.0f}, 8},  // 7.99999994 rounds to 8 in float
    };
    for (const Case& c : fractional) {
        EXPECT_EQ(board->indexFromPoint(c.point), c.index) << c.point.x << "," << c.point.y;
    }
    // Converting NaN to an int is undefined in C++, so this pins down one fixed answer, which is
    // also no cell of the board.
    EXPECT_EQ(board->indexFromPoint({NAN, 0}), -1);
    EXPECT_TRUE(GameBoard::isSamePoints({2, 3}, {2, 3}));
    EXPECT_FALSE(GameBoard::isSamePoints({2, 3}, {3, 2}));
    // Points are compared exactly, without a tolerance.
    EXPECT_FALSE(GameBoard::isSamePoints({2, 3}, {2.0001f, 3}));
}

// A ring one cell wide around the stack counts as valid but empty. With 7 columns and 12 stacked
// rows, valid x runs from -1 to 7 and valid y from -1 to 12, corners included. Past the ring a
// point is still empty but no longer valid, so the two answers must not be mixed up.
TEST_F(BoardTest, RingOutsideTheStackIsValidAndEmpty) {
    build(fullLayout(7, 6, 2));  // 12 stacked rows
    struct Case {
        GridPoint point;
        bool valid;
        bool empty;
    };
    const Case cases[] = {
        {{-1, -1}, true, true}, {{7, 12}, true, true},  {{-1, 5}, true, true},
        {{7, 0}, true, true},   {{3, 12}, true, true},  {{-2, 0}, false, true},
        {{8, 0}, false, true},  {{0, 13}, false, true}, {{-1000, -1000}, false, true},
        {{0, 0}, true, false},  {{6, 11}, true, false}, {{3, 7}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(board->isValiableNode(c.point), c.valid) << c.point.x << "," << c.point.y;
        EXPECT_EQ(board->isEmptyNode(c.point), c.empty) << c.point.x << "," << c.point.y;
    }
    // Stacked row 7 is row 1 of the second layer. Clearing it leaves its neighbour in row 6 alone.
    board->clearNode({3, 7});
    EXPECT_TRUE(board->isEmptyNode({3, 7}));
    EXPECT_EQ(board->getImgidByPoint({3, 7}), 0);
    EXPECT_NE(board->getImgidByPoint({3, 6}), 0);
    EXPECT_EQ(board->getImgidByPoint({-1000, -1000}), 0) << "off the board reads as no tile";
}

TEST(GridPointTest, DrawnPositionOfEachCode) {
    struct Case {
        int code;
        GridPoint drawn;
    };
    // Codes 2 and 3 move the tile half a column to the left or right, and 4 and 5 move it half a
    // row down or up in y. Other codes, such as 6 and -1, leave it in its cell.
    const Case cases[] = {{0, {4, 2}},    {1, {4, 2}},    {2, {3.5f, 2}}, {3, {4.5f, 2}},
                          {4, {4, 1.5f}}, {5, {4, 2.5f}}, {6, {4, 2}},    {-1, {4, 2}}};
    for (const Case& c : cases) {
        EXPECT_EQ(GameBoard::getRealPosXY(c.code, 4, 2), c.drawn) << "code " << c.code;
    }
}

// --- Building the board ---

TEST_F(BoardTest, BuildingFillsTheModelInCellIndexOrder) {
    build(makeLayout(3, 2, 2, {{1, 0, 2}, {0, 3, 0}, {0, 4, 0}, {5, 0, 0}}));
    EXPECT_EQ(board->mapCols, 3);
    EXPECT_EQ(board->mapRows, 2);
    EXPECT_EQ(board->mapLayers, 2);
    ASSERT_EQ(board->cellCount(), 12);
    // The file's rows laid end to end, which is the order of the cell indexes.
    const int codes[12] = {1, 0, 2, 0, 3, 0, 0, 4, 0, 5, 0, 0};
    for (int i = 0; i < 12; ++i) {
        const MapNode& cell = *board->mapNodes[i];
        EXPECT_EQ(cell.type, codes[i]) << i;
        EXPECT_EQ(cell.col, i % 3) << i;
        // A cell stores the row within its layer, not the stacked row. Cell 10 lies in stacked row
        // 3, which is row 1 of the second layer.
        EXPECT_EQ(cell.row, (i / 3) % 2) << i;
        EXPECT_EQ(cell.imgid != 0, codes[i] != 0) << i;
        EXPECT_EQ(board->mapData[i / 3][i % 3], codes[i]);
    }
    EXPECT_EQ(board->stageTiles, 5);
    EXPECT_EQ(board->levelTiles, 5);
}

TEST_F(BoardTest, BuildingResetsTheStageState) {
    build(fullLayout(2, 2, 1));
    board->selectedPoint = {1, 1};
    board->clearedPairs = 4;
    board->comboCount = 3;
    board->comboTime = 1.0f;
    // Layer 8 is far outside the one-layer board built next, so this goes back to 0 only if the
    // whole grid is cleared and not just the part in use.
    board->coverGrid[8][40][40] = 1;
    board->imgCount[36] = 9;
    srand(3);
    StageInputs inputs;
    ASSERT_TRUE(board->initData(inputs, fullLayout(2, 1, 1)));
    EXPECT_EQ(board->selectedPoint, (GridPoint{-1000, -1000}));
    EXPECT_EQ(board->clearedPairs, 0);
    EXPECT_EQ(board->comboCount, 0);
    EXPECT_EQ(board->comboTime, 0.0f);
    EXPECT_EQ(board->coverGrid[8][40][40], 0);
    EXPECT_EQ(board->imgCount[36], 0);
    EXPECT_EQ(board->cellCount(), 2);
    EXPECT_EQ(board->levelTiles, 4 + 2) << "tiles add up over the stages of a level";
}

TEST_F(BoardTest, OneLayerFileGivesThreeIdenticalLayers) {
    // The four tiles of the file are repeated on three layers, which gives 12 tiles in 3 × 2 × 3 =
    // 18 cells.
    build(makeLayout(3, 2, 0, {{1, 1, 0}, {0, 2, 1}}));
    EXPECT_EQ(board->mapLayers, 3);
    EXPECT_EQ(board->stageTiles, 12);
    ASSERT_EQ(board->cellCount(), 18);
    for (int layer = 0; layer < 3; ++layer) {
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(board->mapData[layer * 2 + row][col], board->mapData[row][col]);
                const bool tile = node(col, row, layer).imgid != 0;
                EXPECT_EQ(tile, board->mapData[row][col] != 0);
                // The top layer is left out because no copy lies above it.
                if (tile && layer < 2) {
                    EXPECT_FALSE(board->checkCanTouch(at(col, row, layer)))
                        << "a copy below the top layer lies under its twin";
                }
            }
        }
    }
    // The copies share their footprints.
    for (int layer = 1; layer < 3; ++layer) {
        EXPECT_TRUE(std::equal(&board->coverGrid[0][0][0], &board->coverGrid[0][0][0] + 2500,
                               &board->coverGrid[layer][0][0]));
    }
}

TEST_F(BoardTest, OddTileCountDealsOneTileMoreThanItPlaces) {
    build(makeLayout(3, 1, 1, {{1, 1, 1}}));
    // Pictures are dealt in pairs, so three tiles take two pairs. The count per picture then adds
    // up to 4, while stageTiles and the cells with a picture stay at 3.
    int counted = 0;
    for (int picture = 1; picture <= kPictureIds; ++picture) {
        counted += board->imgCount[picture];
    }
    EXPECT_EQ(counted, 4);
    EXPECT_EQ(board->stageTiles, 3);
    EXPECT_EQ(std::count_if(board->mapNodes.begin(), board->mapNodes.end(),
                            [](const auto& cell) { return cell->imgid != 0; }),
              3);
}

TEST_F(BoardTest, UnplayableLayoutLeavesAnEmptyBoardAndOneLogLine) {
    // A good board comes first, so the emptiness checked below is the work of the failed build and
    // not the state of a new object. The log capture starts after it and sees only the second
    // build.
    build(fullLayout(4, 2, 1));
    LogCapture log;
    StageInputs inputs;
    inputs.layoutName = "broken";
    MapLayout layout = fullLayout(4, 2, 1);
    // The layout still claims two rows but now holds one.
    layout.mapdata.pop_back();
    EXPECT_FALSE(board->initData(inputs, layout));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("broken.json"), std::string::npos) << log.lines[0];
    EXPECT_EQ(board->cellCount(), 0);
    EXPECT_EQ(board->stageTiles, 0);
    EXPECT_EQ(board->checkLink(), (GridPoint{-1, -1}));
    EXPECT_FALSE(board->checkCanTouch({0, 0}));
}

// --- Geometry ---

struct GeometryCase {
    // Also becomes part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* layoutName;
    float width, height;
    bool tall;
    int cols, rows;
    double scale;
};

// Lets googletest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const GeometryCase& c) {
    return out << c.name;
}

// The expected scale is the smallest of three values: a, the band's height over 98 per row; b, the
// width less its margin over the pitch per column; and the cap. For design_size, a = 912 / 98 / 8
// ≈ 1.163 and b = 670 / 79.8 / 9 ≈ 0.933, so the width decides.
const GeometryCase kGeometryCases[] = {
    // 800 wide: a = 912 / 98 / 6 ≈ 1.551, b = 750 / 79.8 / 7 ≈ 1.343, capped to 1.3.
    {"narrow_pitch_capped", "7x6_0_25", 800, 1280, false, 7, 6, 1.3},
    // Any other name: b = 750 / 91.2 / 7.
    {"other_name", "7x6_1_1", 800, 1280, false, 7, 6, 750.0 / 91.2 / 7},
    {"design_size", "9x8_0_2", 720, 1280, false, 9, 8, 670.0 / 79.8 / 9},
    // Height-bound: a = 912 / 98 / 20.
    {"many_rows", "x", 720, 1280, false, 3, 20, 912.0 / 98 / 20},
    // Wide screens: margin 76 and at most 1.0.
    {"wide_capped", "x", 900, 1280, false, 3, 3, 1.0},
    // 850 is not yet wide: margin 50 and up to 1.3.
    {"just_not_wide", "x", 850, 1280, false, 3, 3, 1.3},
    {"just_not_wide_width_bound", "x", 850, 1280, false, 12, 3, 800.0 / 91.2 / 12},
    {"wide_width_bound", "x", 900, 1280, false, 12, 3, 824.0 / 91.2 / 12},
    // Tall screens: band 960 and the pitch factor 1 whatever the name.
    {"tall", "7x6_1_1", 720, 1560, true, 7, 6, 670.0 / 76 / 7},
    {"tall_listed_name", "7x6_0_25", 720, 1560, true, 7, 6, 670.0 / 76 / 7},
    {"tall_height_bound", "x", 720, 1560, true, 5, 12, 960.0 / 98 / 12},
};

class GeometryTest : public BoardTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, ScaleAndOrigin) {
    const GeometryCase& c = GetParam();
    srand(1);
    StageInputs inputs;
    inputs.layoutName = c.layoutName;
    inputs.visibleWidth = c.width;
    inputs.visibleHeight = c.height;
    inputs.tallScreen = c.tall;
    ASSERT_TRUE(board->initData(inputs, fullLayout(c.cols, c.rows, 1)));
    EXPECT_NEAR(board->tileScale, c.scale, 1e-5);
    const double band = c.tall ? 960 : 912;
    // The board is centred in the width. For design_size it is 76 × 0.933 × 9 ≈ 638 units wide,
    // which leaves about 41 on each side. With a single layer there is no shift for stacked tiles.
    EXPECT_NEAR(board->boardOriginX, (c.width - 76 * c.scale * c.cols) / 2, 1e-3);
    // The board is centred in its band, which starts 225 units up and moves with half of any
    // height beyond 1280. At 1560 that adds 140, less 20 for a tall screen.
    EXPECT_NEAR(board->boardOriginY,
                (band - 98 * c.scale * c.rows) / 2 + 225 + (c.height / 2 - 640) - (c.tall ? 20 : 0),
                1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardTest, HighestLayerInTheLastColumnShiftsTheBoardLeft) {
    struct Case {
        std::vector<std::vector<int>> data;  // 3 columns, 1 row, 4 layers
        int highestLayer;
    };
    // What counts is the highest layer with a tile in the last column, even if layers below it
    // have none there. Tiles in other columns do not matter, as the last case shows.
    const Case cases[] = {
        {{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1},  // nothing in the last column
        {{{1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1},
        {{{1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}, 2},
        {{{1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}}, 4},
        {{{1, 1, 1}, {0, 0, 0}, {0, 0, 5}, {0, 1, 0}}, 3},
    };
    for (const Case& c : cases) {
        srand(1);
        ASSERT_TRUE(board->initData({}, makeLayout(3, 1, 4, c.data)));
        // Each layer is drawn 7 units further right than the one below it, and the board moves
        // back by half of that, 3.5 for each layer above the first. With highest layer 4 the shift
        // is 10.5.
        const float centred = (720 - 76 * board->tileScale * 3) * 0.5f;
        EXPECT_NEAR(board->boardOriginX, centred - 3.5f * (c.highestLayer - 1), 1e-3)
            << "highest layer " << c.highestLayer;
    }
    srand(1);
    // The last column is empty here, yet the shift is that of three layers, 2 × 3.5 = 7.
    ASSERT_TRUE(board->initData({}, makeLayout(3, 1, 0, {{1, 0, 0}})));
    EXPECT_NEAR(board->boardOriginX, (720 - 76 * board->tileScale * 3) * 0.5f - 7.0f, 1e-3)
        << "three identical layers count as reaching the last column";
}

TEST_F(BoardTest, TileCentresFollowCodeAndLayer) {
    build(fullLayout(7, 6, 2));
    const float s = board->tileScale;
    const float x0 = board->boardOriginX;
    const float y0 = board->boardOriginY;
    struct Case {
        int code, col, row, layer;
        float x, y;
    };
    // A cell measures 76 by 98 before scaling, so the first centre lies at 38 and 49. Code 2 takes
    // half a column off, from 2.5 to 2.0. The 7 units for the second layer are added after scaling
    // and do not shrink with the tiles.
    const Case cases[] = {
        {1, 0, 0, 0, x0 + 38 * s, y0 + 49 * s},
        {1, 2, 3, 1, x0 + 76 * s * 2.5f + 7, y0 + 98 * s * 3.5f + 7},
        {2, 2, 3, 0, x0 + 76 * s * 2.0f, y0 + 98 * s * 3.5f},
        {3, 2, 3, 0, x0 + 76 * s * 3.0f, y0 + 98 * s * 3.5f},
        {4, 2, 3, 1, x0 + 76 * s * 2.5f + 7, y0 + 98 * s * 3.0f + 7},
        {5, 2, 3, 1, x0 + 76 * s * 2.5f + 7, y0 + 98 * s * 4.0f + 7},
    };
    for (const Case& c : cases) {
        // Every cell of this board has code 1, so the position must follow the code passed in, not
        // the one stored in the cell.
        const GridPoint p = board->tileScenePosition(c.code, c.col, c.row, c.layer);
        EXPECT_NEAR(p.x, c.x, 1e-3) << "code " << c.code;
        EXPECT_NEAR(p.y, c.y, 1e-3) << "code " << c.code;
    }
}

}  // namespace
