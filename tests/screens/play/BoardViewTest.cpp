/*
 * Checks how the play scene turns a touched point into a board cell, picks the image file for a
 * cell, and deals the pictures again. A tile here is a background sprite with one picture sprite
 * as its child, and a reshuffle swaps the child while the background stays. The tests build a
 * board, then set picture ids, tags or flags on the game directly before calling the method under
 * test. Where chance matters, the C random generator is seeded and replayed, so the tests also
 * depend on how many numbers a call draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/media/SilentAudio.h"
#include "tests/screens/play/GameSceneSupport.h"

namespace {

using scenetest::GameSceneTest;
using scenetest::kBoardLayout;

// The positions are used unconverted, so both nodes must share one coordinate space.
engine::Vec2 midpoint(const engine::Node* a, const engine::Node* b) {
    return (a->getPosition() + b->getPosition()) * 0.5f;
}

// Where tiles overlap, the higher layer wins, and within one layer the lower row and column win.
TEST_F(GameSceneTest, PointOfViewTakesTheUpperLayerThenTheLowerRowAndColumn) {
    buildStage("board", kBoardLayout);
    const engine::Sprite* raised = tileAt(1, 0, 1);  // half a row up, over rows 0 and 1
    ASSERT_NE(raised, nullptr);
    // Just below its centre the tile lies over the tile of row 0 of layer 0 only.
    const engine::Vec2 overRowZero = raised->getPosition() - engine::Vec2(0, 20);
    // These two checks make the first case a real choice between exactly two layers: the point is
    // inside the row 0 tile below, but outside the row 1 tile that the raised tile also covers.
    ASSERT_TRUE(tileAt(1, 0, 0)->getBoundingBox().containsPoint(overRowZero));
    ASSERT_FALSE(tileAt(1, 1, 0)->getBoundingBox().containsPoint(overRowZero));

    struct Case {
        const char* what;
        engine::Vec2 location;
        GridPoint expected;
    };
    // In both overlap cases the point is halfway between two tiles of layer 0, and the answer must
    // be (2, 0, 0) rather than column 3 or row 1. A point on no tile gives (-1, -1).
    const Case cases[] = {
        {"layer 1 over layer 0", overRowZero, pointAt(1, 0, 1)},
        {"layer 1 centre", raised->getPosition(), pointAt(1, 0, 1)},
        {"a tile of layer 0 alone", tileAt(4, 0, 0)->getPosition(), pointAt(4, 0, 0)},
        {"two columns overlap", midpoint(tileAt(2, 0, 0), tileAt(3, 0, 0)), pointAt(2, 0, 0)},
        {"two rows overlap", midpoint(tileAt(2, 0, 0), tileAt(2, 1, 0)), pointAt(2, 0, 0)},
        {"below the board", {360, 20}, {-1, -1}},
        {"beside the board", {5, 640}, {-1, -1}},
        {"far corner", {719, 1279}, {-1, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game->pointOfView(c.location), c.expected) << c.what;
    }
    // Both tiles really overlap where two columns meet.
    const engine::Vec2 seam = midpoint(tileAt(2, 0, 0), tileAt(3, 0, 0));
    ASSERT_TRUE(tileAt(3, 0, 0)->getBoundingBox().containsPoint(seam));

    // A tile flying off the board carries tag 0; the tile below it is found instead.
    tileAt(1, 0, 1)->setTag(0);
    EXPECT_EQ(game->pointOfView(overRowZero), pointAt(1, 0, 0));
}

TEST_F(GameSceneTest, PointOfViewOnAnEmptyLayerIsNoCell) {
    addBareGame();
    EXPECT_EQ(game->pointOfView({360, 640}), (GridPoint{-1, -1}));
}

TEST_F(GameSceneTest, ImageFilenameNamesThePictureOrOneLookOfItsFamily) {
    buildStage("board", kBoardLayout);
    const int cell = indexAt(0, 0, 0);
    struct Case {
        int imgid;
        std::set<std::string> names;  // empty: none
    };
    // Pictures 9 and 15 are families of four looks. Ids 37 to 42 name only extra looks of those
    // families, so a cell holding 37 or 42 itself has no file, just like 0, a negative id or 100.
    const Case cases[] = {
        {1, {"icon_01.png"}},
        {8, {"icon_08.png"}},
        {36, {"icon_36.png"}},
        {9, {"icon_09.png", "icon_37.png", "icon_38.png", "icon_42.png"}},
        {15, {"icon_15.png", "icon_39.png", "icon_40.png", "icon_41.png"}},
        {0, {}},
        {37, {}},
        {42, {}},
        {-3, {}},
        {100, {}},
    };
    for (const Case& c : cases) {
        game->mapNodes[cell]->imgid = c.imgid;
        std::set<std::string> seen;
        // With four equally likely looks, the chance that 200 calls miss one is about 1 in 10 to
        // the 25th, so the set seen can be compared for equality.
        for (int call = 0; call < 200; ++call) {
            const std::optional<std::string> name = game->imageFilename(cell);
            if (name) {
                seen.insert(*name);
            }
            EXPECT_EQ(name.has_value(), !c.names.empty()) << c.imgid;
        }
        EXPECT_EQ(seen, c.names) << "picture " << c.imgid;
    }
    // An index just outside either end of the board must give no name instead of reading past the
    // nodes.
    for (int index : {-1, game->cellCount(), game->cellCount() + 7}) {
        EXPECT_FALSE(game->imageFilename(index)) << "cell " << index;
    }
}

TEST_F(GameSceneTest, ImageFilenameDrawsOnceForAFamilyAndNotAtAllOtherwise) {
    buildStage("board", kBoardLayout);
    const int cell = indexAt(0, 0, 0);
    struct Case {
        int imgid;
        std::vector<int> family;  // empty: no draw
    };
    // The order within a family matters, because the number drawn modulo 4 is the position in this
    // list. A draw of 6 for picture 9 gives position 2, which is look 38.
    const Case cases[] = {{9, {9, 37, 38, 42}}, {15, {15, 39, 40, 41}}, {12, {}}, {0, {}}};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        for (const Case& c : cases) {
            // The first two numbers of the seed are noted, then the seed is set again so that the
            // call under test starts from the same place. Afterwards the next number tells how
            // many were used: the first means none, the second means exactly one.
            srand(seed);
            const int first = rand();
            const int second = rand();
            game->mapNodes[cell]->imgid = c.imgid;
            srand(seed);
            const std::optional<std::string> name = game->imageFilename(cell);
            if (c.family.empty()) {
                EXPECT_EQ(rand(), first) << "picture " << c.imgid << " drew a number";
                continue;
            }
            ASSERT_TRUE(name);
            EXPECT_EQ(*name, frameName(c.family[first % 4])) << "seed " << seed;
            EXPECT_EQ(rand(), second) << "picture " << c.imgid << " drew more than once";
        }
    }
}

TEST_F(GameSceneTest, ReshuffleRedrawsEveryPictureFadedInAndKeepsTheBackgrounds) {
    buildStage("board", kBoardLayout, 6, 2);
    struct Before {
        int index;
        engine::Sprite* background;
        bool lit;
        engine::Vec2 position;
        int z;
    };
    // Backgrounds are remembered by pointer along with their look, position and order, so that a
    // replaced or moved one shows up after the reshuffle.
    std::vector<Before> before;
    std::vector<int> picturesBefore;
    for (int index = 0; index < game->cellCount(); ++index) {
        if (engine::Sprite* background = tile(index)) {
            before.push_back({index, background, shows(background, "icon_ground.png"),
                              background->getPosition(), background->getLocalZOrder()});
            picturesBefore.push_back(game->mapNodes[index]->imgid);
        }
    }
    ASSERT_EQ(before.size(), 14u);
    // Emptied here so that the first recorded sound is one made by the reshuffle.
    sounds->clear();

    game->refreshAll();

    ASSERT_FALSE(sounds->calls().empty());
    EXPECT_EQ(sounds->calls().front().op, engine::AudioOp::PlayEffect);
    EXPECT_EQ(sounds->calls().front().path, "link_daoju_shuaxin.mp3");
    std::vector<int> picturesAfter;
    for (const Before& b : before) {
        const int imgid = game->mapNodes[b.index]->imgid;
        picturesAfter.push_back(imgid);
        SCOPED_TRACE("cell " + std::to_string(b.index));
        ASSERT_EQ(tile(b.index), b.background) << "the background was replaced";
        EXPECT_EQ(shows(b.background, "icon_ground.png"), b.lit);
        EXPECT_EQ(b.background->getPosition(), b.position);
        EXPECT_EQ(b.background->getLocalZOrder(), b.z);
        // One child means the old picture was taken off and not left underneath the new one.
        ASSERT_EQ(b.background->getChildrenCount(), 1u);
        engine::Sprite* face = picture(b.background);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(showsPicture(face, imgid)) << "holds " << imgid;
        // The tint follows whether the tile can be touched now: white when free, gray when
        // blocked.
        const bool free = game->checkCanTouch(game->PointFromIndex(b.index));
        EXPECT_EQ(face->getColor(), free ? engine::Color3B::WHITE : engine::Color3B::GRAY);
        EXPECT_EQ(face->getOpacity(), 0);
        // This comes to (44, 59) in the background's own space.
        EXPECT_EQ(face->getPosition(), engine::Vec2(82 * 0.5f + 3, 108 * 0.5f + 5));
    }
    // The order is compared before sorting, to show that pictures moved between cells; the sorted
    // lists then show that none was added or lost.
    EXPECT_NE(picturesAfter, picturesBefore) << "the pictures were not dealt again";
    std::sort(picturesBefore.begin(), picturesBefore.end());
    std::sort(picturesAfter.begin(), picturesAfter.end());
    EXPECT_EQ(picturesAfter, picturesBefore) << "the pictures are not the same multiset";
    // A negative x from checkLink means no removable pair, so a reshuffle has to leave at least
    // one.
    EXPECT_GE(game->checkLink().x, 0.0f);

    // The first frame after the fade starts shows it fully transparent.
    runFrames(1);
    // Halfway through the half-second fade the opacity is about 255 / 2 = 127; the tolerance of 3
    // allows for frame steps.
    runSeconds(0.25);
    for (const Before& b : before) {
        EXPECT_NEAR(picture(b.background)->getOpacity(), 127, 3) << "cell " << b.index;
    }
    runSeconds(0.25);
    for (const Before& b : before) {
        EXPECT_EQ(picture(b.background)->getOpacity(), 255) << "cell " << b.index;
    }
}

TEST_F(GameSceneTest, ReshuffleLeavesTilesFlyingOffTheBoardAlone) {
    buildStage("board", kBoardLayout, 6, 4);
    const GridPoint pair = game->checkLink();
    ASSERT_GE(pair.x, 0.0f);
    std::vector<engine::Sprite*> flying;
    // The pair's x and y are not coordinates: each is the index of one cell, held as a float.
    for (const float index : {pair.x, pair.y}) {
        const int cell = static_cast<int>(index);
        engine::Sprite* background = tile(cell);
        ASSERT_NE(background, nullptr);
        flying.push_back(background);
        background->setTag(0);
    }
    // The picture id is looked up while the cell still holds it, so the count has to be lowered
    // before the cells are cleared. Both tiles show the same picture, hence one lookup and a step
    // of 2.
    game->imgCount[game->getImgidByPoint(game->PointFromIndex(static_cast<int>(pair.x)))] -= 2;
    game->clearNode(game->PointFromIndex(static_cast<int>(pair.x)));
    game->clearNode(game->PointFromIndex(static_cast<int>(pair.y)));
    std::vector<engine::Sprite*> oldPictures;
    for (engine::Sprite* background : flying) {
        oldPictures.push_back(picture(background));
    }

    game->refreshAll();

    // The same picture sprite at full opacity shows that a departing tile was neither dealt a new
    // picture nor faded in again.
    for (std::size_t i = 0; i < flying.size(); ++i) {
        EXPECT_EQ(flying[i]->getChildrenCount(), 1u);
        EXPECT_EQ(picture(flying[i]), oldPictures[i]);
        EXPECT_EQ(oldPictures[i]->getOpacity(), 255);
    }
    int redrawn = 0;
    for (int index = 0; index < game->cellCount(); ++index) {
        if (engine::Sprite* background = tile(index)) {
            EXPECT_NE(game->mapNodes[index]->imgid, 0);
            redrawn += picture(background)->getOpacity() == 0 ? 1 : 0;
        }
    }
    // The board has 14 tiles and 2 are flying off, which leaves 12 to redraw.
    EXPECT_EQ(redrawn, 12);
}

TEST_F(GameSceneTest, DeadlockCheckReshufflesOnlyAPlayedBoardWithoutAPair) {
    // Two tiles of one picture, one on the other: no pair can be removed.
    const char* stacked = R"({"mapSize": {"x": 1, "y": 1, "z": 2}, "mapdata": [[1], [1]]})";
    struct Case {
        const char* name;
        const char* layout;
        bool playing;
        bool reshuffled;
    };
    const Case cases[] = {
        {"no_pair_while_playing", stacked, true, true},
        {"no_pair_after_the_stage", stacked, false, false},
        {"pair_left", scenetest::kAllFreeLayout, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The game of the previous case has to leave the scene before the next stage is built.
        if (game != nullptr) {
            game->removeFromParent();
        }
        buildStage(c.name, c.layout);
        // This compares pointers, not text, which works because the case holds the very pointer
        // stacked. It confirms that the layout has the deadlock, or the pair, that the case relies
        // on.
        ASSERT_EQ(game->checkLink().x < 0.0f, c.layout == stacked);
        std::vector<engine::Sprite*> faces;
        for (int index = 0; index < game->cellCount(); ++index) {
            if (engine::Sprite* background = tile(index)) {
                faces.push_back(picture(background));
            }
        }
        game->isPlaying = c.playing;
        sounds->clear();
        // The generator is rewound after noting its first number, so getting that number again
        // after the check proves that nothing was drawn.
        srand(11);
        const int firstDraw = rand();
        srand(11);

        game->checkDeadlock();

        const bool shuffleSound =
            std::any_of(sounds->calls().begin(), sounds->calls().end(), [](const auto& call) {
                return call.op == engine::AudioOp::PlayEffect &&
                       call.path == "link_daoju_shuaxin.mp3";
            });
        EXPECT_EQ(shuffleSound, c.reshuffled);
        std::size_t face = 0;
        for (int index = 0; index < game->cellCount(); ++index) {
            if (engine::Sprite* background = tile(index)) {
                // Both loops walk the cells in index order, so the running count matches each tile
                // with its earlier picture. A different pointer means the picture was replaced.
                EXPECT_EQ(picture(background) != faces[face++], c.reshuffled) << "cell " << index;
            }
        }
        if (!c.reshuffled) {
            EXPECT_EQ(rand(), firstDraw) << "nothing was dealt";
        }
    }
}

}  // namespace
