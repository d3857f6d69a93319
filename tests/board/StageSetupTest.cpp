/*
 * Tests how a stage is set up: its time limit, the number of different pictures, the deal of pairs
 * to cells, and the reshuffles and forced removal used when no pair is free. Most of the tests
 * rest on the C library's rand(): they seed it, let the board draw, and then compare the result or
 * the next number with what a known count of draws must give. An added, dropped or reordered draw
 * in the board therefore breaks them even when the deal still looks sensible. The board comes from
 * the fixture, and a test that needs a clean one replaces it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "board/GameBoard.h"
#include "tests/board/BoardTestSupport.h"

namespace {

using boardtest::BoardTest;
using boardtest::makeLayout;

TEST_F(BoardTest, TimeLimitByTilesAndLevel) {
    struct Case {
        int tiles, level;
        float limit;  // the float nearest to tiles × (3 − 0.0025 × level)
    };
    // Worked in double and rounded once, 40 tiles on level 1 give the float nearest to 119.9;
    // worked in float they give the float below it, so the limits are compared exactly.
    const Case cases[] = {
        {40, 1, 119.9f},     // 40 × 2.9975
        {10, 1, 29.975f},    // in float: 29.974998
        {20, 1, 59.95f},     // in float: 59.949997
        {200, 150, 525.0f},  // 200 × 2.625
        {36, 100, 99.0f},   {144, 57, 411.48f}, {2, 1200, 0.0f},
    };
    // Each call adds its tiles to levelTiles but replaces stageTiles: after the first three cases
    // the level stands at 70 and the stage at 20.
    int total = 0;
    for (const Case& c : cases) {
        board->setTimeLimit(c.tiles, c.level);
        total += c.tiles;
        // An exact comparison on purpose; a tolerance would let the float result one step lower
        // pass.
        EXPECT_EQ(board->timeLimit, c.limit) << c.tiles << " tiles, level " << c.level;
        EXPECT_EQ(board->timeLeft, board->timeLimit);
        EXPECT_EQ(board->stageTiles, c.tiles);
        EXPECT_EQ(board->levelTiles, total);
    }
}

TEST_F(BoardTest, PictureKindsByTilesAndLevel) {
    struct Case {
        int tiles, level;
        std::set<int> kinds;
    };
    // The count is ceil(tiles / 5) + 3 + a random 0 or 1 + level / 100 in whole numbers. Ten tiles
    // on level 250 give 2 + 3 + 2 = 7, or 8 with the random one.
    const Case cases[] = {
        {40, 1, {11, 12}},  // 8 + 3 + (0 or 1)
        {42, 1, {12, 13}},  // ceil(8.4) = 9
        {4, 1, {4, 5}},     // ceil(0.8) = 1
        {10, 250, {7, 8}},  // + 250 div 100
        {200, 150, {36}},   // 44 or 45, capped
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        // Forty seeds are tried so that the random bit comes up both ways; the set must then hold
        // both counts and no third.
        for (unsigned seed = 1; seed <= 40; ++seed) {
            srand(seed);
            board->chooseImgKinds(c.tiles, c.level);
            seen.insert(board->imgKinds);
        }
        EXPECT_EQ(seen, c.kinds) << c.tiles << " tiles, level " << c.level;
    }
}

TEST_F(BoardTest, PoolDealsPairsInIdOrderThenAtRandom) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        srand(seed);
        // The board's counts are compared with this round's pool alone, so they start from zero.
        std::fill(std::begin(board->imgCount), std::end(board->imgCount), 0);
        board->chooseImgKinds(40, 1);
        const auto pool = board->dealTilePool(40);
        ASSERT_EQ(pool.size(), 40u);
        // Picture ids start at 1, hence the extra entry; entry 0 stays zero and stands for no
        // picture.
        int counts[kPictureIds + 1] = {};
        for (std::size_t i = 0; i < pool.size(); ++i) {
            const int picture = pool[i]->imgid;
            ++counts[picture];
            if (i % 2 == 1) {
                EXPECT_EQ(picture, pool[i - 1]->imgid) << "tiles come in pairs";
            }
            // Tiles 0 and 1 are pair 1, tiles 22 and 23 pair 12. With 11 kinds pair 12 is the
            // first random one, with 12 kinds it still gets its own number.
            const int pair = static_cast<int>(i / 2) + 1;
            if (pair <= board->imgKinds) {
                EXPECT_EQ(picture, pair);
            } else {
                EXPECT_GE(picture, 1);
                EXPECT_LE(picture, board->imgKinds);
            }
        }
        EXPECT_TRUE(std::equal(std::begin(counts), std::end(counts), std::begin(board->imgCount)));
    }
    EXPECT_EQ(board->dealTilePool(41).size(), 42u) << "an odd count deals one tile more";
}

// The deal written out with plain lists: the pool and the bag are vectors from which the
// drawn entry is erased, and a pair exists when two free tiles show the same picture. The
// board's free states do not depend on the pictures, so the built board answers those.
std::vector<int> transcribedDeal(const MapLayout& layout, int level, unsigned seed,
                                 const GameBoard& built) {
    // From here on the order of the draws is what counts: one for the number of kinds, one for
    // each pair past the kinds, one for each tile placed, and then one per tile for every re-deal.
    // Moving a draw shifts all the later ones.
    srand(seed);
    const int tiles = layout.tileCount();
    int kinds = static_cast<int>(std::ceil(tiles / 5.0f) + static_cast<float>(rand() % 2) + 3.0f +
                                 static_cast<float>(level / 100));
    kinds = std::min(kinds, kPictureIds);
    std::vector<int> pool;
    int counts[kPictureIds + 1] = {};
    // Steps by two, so an odd tile count leaves one picture over in the pool after the last cell
    // is filled.
    for (int j = 0; j < tiles; j += 2) {
        int picture = j / 2 + 1;
        if (picture > kinds) {
            picture = rand() % kinds + 1;
        }
        pool.insert(pool.end(), 2, picture);
        counts[picture] += 2;
    }
    std::vector<int> pictures(static_cast<std::size_t>(built.cellCount()), 0);
    for (int i = 0; i < built.cellCount(); ++i) {
        if (built.mapNodes[i]->type != 0) {
            const int pick = rand() % static_cast<int>(pool.size());
            pictures[static_cast<std::size_t>(i)] = pool[static_cast<std::size_t>(pick)];
            // Erasing keeps the remaining entries in order, so a draw means the same entry here as
            // on the board. Filling the gap with the last entry would change later picks.
            pool.erase(pool.begin() + pick);
        }
    }
    const auto hasPair = [&] {
        std::vector<int> freePictures;
        for (int i = 0; i < built.cellCount(); ++i) {
            if (pictures[static_cast<std::size_t>(i)] != 0 &&
                built.checkCanTouch(built.PointFromIndex(i))) {
                freePictures.push_back(pictures[static_cast<std::size_t>(i)]);
            }
        }
        // Sorting brings equal pictures next to each other, so one look at neighbours finds a
        // pair.
        std::sort(freePictures.begin(), freePictures.end());
        return std::adjacent_find(freePictures.begin(), freePictures.end()) != freePictures.end();
    };
    // The test for a pair comes before each attempt, so a first deal that has one costs no further
    // draw. After ten attempts the last deal stands, with or without a pair.
    for (int attempt = 0; attempt < 10 && !hasPair(); ++attempt) {
        std::vector<int> bag;
        // The bag is refilled from the counts in id order, not from the cells. With an odd tile
        // count it again holds one picture more than there are tiles, so the one left over can
        // change between attempts.
        for (int picture = 1; picture <= kinds; ++picture) {
            bag.insert(bag.end(), static_cast<std::size_t>(counts[picture]), picture);
        }
        for (int& picture : pictures) {
            if (picture != 0) {
                const int pick = rand() % static_cast<int>(bag.size());
                picture = bag[static_cast<std::size_t>(pick)];
                bag.erase(bag.begin() + pick);
            }
        }
    }
    return pictures;
}

TEST_F(BoardTest, DealFollowsTheRandomDrawsInOrder) {
    // A generator of its own makes the layouts, so that building them takes nothing from the
    // rand() sequence under test.
    std::mt19937 random(77);
    int redealt = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        // Random stacks of every code, covered tiles included, so that first deals without a
        // pair happen and the re-deal runs.
        const int layers = 1 + static_cast<int>(random() % 4);
        const int rows = 1 + static_cast<int>(random() % 3);
        const int cols = 1 + static_cast<int>(random() % 6);
        std::vector<std::vector<int>> data(static_cast<std::size_t>(rows * layers),
                                           std::vector<int>(static_cast<std::size_t>(cols)));
        const int codes[] = {0, 0, 1, 1, 1, 2, 3, 4, 5};
        for (auto& row : data) {
            for (int& code : row) {
                code = codes[random() % std::size(codes)];
            }
        }
        // At least one tile, so that no layout is empty.
        data[0][0] = 1;
        const MapLayout layout = makeLayout(cols, rows, layers, data);
        const int level = 1 + static_cast<int>(random() % 300);
        board = std::make_unique<GameBoard>();
        build(layout, level, seed);
        // Taken straight after the build. The transcription then seeds again and makes its own
        // draws, and the next number after those can match this one only if both used up the same
        // count.
        const int afterBuild = rand();
        const std::vector<int> expected = transcribedDeal(layout, level, seed, *board);
        ASSERT_EQ(pictures(), expected) << "seed " << seed;
        EXPECT_EQ(afterBuild, rand()) << "seed " << seed << ": no draw more, no draw less";
        // Counts the stages that end without a pair. Each of them has been through all ten
        // attempts, so one is enough to show that the re-deal was exercised.
        redealt += board->checkLink().x < 0 ? 1 : 0;
    }
    EXPECT_GT(redealt, 0) << "some stages start without a pair after ten re-deals";
}

TEST_F(BoardTest, SameSeedSameDeal) {
    const MapLayout layout = makeLayout(6, 2, 3,
                                        {{1, 1, 1, 1, 1, 1},
                                         {1, 1, 1, 1, 1, 1},
                                         {0, 1, 1, 1, 1, 0},
                                         {0, 1, 1, 1, 1, 0},
                                         {0, 0, 3, 3, 0, 0},
                                         {0, 0, 5, 5, 0, 0}});
    build(layout, 7, 42);
    const std::vector<int> first = pictures();
    board = std::make_unique<GameBoard>();
    build(layout, 7, 42);
    EXPECT_EQ(pictures(), first);
    board = std::make_unique<GameBoard>();
    build(layout, 7, 43);
    EXPECT_NE(pictures(), first);
}

std::vector<int> sortedPictures(const GameBoard& board) {
    std::vector<int> out;
    for (const auto& cell : board.mapNodes) {
        if (cell->imgid != 0) {
            out.push_back(cell->imgid);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(BoardTest, ReDealKeepsThePicturesAndTheFreeStates) {
    // Layer 0 is full with 24 tiles and layer 1 adds ten, some of them shifted by half a cell, so
    // 34 tiles are dealt and 28 remain after the removals.
    build(makeLayout(8, 3, 2,
                     {{1, 1, 1, 1, 1, 1, 1, 1},
                      {1, 1, 1, 1, 1, 1, 1, 1},
                      {1, 1, 1, 1, 1, 1, 1, 1},
                      {0, 1, 1, 0, 0, 1, 1, 0},
                      {0, 2, 1, 0, 0, 1, 3, 0},
                      {0, 0, 4, 0, 0, 5, 0, 0}}),
          3, 9);
    // Remove three pairs the way touch handling does.
    for (int removed = 0; removed < 3; ++removed) {
        // The point carries two cell indices, not a position: x is one tile of the pair and y the
        // other, and a negative x means that there is no pair.
        const GridPoint pair = board->checkLink();
        ASSERT_GE(pair.x, 0);
        // The bag is filled from these counts, so the removed pair has to leave them too, or its
        // pictures would be dealt again. The picture is read before its cell is cleared.
        board->imgCount[board->mapNodes[static_cast<int>(pair.x)]->imgid] -= 2;
        board->clearNode(board->PointFromIndex(static_cast<int>(pair.x)));
        board->clearNode(board->PointFromIndex(static_cast<int>(pair.y)));
    }
    const std::vector<int> before = sortedPictures(*board);
    std::vector<bool> freeBefore;
    std::vector<bool> tileBefore;
    for (int i = 0; i < board->cellCount(); ++i) {
        freeBefore.push_back(board->checkCanTouch(board->PointFromIndex(i)));
        tileBefore.push_back(board->mapNodes[i]->imgid != 0);
    }
    // Copies the cover grid as one flat run of 5000 numbers, to show that a re-deal changes
    // pictures and never what covers what.
    std::vector<int> cover(&board->coverGrid[0][0][0], &board->coverGrid[0][0][0] + 2 * 2500);
    const std::vector<int> order = pictures();
    bool moved = false;
    for (int round = 0; round < 5; ++round) {
        board->dealFromBag();
        EXPECT_EQ(sortedPictures(*board), before);
        // A single re-deal may happen to leave the order as it was, so a move in one of the five
        // rounds is enough.
        moved = moved || pictures() != order;
        for (int i = 0; i < board->cellCount(); ++i) {
            EXPECT_EQ(board->mapNodes[i]->imgid != 0, tileBefore[static_cast<std::size_t>(i)]);
            EXPECT_EQ(board->checkCanTouch(board->PointFromIndex(i)),
                      freeBefore[static_cast<std::size_t>(i)]);
        }
        EXPECT_TRUE(std::equal(cover.begin(), cover.end(), &board->coverGrid[0][0][0]));
    }
    EXPECT_TRUE(moved) << "the pictures move between cells";
}

TEST_F(BoardTest, LastTwoTilesStackedDefeatEveryReshuffle) {
    // Two tiles make a single pair, so both cells show the same picture, but the upper one covers
    // the lower and no shuffle can change that.
    build(makeLayout(1, 1, 2, {{1}, {1}}));
    ASSERT_EQ(board->mapNodes[0]->imgid, board->mapNodes[1]->imgid);
    EXPECT_EQ(board->checkLink(), (GridPoint{-1, -1}));
    srand(5);
    EXPECT_FALSE(board->reshuffleUntilPair());
    const int next = rand();
    srand(5);
    // Ten attempts of two tiles each take 20 draws; the number after them must be the one the
    // board left behind.
    for (int draw = 0; draw < 2 * 10; ++draw) {
        rand();
    }
    EXPECT_EQ(next, rand()) << "ten attempts of one draw per tile";
    // Forced removal ignores covering, so it finds the pair that checkLink cannot, with the higher
    // cell first.
    EXPECT_EQ(board->strictClearTwoPair(), (GridPoint{1, 0}));
}

TEST_F(BoardTest, ReshuffleStopsAtTheFirstDealWithAPair) {
    build(makeLayout(4, 1, 1, {{1, 0, 0, 1}}));  // two free tiles: every deal has a pair
    srand(8);
    EXPECT_TRUE(board->reshuffleUntilPair());
    const int next = rand();
    srand(8);
    rand();
    rand();
    EXPECT_EQ(next, rand()) << "one attempt only";
}

TEST_F(BoardTest, ForcedRemovalTakesTheHighestRepeatedPicture) {
    std::vector<std::vector<int>> data(6, std::vector<int>(7, 0));
    // With seven columns a cell's index is row × 7 + column: row 5, column 5 is cell 40 and row 3,
    // column 6 is cell 27.
    data[0][3] = 1;  // cell 3
    data[5][5] = 1;  // cell 40
    data[2][0] = 1;  // cell 14
    data[3][6] = 1;  // cell 27
    build(makeLayout(7, 6, 1, data));
    board->mapNodes[3]->imgid = 20;
    board->mapNodes[40]->imgid = 20;
    board->mapNodes[14]->imgid = 21;
    board->mapNodes[27]->imgid = 22;
    EXPECT_EQ(board->strictClearTwoPair(), (GridPoint{40, 3}));
    // Pictures 20 and 21 now both occur twice. Cells 40 and 3 still win, so the highest cell
    // decides and not the highest picture number.
    board->mapNodes[27]->imgid = 21;
    EXPECT_EQ(board->strictClearTwoPair(), (GridPoint{40, 3}));
    // Cell 40 has lost its partner and is passed over; the next cell down with one is 27.
    board->mapNodes[40]->imgid = 23;
    EXPECT_EQ(board->strictClearTwoPair(), (GridPoint{27, 14}));
    board->mapNodes[27]->imgid = 22;
    EXPECT_EQ(board->strictClearTwoPair(), (GridPoint{-1, -1}));
}

}  // namespace
