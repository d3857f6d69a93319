/*
 * Pins down when a tile on a layered board may be taken, when two tiles form a pair, what removing
 * a tile leaves behind and which pair the scans report. Tables of small boards drive the rule
 * tests: a case is built from a layout, and the board is then asked about one tile or two. Removal
 * is checked through the occupancy marks in coverGrid, where a tile covers two by two quarter
 * cells. The scans come last, first on hand-made rows and then on random boards against plain
 * loops that serve as the reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "board/GameBoard.h"
#include "tests/board/BoardTestSupport.h"

namespace {

using boardtest::BoardTest;
using boardtest::makeLayout;

using Cell = std::array<int, 3>;  // column, row, layer

// One board and one question about it. Each inner vector of data is one file row, so a case with
// two rows and two layers lists layer 0 row 0, layer 0 row 1, layer 1 row 0, layer 1 row 1. A
// layers value of 0 stands for three copies of the single layer given, which is why those cases
// can ask about layer 2 with one row of data.
struct FreeCase {
    const char* name;
    int cols, rows, layers;
    std::vector<std::vector<int>> data;  // file rows, layer by layer
    std::vector<Cell> cleared;           // removed before the test
    Cell tile;
    bool free;
};

// gtest prints a parameter through this operator; without it a failure message would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FreeCase& c) {
    return out << c.name;
}

// The answers follow from footprints in quarter cells. A code 1 tile at column c, row r marks
// columns 2c and 2c+1 and rows 2r and 2r+1; codes 2 and 3 shift that one column left or right,
// codes 4 and 5 one row down or up. In code1_half_under_half_right_tile the lower tile marks
// columns 2..3 and the code 3 tile above, at column 0, marks 1..2: they share column 2, so the
// lower tile is not free.
const FreeCase kFreeCases[] = {
    {"lone_code1", 3, 1, 1, {{0, 1, 0}}, {}, {1, 0, 0}, true},
    {"code1_between_neighbours", 3, 1, 1, {{1, 1, 1}}, {}, {1, 0, 0}, false},
    {"code1_left_neighbour_cleared", 3, 1, 1, {{1, 1, 1}}, {{0, 0, 0}}, {1, 0, 0}, true},
    {"code1_right_neighbour_cleared", 3, 1, 1, {{1, 1, 1}}, {{2, 0, 0}}, {1, 0, 0}, true},
    {"code1_left_neighbour_only", 3, 1, 1, {{1, 1, 0}}, {}, {1, 0, 0}, true},
    {"code1_right_neighbour_only", 3, 1, 1, {{0, 1, 1}}, {}, {1, 0, 0}, true},
    {"code1_last_column", 3, 1, 1, {{1, 1, 1}}, {}, {2, 0, 0}, true},
    {"code1_column0_with_right_neighbour", 2, 1, 1, {{1, 1}}, {}, {0, 0, 0}, true},
    {"code1_column0_covered", 2, 1, 2, {{1, 0}, {1, 0}}, {}, {0, 0, 0}, false},
    {"code1_exactly_under_a_tile", 3, 1, 2, {{0, 1, 0}, {0, 1, 0}}, {}, {1, 0, 0}, false},
    {"code1_tile_above_cleared", 3, 1, 2, {{0, 1, 0}, {0, 1, 0}}, {{1, 0, 1}}, {1, 0, 0}, true},
    {"code1_half_under_half_right_tile", 3, 1, 2, {{0, 1, 0}, {3, 0, 0}}, {}, {1, 0, 0}, false},
    {"code1_half_under_half_left_tile", 3, 1, 2, {{0, 1, 0}, {0, 0, 2}}, {}, {1, 0, 0}, false},
    {"code1_half_under_half_down_tile",
     3,
     2,
     2,
     {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 4, 0}},
     {},
     {1, 0, 0},
     false},
    {"code1_beside_tile_above", 3, 1, 2, {{0, 1, 0}, {0, 0, 1}}, {}, {1, 0, 0}, true},
    {"code1_two_layers_up_does_not_cover",
     3,
     1,
     3,
     {{0, 1, 0}, {0, 0, 0}, {0, 1, 0}},
     {},
     {1, 0, 0},
     true},
    {"code2_column0_covered_is_free", 2, 1, 2, {{2, 0}, {1, 0}}, {}, {0, 0, 0}, true},
    {"code2_between_half_left_tiles", 5, 1, 1, {{0, 2, 2, 2, 0}}, {}, {2, 0, 0}, false},
    {"code2_first_of_row", 5, 1, 1, {{0, 2, 2, 2, 0}}, {}, {1, 0, 0}, true},
    {"code2_covered", 3, 1, 2, {{0, 2, 0}, {1, 0, 0}}, {}, {1, 0, 0}, false},
    {"code3_between_half_right_tiles", 3, 1, 1, {{3, 3, 3}}, {}, {1, 0, 0}, false},
    {"code3_column0", 3, 1, 1, {{3, 3, 3}}, {}, {0, 0, 0}, true},
    {"code3_covered", 3, 1, 2, {{0, 3, 0}, {0, 0, 1}}, {}, {1, 0, 0}, false},
    {"code1_blocked_by_half_right_tile", 4, 1, 1, {{0, 3, 1, 1}}, {}, {2, 0, 0}, false},
    {"code3_cleared_opens_right_neighbour", 4, 1, 1, {{0, 3, 1, 1}}, {{1, 0, 0}}, {2, 0, 0}, true},
    {"code4_row0_sides_blocked", 3, 1, 1, {{1, 4, 1}}, {}, {1, 0, 0}, true},
    {"code4_row0_covered", 3, 1, 2, {{1, 4, 1}, {0, 1, 0}}, {}, {1, 0, 0}, false},
    // Row 0 is the row within the tile's own layer, not the stacked row.
    {"code4_row0_of_layer1_sides_blocked", 3, 1, 2, {{0, 0, 0}, {1, 4, 1}}, {}, {1, 0, 1}, true},
    {"code4_row0_of_layer1_covered",
     3,
     1,
     3,
     {{0, 0, 0}, {1, 4, 1}, {0, 1, 0}},
     {},
     {1, 0, 1},
     false},
    {"code4_row1_sides_blocked", 3, 2, 1, {{0, 0, 0}, {1, 4, 1}}, {}, {1, 1, 0}, false},
    {"code4_row1_one_side_open", 3, 2, 1, {{0, 0, 0}, {1, 4, 0}}, {}, {1, 1, 0}, true},
    {"code4_column0_off_grid_side_open", 2, 2, 1, {{0, 0}, {4, 1}}, {}, {0, 1, 0}, true},
    {"code4_covered_on_its_diagonal",
     3,
     2,
     2,
     {{0, 0, 0}, {0, 4, 0}, {0, 0, 0}, {0, 3, 0}},
     {},
     {1, 1, 0},
     false},
    {"code4_overlapped_off_its_diagonal",
     3,
     2,
     2,
     {{0, 0, 0}, {0, 4, 0}, {0, 0, 0}, {0, 2, 0}},
     {},
     {1, 1, 0},
     true},
    {"code5_sides_blocked", 3, 1, 1, {{1, 5, 1}}, {}, {1, 0, 0}, false},
    {"code5_one_side_cleared", 3, 1, 1, {{1, 5, 1}}, {{2, 0, 0}}, {1, 0, 0}, true},
    {"code5_covered_on_its_diagonal",
     3,
     2,
     2,
     {{0, 5, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
     {},
     {1, 0, 0},
     false},
    {"code5_overlapped_off_its_diagonal",
     3,
     2,
     2,
     {{0, 5, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 0}},
     {},
     {1, 0, 0},
     true},
    {"footprintless_code_surrounded_and_under_a_tile",
     3,
     1,
     2,
     {{1, 7, 1}, {0, 1, 0}},
     {},
     {1, 0, 0},
     true},
    {"footprintless_tile_above_covers_nothing",
     3,
     1,
     2,
     {{0, 1, 0}, {0, 7, 0}},
     {},
     {1, 0, 0},
     true},
    {"footprintless_neighbours_block_nothing", 3, 1, 1, {{9, 1, -3}}, {}, {1, 0, 0}, true},
    {"cleared_tile_is_not_free", 3, 1, 1, {{0, 1, 0}}, {{1, 0, 0}}, {1, 0, 0}, false},
    {"empty_cell_is_not_free", 3, 1, 1, {{0, 1, 0}}, {}, {0, 0, 0}, false},
    {"three_identical_layers_top", 1, 1, 0, {{1}}, {}, {0, 0, 2}, true},
    {"three_identical_layers_middle", 1, 1, 0, {{1}}, {}, {0, 0, 1}, false},
    {"three_identical_layers_bottom", 1, 1, 0, {{1}}, {}, {0, 0, 0}, false},
    {"three_identical_layers_middle_after_top", 1, 1, 0, {{1}}, {{0, 0, 2}}, {0, 0, 1}, true},
};

// WithParamInterface adds the parameter alone. BoardTest already is a gtest fixture, and
// TestWithParam would bring in a second Test base.
class FreeTileRuleTest : public BoardTest, public ::testing::WithParamInterface<FreeCase> {};

// Tiles at the edge have answers of their own: a code 2 tile in column 0 is free although a tile
// lies on it, and a code 4 tile in row 0 is free between two neighbours but not under a tile.
TEST_P(FreeTileRuleTest, FreeStateMatches) {
    const FreeCase& c = GetParam();
    build(makeLayout(c.cols, c.rows, c.layers, c.data));
    for (const Cell& cell : c.cleared) {
        // A case may clear the very tile it asks about, as cleared_tile_is_not_free does; the
        // emptied cell must then answer false although nothing blocks it.
        board->clearNode(at(cell[0], cell[1], cell[2]));
    }
    // For codes 4 and 5 it matters which quarter cell is shared. In the code 4 diagonal cases the
    // tile marks rows 1..2 and columns 2..3. A code 3 tile above shares row 2, column 3, on the
    // diagonal from the lower left, and covers it; a code 2 tile shares row 2, column 2, off that
    // diagonal, and does not.
    EXPECT_EQ(board->checkCanTouch(at(c.tile[0], c.tile[1], c.tile[2])), c.free);
}

// The case names become test names, so they have to be unique and hold nothing but letters, digits
// and underscores, or gtest refuses them.
INSTANTIATE_TEST_SUITE_P(Cases, FreeTileRuleTest, ::testing::ValuesIn(kFreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On this board x may be 0 or 1 and y must be 0. The points lie one step past each edge, then far
// away. 1e30f does not fit an int, and converting it is undefined behaviour in C++, so the range
// has to be settled while the coordinates are still floats.
TEST_F(BoardTest, FreeTestOutsideTheBoardIsNotFree) {
    build(makeLayout(2, 1, 1, {{1, 1}}));
    for (GridPoint p : {GridPoint{-1, 0}, GridPoint{2, 0}, GridPoint{0, -1}, GridPoint{0, 1},
                        GridPoint{-1000, -1000}, GridPoint{1e30f, 0}, GridPoint{0, 1e30f}}) {
        EXPECT_FALSE(board->checkCanTouch(p)) << p.x << "," << p.y;
    }
}

// --- Pair test ---

struct PairCase {
    const char* name;
    std::vector<std::vector<int>> data;  // 3 columns, 1 row, 2 layers
    Cell first, second;
    int firstPicture, secondPicture;
    bool removable;
};

std::ostream& operator<<(std::ostream& out, const PairCase& c) {
    return out << c.name;
}

// The false rows fail for different reasons: the pictures differ, or a tile is covered, tried in
// either position. In covered_tile_and_its_cover the two tiles are one stack with equal pictures;
// the upper one must not count as gone when the lower one is judged.
const PairCase kPairCases[] = {
    {"free_same_picture", {{1, 0, 1}, {0, 0, 0}}, {0, 0, 0}, {2, 0, 0}, 5, 5, true},
    {"free_other_picture", {{1, 0, 1}, {0, 0, 0}}, {0, 0, 0}, {2, 0, 0}, 5, 6, false},
    {"second_covered", {{1, 0, 1}, {0, 0, 1}}, {0, 0, 0}, {2, 0, 0}, 5, 5, false},
    {"first_covered", {{1, 0, 1}, {0, 0, 1}}, {2, 0, 0}, {0, 0, 0}, 5, 5, false},
    {"covered_tile_and_its_cover", {{1, 0, 1}, {0, 0, 1}}, {2, 0, 1}, {2, 0, 0}, 5, 5, false},
    {"across_layers_both_free", {{1, 0, 0}, {0, 0, 1}}, {0, 0, 0}, {2, 0, 1}, 8, 8, true},
};

class PairTestTest : public BoardTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairTestTest, RemovableMatches) {
    const PairCase& c = GetParam();
    build(makeLayout(3, 1, 2, c.data));
    // The pictures are set after the build, so the result does not hang on what the deal put on
    // these two tiles.
    setPicture(c.first[0], c.first[1], c.first[2], c.firstPicture);
    setPicture(c.second[0], c.second[1], c.second[2], c.secondPicture);
    const GridPoint a = at(c.first[0], c.first[1], c.first[2]);
    const GridPoint b = at(c.second[0], c.second[1], c.second[2]);
    // The order in which the two tiles are picked must not matter, so both orders are asked.
    EXPECT_EQ(board->canClearTwo(a, b), c.removable);
    EXPECT_EQ(board->canClearTwo(b, a), c.removable);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairTestTest, ::testing::ValuesIn(kPairCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two cells are alike in holding no tile, so comparing pictures is not enough: emptiness has
// to rule the pair out.
TEST_F(BoardTest, TwoEmptyCellsAreNoPair) {
    build(makeLayout(3, 1, 1, {{0, 1, 0}}));
    EXPECT_FALSE(board->canClearTwo(at(0, 0, 0), at(2, 0, 0)));
}

// --- Removing a tile ---

int coveredQuarterCells(const GameBoard& board, int layer) {
    // Marks are 0 or 1, so the sum over a layer's 2500 entries is the number of covered quarter
    // cells. A tile wholly on the grid adds 4.
    return std::accumulate(&board.coverGrid[layer][0][0], &board.coverGrid[layer][0][0] + 2500, 0);
}

// The tiles stand in row 1 so that the code 4 footprint, which starts one quarter row lower, stays
// on the grid. The tile in column 0 lies under the layer 1 tile and is cleared all the same:
// clearNode does not apply the free rule.
TEST_F(BoardTest, ClearNodeEmptiesTheCellAndItsFootprintOnly) {
    // One tile of every code in layer 0, each two columns apart so no footprints touch, and
    // one tile in layer 1.
    build(makeLayout(11, 2, 2,
                     {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 7},
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    // Five tiles with a footprint mark 5 x 4 = 20 quarter cells; the code 7 tile marks none.
    ASSERT_EQ(coveredQuarterCells(*board, 0), 20);
    const int countsBefore =
        std::accumulate(std::begin(board->imgCount), std::end(board->imgCount), 0);
    // Row 1 starts at quarter row 2 and column c at quarter column 2c, before the shift. Code 3 in
    // column 4 gives 2 x 4 + 1 = 9; code 4 in column 6 gives row 2 - 1 = 1 and column 12.
    struct Expect {
        int column, code, subRow, subCol;  // the footprint's lower-left quarter cell
    };
    const Expect expects[] = {
        {0, 1, 2, 0}, {2, 2, 2, 3}, {4, 3, 2, 9}, {6, 4, 1, 12}, {8, 5, 3, 16}};
    int remaining = 20;
    for (const Expect& e : expects) {
        ASSERT_EQ(node(e.column, 1, 0).type, e.code);
        for (int dr = 0; dr < 2; ++dr) {
            for (int dc = 0; dc < 2; ++dc) {
                EXPECT_EQ(board->coverGrid[0][e.subRow + dr][e.subCol + dc], 1) << e.code;
            }
        }
        board->clearNode(at(e.column, 1, 0));
        remaining -= 4;
        EXPECT_EQ(node(e.column, 1, 0).imgid, 0);
        EXPECT_EQ(node(e.column, 1, 0).type, 0);
        // The count over the whole layer catches marks wiped outside the footprint, which the
        // four-cell check below cannot see.
        EXPECT_EQ(coveredQuarterCells(*board, 0), remaining) << "code " << e.code;
        for (int dr = 0; dr < 2; ++dr) {
            for (int dc = 0; dc < 2; ++dc) {
                EXPECT_EQ(board->coverGrid[0][e.subRow + dr][e.subCol + dc], 0) << e.code;
            }
        }
    }
    board->clearNode(at(10, 1, 0));  // no footprint: nothing to clear
    EXPECT_EQ(node(10, 1, 0).imgid, 0);
    EXPECT_EQ(coveredQuarterCells(*board, 0), 0);
    // The layer 1 tile keeps its four marks although the tile right below it was removed.
    EXPECT_EQ(coveredQuarterCells(*board, 1), 4);
    EXPECT_EQ(std::accumulate(std::begin(board->imgCount), std::end(board->imgCount), 0),
              countsBefore)
        << "clearNode leaves the picture counts to its caller";
}

TEST_F(BoardTest, ClearNodeOpensItsWholeFootprintEvenWhereANeighbourOverlapsIt) {
    // A half-right tile in column 0 (quarter columns 1..2) overlaps the tile of column 1
    // (2..3). Occupancy is a mark, not a count: removing the first opens column 2 as well.
    build(makeLayout(3, 1, 1, {{3, 1, 0}}));
    ASSERT_EQ(board->coverGrid[0][0][2], 1);
    board->clearNode(at(0, 0, 0));
    EXPECT_EQ(board->coverGrid[0][0][1], 0);
    EXPECT_EQ(board->coverGrid[0][0][2], 0);
    EXPECT_EQ(board->coverGrid[0][1][2], 0);
    // Quarter column 3 belongs to the neighbour's footprint alone, so its marks survive.
    EXPECT_EQ(board->coverGrid[0][0][3], 1);
    EXPECT_EQ(board->coverGrid[0][1][3], 1);
    EXPECT_EQ(node(1, 0, 0).type, 1) << "the neighbour stays";
}

TEST_F(BoardTest, FootprintsOffTheGridAreSkipped) {
    // A half-left tile in column 0 and a half-down tile in row 0 reach off the grid; building
    // and clearing them touches only quarter cells on the grid.
    build(makeLayout(2, 1, 2, {{2, 4}, {0, 0}}));
    // The code 2 tile spans quarter columns -1..0 in rows 0..1 and keeps the two cells of column
    // 0. The code 4 tile spans rows -1..0 in columns 2..3 and keeps the two cells of row 0.
    EXPECT_EQ(coveredQuarterCells(*board, 0), 2 + 2);
    EXPECT_EQ(board->coverGrid[0][0][0], 1);
    EXPECT_EQ(board->coverGrid[0][1][0], 1);
    EXPECT_EQ(board->coverGrid[0][0][2], 1);
    EXPECT_EQ(board->coverGrid[0][0][3], 1);
    board->clearNode(at(0, 0, 0));
    board->clearNode(at(1, 0, 0));
    EXPECT_EQ(coveredQuarterCells(*board, 0), 0);
}

TEST_F(BoardTest, ClearNodeOffTheBoardDoesNothing) {
    build(makeLayout(2, 1, 1, {{1, 1}}));
    const std::vector<int> before = pictures();
    for (GridPoint p : {GridPoint{-1, 0}, GridPoint{2, 0}, GridPoint{0, 1}, GridPoint{0, -1},
                        GridPoint{-1000, -1000}}) {
        board->clearNode(p);
    }
    EXPECT_EQ(pictures(), before);
    // Two whole tiles mark 2 x 4 = 8 quarter cells, and none of the calls may have touched them.
    EXPECT_EQ(coveredQuarterCells(*board, 0), 8);
}

// --- Pair scan ---

TEST_F(BoardTest, ScanReportsThePairOfTheLowestTileInIndexOrder) {
    // Five free tiles in a row with gaps: 0, 2, 4, 6, 8.
    build(makeLayout(9, 1, 1, {{1, 0, 1, 0, 1, 0, 1, 0, 1}}));
    makeAllPicturesDistinct();
    // A scan returns two cell indices packed into a GridPoint, or (-1, -1) when there is no pair.
    // In a single row of a single layer the index equals the column.
    EXPECT_EQ(board->checkLink(), (GridPoint{-1, -1}));
    setPicture(4, 0, 0, 30);
    setPicture(8, 0, 0, 30);
    EXPECT_EQ(board->checkLink(), (GridPoint{4, 8}));
    setPicture(2, 0, 0, 31);
    setPicture(6, 0, 0, 31);
    EXPECT_EQ(board->checkLink(), (GridPoint{2, 6})) << "the lower first tile wins";
    // Tiles 0, 4 and 8 now share picture 30. Index 0 comes before 2, and partner 4 before 8, hence
    // (0, 4).
    setPicture(0, 0, 0, 30);
    EXPECT_EQ(board->checkLink(), (GridPoint{0, 4})) << "its partner of lowest index";
}

TEST_F(BoardTest, ScanSkipsCoveredPartners) {
    // Tiles 0 and 2 of layer 0; tile 2 lies under a layer-1 tile.
    build(makeLayout(3, 1, 2, {{1, 0, 1}, {0, 0, 1}}));
    makeAllPicturesDistinct();
    setPicture(0, 0, 0, 12);
    setPicture(2, 0, 0, 12);
    EXPECT_EQ(board->checkLink(), (GridPoint{-1, -1}));
    // The covering tile now has the picture too. It is free, so it becomes the partner while tile
    // 2 stays out; once it is cleared, tile 2 is open and takes its place.
    setPicture(2, 0, 1, 12);
    const int top = indexAt(2, 0, 1);
    EXPECT_EQ(board->checkLink(), (GridPoint{0, static_cast<float>(top)}));
    board->clearNode(at(2, 0, 1));
    EXPECT_EQ(board->checkLink(), (GridPoint{0, 2}));
}

// The pair scan written as the plain double loop, kept apart from the board's own code.
GridPoint doubleLoopScan(const GameBoard& board) {
    // Returns the first match by i, then by j. Although j starts at 0, i ends up below j: the pair
    // test gives the same answer both ways round, so a partner with a lower index would have been
    // reported when i stood there. The j != i test keeps a tile from pairing with itself.
    const int n = board.cellCount();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (j != i && board.mapNodes[i]->imgid != 0 &&
                board.mapNodes[i]->imgid == board.mapNodes[j]->imgid &&
                board.canClearTwo(board.PointFromIndex(i), board.PointFromIndex(j))) {
                return {static_cast<float>(i), static_cast<float>(j)};
            }
        }
    }
    return {-1, -1};
}

// Pairs by picture alone, whether or not the tiles are free. The break leaves just the inner loop,
// so a later i overwrites pair, and the result is the highest index that has a partner, with its
// lowest partner. Pictures 5, 6, 5, 6 give (0, 2), (1, 3), (2, 0) and finally (3, 1).
GridPoint plainStrictPair(const GameBoard& board) {
    GridPoint pair{-1, -1};
    const int n = board.cellCount();
    for (int i = 0; i < n; ++i) {
        if (board.mapNodes[i]->imgid == 0) {
            continue;
        }
        for (int j = 0; j < n; ++j) {
            if (j != i && board.mapNodes[j]->imgid == board.mapNodes[i]->imgid) {
                pair = {static_cast<float>(i), static_cast<float>(j)};
                break;
            }
        }
    }
    return pair;
}

// The seed is fixed and the output of mt19937 is laid down by the standard, so a failing round can
// be run again.
TEST_F(BoardTest, FastScanMatchesTheDoubleLoopOnRandomBoards) {
    std::mt19937 random(20240601);
    // Three of the twelve entries are 0, leaving about a quarter of the cells empty; 7 and -2 are
    // tiles without a footprint.
    const std::array<int, 12> codes = {0, 0, 0, 1, 1, 1, 2, 3, 4, 5, 7, -2};
    int withPair = 0;
    int without = 0;
    for (int round = 0; round < 400; ++round) {
        // Rounds 0, 50, 100 and so on use 20 rows x 5 layers x 15 columns, 1500 cells; the other
        // rounds have at most 6 rows.
        const bool large = round % 50 == 0;
        const int layers = large ? 5 : static_cast<int>(random() % 10);  // 0: three identical
        const int playedLayers = layers == 0 ? 3 : layers;
        const int maxRows = std::min(kMaxMapRows, kMaxStackedRows / playedLayers);
        const int rows = large ? 20 : 1 + static_cast<int>(random() % std::min(maxRows, 6));
        const int cols = large ? 15 : 1 + static_cast<int>(random() % kMaxMapCols);
        // With layers at 0 the file holds one layer's rows, although three layers are played.
        std::vector<std::vector<int>> data(
            static_cast<std::size_t>(layers == 0 ? rows : rows * layers),
            std::vector<int>(static_cast<std::size_t>(cols)));
        bool any = false;
        for (auto& row : data) {
            for (int& code : row) {
                code = codes[random() % codes.size()];
                any = any || code != 0;
            }
        }
        if (!any) {
            data[0][0] = 1;
        }
        // A fresh board each round keeps the last round's removals out of this one.
        board = std::make_unique<GameBoard>();
        build(makeLayout(cols, rows, layers, data), 1, static_cast<unsigned>(round));
        // Few pictures make many candidate pairs; an occasional id outside the dealt range
        // takes the scan's slow path.
        const int kinds = 1 + static_cast<int>(random() % (round % 2 == 0 ? 6 : kPictureIds));
        for (auto& cell : board->mapNodes) {
            if (cell->imgid != 0) {
                cell->imgid = 1 + static_cast<int>(random() % static_cast<unsigned>(kinds));
                if (random() % 500 == 0) {
                    cell->imgid = 40;
                }
            }
        }
        // Remove a random share of the tiles, then compare after each of a few removals.
        for (int step = 0; step < 4; ++step) {
            const GridPoint expected = doubleLoopScan(*board);
            ASSERT_EQ(board->checkLink(), expected) << "round " << round << " step " << step;
            ASSERT_EQ(board->checkLinkByPairs(), expected) << "round " << round;
            ASSERT_EQ(board->strictClearTwoPair(), plainStrictPair(*board)) << "round " << round;
            (expected.x >= 0 ? withPair : without) += 1;
            // Covered tiles and cells already empty are hit as well, so the scans also meet boards
            // that regular play would not produce.
            for (int cell = 0; cell < board->cellCount(); ++cell) {
                if (random() % 4 == 0) {
                    board->clearNode(board->PointFromIndex(cell));
                }
            }
        }
    }
    // Both outcomes must have been exercised for the comparison to mean anything.
    EXPECT_GT(withPair, 50);
    EXPECT_GT(without, 50);
}

}  // namespace
