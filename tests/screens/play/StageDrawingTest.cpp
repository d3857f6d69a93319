/*
 * Checks the scene that building a stage leaves behind: tile draw order, backgrounds and pictures,
 * placement on different screens, the level 1 hand, resumed touch listeners and the message shown
 * when loading fails. Some tests go through buildStage. Others take the steps themselves: write a
 * layout, set the catalogue and the shared GameManage::gameLevel, add a bare game, and call
 * GameLevelInit last, since that call reads what the earlier steps set up. Loops that build
 * several stages detach the previous game first. Where node values cannot prove what the player
 * sees, the tests draw a frame and compare its pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/draw/Label.h"
#include "tests/screens/play/GameSceneSupport.h"

namespace {

using scenetest::GameSceneTest;
using scenetest::kAllFreeLayout;
using scenetest::kBoardLayout;

// One tile and the local z-order expected for it under both rules. Both numbers depend on the
// board's row and column counts, so a table of these holds for one board size only.
struct TileCase {
    int col, row, layer;
    int zByRow;     // levels 1 to 5 and the two named layouts
    int zByCeiled;  // every other level
};

// mapRows 2, mapCols 5. By row: l × 10 + 1000 − k − trunc(py); ceiled:
// (2 l − ceil(py)) × 5 + 1000 − k. py is the drawn row: r, or r ± 0.5 for codes 4 and 5.
const TileCase kTiles[] = {
    {0, 0, 0, 1000, 1000},  // code 1
    {3, 1, 0, 996, 992},    // code 1, py 1
    {0, 0, 1, 1010, 1010},  // code 2, py 0
    {1, 0, 1, 1009, 1004},  // code 5, py 0.5
    {3, 1, 1, 1007, 1002},  // code 4, py 0.5
    {4, 1, 1, 1005, 1001},  // code 3, py 1
};

// Pairs a level and a layout name with the rule they must select. The name matters as well as the
// level: level 6 uses the ceiled rule with "board" but the row rule with "7x6_9_3".
struct OrderRule {
    int level;
    const char* layoutName;
    bool byRow;
};

// googletest finds this through argument-dependent lookup and uses it to describe the parameter in
// its output; without it the struct would be printed as raw bytes. It must stay in the same
// namespace as OrderRule.
void PrintTo(const OrderRule& rule, std::ostream* out) {
    *out << "level " << rule.level << ", layout " << rule.layoutName;
}

// Takes WithParamInterface rather than TestWithParam because GameSceneTest already brings in
// ::testing::Test, as its use with TEST_F requires; TestWithParam would add a second Test base.
class DrawOrder : public GameSceneTest, public ::testing::WithParamInterface<OrderRule> {};

// Levels 5 and 6 sit on either side of the change of rule for an ordinary layout. The last two
// entries are levels above 5 whose layout name alone brings the row rule back.
INSTANTIATE_TEST_SUITE_P(Rules, DrawOrder,
                         ::testing::Values(OrderRule{1, "board", true}, OrderRule{5, "board", true},
                                           OrderRule{6, "board", false},
                                           OrderRule{150, "board", false},
                                           OrderRule{6, "7x6_9_3", true},
                                           OrderRule{77, "9x8_0_4", true}),
                         [](const auto& info) {
                             // googletest wants unique suffixes made of letters, digits and
                             // underscores. The level is included because "board" occurs several
                             // times, giving for example level6_board; a layout name with a hyphen
                             // or a space would not be accepted here.
                             return "level" + std::to_string(info.param.level) + "_" +
                                    std::string(info.param.layoutName);
                         });

// The layout stays the same for all parameters and only its name and the level change, so a
// difference in z-order can come only from the rule. As an example, tile (3, 1, 1) has py 0.5: by
// row 10 + 1000 − 3 − 0 = 1007, ceiled (2 − 1) × 5 + 1000 − 3 = 1002.
TEST_P(DrawOrder, EveryTileHasItsTagAndTheDrawOrderOfItsRule) {
    const OrderRule rule = GetParam();
    buildStage(rule.layoutName, kBoardLayout, rule.level);
    EXPECT_EQ(tileSpriteCount(), 14);
    for (const TileCase& c : kTiles) {
        engine::Sprite* background = tileAt(c.col, c.row, c.layer);
        // An ASSERT, so that a missing sprite ends the test before the lines below dereference it.
        ASSERT_NE(background, nullptr) << c.col << "," << c.row << "," << c.layer;
        // The tag is the cell index plus 100, so a sprite can be traced back to its cell.
        EXPECT_EQ(background->getTag(), indexAt(c.col, c.row, c.layer) + 100);
        EXPECT_EQ(background->getLocalZOrder(), rule.byRow ? c.zByRow : c.zByCeiled)
            << "tile " << c.col << "," << c.row << " of layer " << c.layer;
    }
    // Cells without a tile have no sprite.
    EXPECT_EQ(tileAt(2, 0, 1), nullptr);
    EXPECT_EQ(tileAt(0, 1, 1), nullptr);
}

// Tiles half a row down in row 0 are drawn at py = −0.5: the row rule truncates it to 0 and
// the other rule ceils it to 0; neither may round it down to −1.
TEST_P(DrawOrder, HalfRowDownTilesOfRowZeroTakeTheirRowAsZero) {
    const OrderRule rule = GetParam();
    // Code 4 in row 0 gives py = 0 − 0.5. For tile (1, 0, 1) both rules expect 1005; rounding −0.5
    // down to −1 would give 6 + 1000 − 1 + 1 = 1006 by row and (2 + 1) × 3 + 1000 − 1 = 1008
    // ceiled, so the table catches the mistake under either rule.
    buildStage(rule.layoutName, R"({
      "mapSize": {"x": 3, "y": 2, "z": 3},
      "mapdata": [[1, 1, 4], [1, 1, 1], [0, 4, 0], [0, 0, 0], [4, 0, 0], [0, 0, 0]]
    })",
               rule.level);
    // mapRows 2, mapCols 3. By row: 6 l + 1000 − k − trunc(py); ceiled: (2 l − ceil(py)) × 3
    // + 1000 − k.
    const TileCase tiles[] = {
        {2, 0, 0, 998, 998},    // code 4
        {1, 1, 0, 998, 996},    // code 1, py 1
        {1, 0, 1, 1005, 1005},  // code 4
        {0, 0, 2, 1012, 1012},  // code 4
    };
    for (const TileCase& c : tiles) {
        const engine::Sprite* background = tileAt(c.col, c.row, c.layer);
        ASSERT_NE(background, nullptr) << c.col << "," << c.row << "," << c.layer;
        EXPECT_EQ(background->getLocalZOrder(), rule.byRow ? c.zByRow : c.zByCeiled)
            << "tile " << c.col << "," << c.row << " of layer " << c.layer;
    }
}

// Proves the order with pixels instead of z values: a colour is read from each background's source
// image, then looked for at the matching spot of the drawn frame, where two tiles overlap.
TEST_P(DrawOrder, UpperLayerIsDrawnOverTheLitAndDimmedTilesBelow) {
    const OrderRule rule = GetParam();
    buildStage(rule.layoutName, kBoardLayout, rule.level);
    // The frames are looked up only after the stage is built, and the colours come from the
    // texture itself, so new artwork needs no new numbers here as long as the two faces still
    // differ enough.
    const engine::SpriteFrame* lit = engine::spriteFrames().findSpriteFrame("icon_ground.png");
    const engine::SpriteFrame* dim = engine::spriteFrames().findSpriteFrame("icon_hui.png");
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(dim, nullptr);
    // A spot of the face above the picture: frame pixel (40, 8), from the top left.
    const engine::Color4B litFace =
        lit->getTexture()->getPixel(static_cast<int>(lit->getRect().origin.x) + 40,
                                    static_cast<int>(lit->getRect().origin.y) + 8);
    const engine::Color4B dimFace =
        dim->getTexture()->getPixel(static_cast<int>(dim->getRect().origin.x) + 40,
                                    static_cast<int>(dim->getRect().origin.y) + 8);
    // If the two faces were alike, the comparisons below would pass whichever tile was on top. The
    // red and blue differences are added together and must exceed 40.
    ASSERT_GT(std::abs(litFace.r - dimFace.r) + std::abs(litFace.b - dimFace.b), 40)
        << "the two backgrounds must tell apart at the spot";

    const engine::Image image = frame();
    // Maps frame pixel (40, 8) to the scene. The added halves aim at the middle of the pixel, and
    // y is turned round because the frame counts from the top while the scene counts upwards. For
    // an 82 × 108 background at scale 1.3 the offset from the centre is (40.5 − 41) × 1.3 = −0.65
    // across and (54 − 8.5) × 1.3 = 59.15 up.
    const auto facePixel = [&](const engine::Sprite* background) {
        const float s = background->getScale();
        const engine::Size size = background->getContentSize();
        const engine::Vec2 centre = background->getPosition();
        return pixelAt(image, centre.x + (40.5f - size.width * 0.5f) * s,
                       centre.y + (size.height * 0.5f - 8.5f) * s);
    };
    // The lit tile of layer 1 half a row up over column 1 lies over the dimmed tiles of
    // rows 0 and 1 of layer 0; the spot is over row 1.
    ASSERT_FALSE(game->checkCanTouch(pointAt(1, 1, 0)));
    // The shows check comes first so that a wrong background is reported as such and not as a
    // wrong draw order.
    const engine::Sprite* upper = tileAt(1, 0, 1);
    ASSERT_TRUE(shows(upper, "icon_ground.png"));
    EXPECT_TRUE(scenetest::coloursNear(facePixel(upper), litFace, 16));
    // A dimmed tile of layer 0 lies over the tile of the row above it.
    const engine::Sprite* lower = tileAt(2, 0, 0);
    // Tiles are 108 high on a row pitch of 98, so neighbouring rows overlap by 10. In unscaled
    // units from the board's origin, the row 0 centre is at 49 and the spot at 49 + 45.5 = 94.5,
    // while the tile of row 1 begins at 147 − 54 = 93. The spot is therefore just inside the
    // overlap, and moving it down by 2 pixels would stop it testing the order.
    ASSERT_TRUE(shows(lower, "icon_hui.png"));
    EXPECT_TRUE(scenetest::coloursNear(facePixel(lower), dimFace, 16));
}

// Walks the whole grid by index and compares what is drawn with the game's own answer on whether a
// tile is free. The fixed cases at the end do not depend on that answer, so a wrong rule cannot
// pass merely by agreeing with itself.
TEST_F(GameSceneTest, TilesAreLitOrDimmedWithTheirPictureByTheFreeTileRule) {
    buildStage("board", kBoardLayout);
    int lit = 0;
    int dimmed = 0;
    for (int index = 0; index < game->cellCount(); ++index) {
        const int imgid = game->mapNodes[index]->imgid;
        engine::Sprite* background = tile(index);
        if (imgid == 0) {
            EXPECT_EQ(background, nullptr) << index;
            continue;
        }
        ASSERT_NE(background, nullptr) << index;
        // The background and the tint of the picture must both follow this one value; a tile with
        // a lit background and a grey picture fails.
        const bool free = game->checkCanTouch(game->PointFromIndex(index));
        (free ? lit : dimmed) += 1;
        EXPECT_TRUE(shows(background, free ? "icon_ground.png" : "icon_hui.png")) << index;
        // The picture is the background's only child, so removing or moving the background takes
        // the picture along.
        ASSERT_EQ(background->getChildrenCount(), 1u) << index;
        engine::Sprite* face = picture(background);
        ASSERT_NE(face, nullptr) << index;
        EXPECT_TRUE(showsPicture(face, imgid)) << index << " holds " << imgid;
        EXPECT_EQ(face->getColor(), free ? engine::Color3B::WHITE : engine::Color3B::GRAY) << index;
        EXPECT_EQ(face->getLocalZOrder(), 0);
        EXPECT_EQ(face->getScale(), 1.0f);
        // Measured from the background's lower left corner in unscaled units: (41 + 3, 54 + 5) =
        // (44, 59). The picture keeps scale 1 because it inherits the scale of its parent.
        EXPECT_EQ(face->getPosition(), engine::Vec2(82 * 0.5f + 3, 108 * 0.5f + 5));
    }
    // Both kinds must occur, otherwise one half of the checks in the loop would never have run.
    EXPECT_GT(lit, 0);
    EXPECT_GT(dimmed, 0);
    // Known cases: the layer-1 tile over column 1 covers both tiles below it; the tiles of
    // layer 0 between two neighbours are blocked at the sides.
    EXPECT_TRUE(shows(tileAt(1, 0, 1), "icon_ground.png"));
    EXPECT_TRUE(shows(tileAt(1, 0, 0), "icon_hui.png"));
    EXPECT_TRUE(shows(tileAt(1, 1, 0), "icon_hui.png"));
    EXPECT_TRUE(shows(tileAt(2, 0, 0), "icon_hui.png"));
    EXPECT_TRUE(shows(tileAt(4, 0, 0), "icon_ground.png"));
}

// A screen setup with the geometry expected from it. The x origins can be worked out by hand for
// the five columns of 76: at scale 1.3 the board is 494 wide and (720 − 494) / 2 − 3.5 = 109.5; at
// scale 1.0 it is 380 wide and (1280 − 380) / 2 − 3.5 = 446.5. The 3.5 is half of the 7 units by
// which the second layer is shifted.
struct ScreenCase {
    const char* name;
    engine::Size frame;
    engine::ResolutionPolicy policy;
    float tileScale, originX, originY;
};

// The board on three screens: a 720 × 1280 phone; a square window, whose visible width
// 1280 caps the scale at 1.0; a tall phone, fixed width, 1560 units high, with the taller
// band and 20 units lower.
const ScreenCase kScreens[] = {
    {"phone", {720, 1280}, engine::ResolutionPolicy::FixedHeight, 1.3f, 109.5f, 553.6f},
    {"square", {1280, 1280}, engine::ResolutionPolicy::FixedHeight, 1.0f, 446.5f, 583.0f},
    {"tall", {1080, 2340}, engine::ResolutionPolicy::FixedWidth, 1.3f, 109.5f, 697.6f},
};

TEST_F(GameSceneTest, TilesArePlacedAndScaledByTheScreensGeometry) {
    for (const ScreenCase& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        // The screen is set before the stage is built, and the game of the previous round is
        // dropped, so that the new board is laid out for this screen. In the first round there is
        // no game to drop yet.
        engine::director().screen().setFrameSize(screen.frame);
        engine::director().screen().setDesignResolution({720, 1280}, screen.policy);
        if (game != nullptr) {
            game->removeFromParent();
        }
        buildStage("board", kBoardLayout);
        EXPECT_NEAR(game->tileScale, screen.tileScale, 1e-4);
        EXPECT_NEAR(game->boardOriginX, screen.originX, 1e-3);
        EXPECT_NEAR(game->boardOriginY, screen.originY, 1e-3);
        const float s = screen.tileScale;
        // Centre = origin + pitch × (drawn cell + 0.5) + 7 per layer.
        struct Expect {
            // px and py are the drawn cell, which differs from col and row by half a cell for the
            // shifted tiles: (0, 0, 1) is drawn at px −0.5.
            int col, row, layer;
            float px, py;
        };
        const Expect tiles[] = {
            {0, 0, 0, 0.0f, 0.0f}, {4, 1, 0, 4.0f, 1.0f}, {0, 0, 1, -0.5f, 0.0f},
            {1, 0, 1, 1.0f, 0.5f}, {3, 1, 1, 3.0f, 0.5f}, {4, 1, 1, 4.5f, 1.0f},
        };
        for (const Expect& t : tiles) {
            const engine::Sprite* background = tileAt(t.col, t.row, t.layer);
            ASSERT_NE(background, nullptr);
            EXPECT_FLOAT_EQ(background->getScale(), s);
            // The 7 units per layer are not multiplied by the scale. On the phone, tile (0, 0, 1)
            // has its centre at x = 109.5 + 98.8 × 0 + 7 = 116.5 and y = 553.6 + 127.4 × 0.5 + 7 =
            // 624.3.
            EXPECT_NEAR(background->getPositionX(),
                        screen.originX + 76 * s * (t.px + 0.5f) + 7.0f * t.layer, 1e-3)
                << t.col << "," << t.row << "," << t.layer;
            EXPECT_NEAR(background->getPositionY(),
                        screen.originY + 98 * s * (t.py + 0.5f) + 7.0f * t.layer, 1e-3)
                << t.col << "," << t.row << "," << t.layer;
        }
    }
}

// Follows the hand through its one-second loop by stepping the clock and comparing positions,
// after checking that it points at the pair checkLink finds.
TEST_F(GameSceneTest, LevelOneShowsTheHandBesideTheFirstRemovablePairAndMovesItForEver) {
    buildStage("four", kAllFreeLayout, 1);
    // The point carries two cell indices, one in x and one in y, not a column and a row. A
    // negative x means that no pair was found.
    const GridPoint pair = game->checkLink();
    ASSERT_GE(pair.x, 0.0f);
    EXPECT_EQ(game->hintStep, 1);
    EXPECT_EQ(game->hintFirst, static_cast<int>(pair.x));
    EXPECT_EQ(game->hintSecond, static_cast<int>(pair.y));
    ASSERT_TRUE(game->hintHand);
    EXPECT_EQ(game->hintHand->getParent(), game);
    // Far above the tiles, whose z-orders lie around 1000, so the hand is drawn over the board.
    // Other tests here recognise a hand by this number.
    EXPECT_EQ(game->hintHand->getLocalZOrder(), 5000);
    EXPECT_EQ(game->hintHand->getContentSize(), engine::Size(96, 96)) << "shou.png";

    const engine::Sprite* first = tile(game->hintFirst);
    ASSERT_NE(first, nullptr);
    const engine::Vec2 at = first->getPosition();
    const float w = first->getContentSize().width;  // unscaled: 82 × 108
    const float h = first->getContentSize().height;
    ASSERT_EQ(w, 82.0f);
    // The offsets use the unscaled size even though the tile is drawn scaled. With 82 × 108 the
    // hand starts 98.4 right of and 108 below the tile's centre and swings to 65.6 right and 54
    // below.
    const engine::Vec2 away(at.x + 1.2f * w, at.y - h);
    const engine::Vec2 near(at.x + 0.8f * w, at.y - 0.5f * h);
    const auto expectAt = [&](engine::Vec2 where, const char* when) {
        EXPECT_NEAR(game->hintHand->getPositionX(), where.x, 0.5f) << when;
        EXPECT_NEAR(game->hintHand->getPositionY(), where.y, 0.5f) << when;
    };
    expectAt(away, "at the start");
    // The first frame after an action starts shows its start.
    runFrames(1);
    expectAt(away, "on the first frame");
    runSeconds(0.5);
    expectAt(near, "after half a second");
    runSeconds(0.5);
    expectAt(away, "after a second");
    // This makes 3.25 seconds in all: three full loops and a quarter. The way in takes half a
    // second, so after a quarter the hand is at the midpoint, which also shows that the loop
    // repeats without drifting.
    runSeconds(2.25);
    expectAt({(away.x + near.x) / 2, (away.y + near.y) / 2}, "half way, three cycles on");
}

// Two cases have removable tiles but a level other than 1; the third is level 1 with nothing to
// remove. Each condition is thus tested without the other.
TEST_F(GameSceneTest, NoHandOnOtherLevelsOrWithoutARemovablePair) {
    struct Case {
        const char* name;
        const char* layout;
        int level;
    };
    // Two tiles of one picture, one on the other: nothing can be removed.
    const char* stacked = R"({"mapSize": {"x": 1, "y": 1, "z": 2}, "mapdata": [[1], [1]]})";
    const Case cases[] = {
        {"level2", kAllFreeLayout, 2},
        {"level15", kAllFreeLayout, 15},
        {"stacked", stacked, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (game != nullptr) {
            game->removeFromParent();
        }
        buildStage(c.name, c.layout, c.level);
        EXPECT_FALSE(game->hintHand);
        EXPECT_EQ(game->hintStep, 0);
        // Looks through the children as well, because a hand that was added to the scene but not
        // stored in hintHand would pass the check above.
        for (const engine::Node* child : game->getChildren()) {
            EXPECT_NE(child->getLocalZOrder(), 5000) << "a hand was added";
        }
    }
}

// Runs GameLevelInit twice on the same game, which is how one stage follows another, and checks
// that the first hand does not stay behind.
TEST_F(GameSceneTest, NextStageReplacesTheHandOfTheStageBefore) {
    writeLayout("four", kAllFreeLayout);
    setCatalogue(1, {"four", "four"});
    GameManage::gameLevel = 1;
    addBareGame();
    // A fixed seed makes anything drawn from rand() repeat from run to run.
    srand(3);
    game->GameLevelInit();
    ASSERT_TRUE(game->hintHand);
    // The stage is left unfinished with the hand up; the next one starts.
    for (int index = 0; index < game->cellCount(); ++index) {
        // Goes by cell index instead of walking getChildren(), since removing a sprite changes
        // that list. The hand is left in place on purpose.
        if (engine::Node* background = tile(index)) {
            background->removeFromParent();
        }
    }
    game->stageIndex = 1;
    game->GameLevelInit();
    // Counted in the scene because hintHand can refer to only one hand; an old one still attached
    // would make this 2.
    int hands = 0;
    for (const engine::Node* child : game->getChildren()) {
        hands += child->getLocalZOrder() == 5000 ? 1 : 0;
    }
    EXPECT_EQ(hands, 1);
    ASSERT_TRUE(game->hintHand);
    EXPECT_EQ(game->hintHand->getParent(), game);
}

// The listener belongs to a child of the game, so resuming only the game's own listeners would not
// be enough to pass.
TEST_F(GameSceneTest, BuildingTheStageResumesTheListenersPausedDuringTheBanner) {
    writeLayout("four", kAllFreeLayout);
    setCatalogue(6, {"four"});
    GameManage::gameLevel = 6;
    addBareGame();
    auto* button = engine::Node::create();
    button->setContentSize({10, 10});
    game->addChild(button, 9000);
    int touches = 0;
    auto* listener = engine::TouchListener::create();
    listener->onTouchBegan = [&touches](engine::Touch*) {
        ++touches;
        return true;
    };
    engine::director().eventDispatcher().addListener(listener, button);
    // The touch that follows must go unheard. Without that check the test would also pass if
    // pausing had done nothing.
    engine::director().eventDispatcher().pauseListenersForTarget(game, true);
    engine::director().eventDispatcher().touchBegan(1, {5, 5});
    // Ends the touch so that the same id can begin afresh after the stage is built.
    engine::director().eventDispatcher().touchEnded(1, {5, 5});
    ASSERT_EQ(touches, 0);
    game->GameLevelInit();
    engine::director().eventDispatcher().touchBegan(1, {5, 5});
    engine::director().eventDispatcher().touchEnded(1, {5, 5});
    EXPECT_EQ(touches, 1);
}

// One way for loading to fail: the layout text to write, how many levels the catalogue gets, and
// the level and stage then asked for. The catalogue is given a single layout name, so stageIndex 1
// is already past the end.
struct FailureCase {
    const char* name;
    const char* layoutText;  // nullptr: no file
    int levels;
    int level;
    int stageIndex;
};

const FailureCase kFailures[] = {
    {"missing layout file", nullptr, 1, 1, 0},
    {"layout is not JSON", "{\"mapSize\": {\"x\": 3,", 1, 1, 0},
    {"layout too wide", R"({"mapSize": {"x": 16, "y": 1, "z": 1}, "mapdata": [[0]]})", 1, 1, 0},
    {"layout without tiles", R"({"mapSize": {"x": 2, "y": 1, "z": 1}, "mapdata": [[0, 0]]})", 2, 2,
     0},
    {"level beyond the catalogue", kAllFreeLayout, 1, 3, 0},
    {"stage beyond the level", kAllFreeLayout, 1, 1, 1},
};

TEST_F(GameSceneTest, AStageThatCannotBeLoadedShowsAMessageInsteadOfABoard) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        if (game != nullptr) {
            game->removeFromParent();
        }
        if (c.layoutText != nullptr) {
            writeLayout("stage", c.layoutText);
        }
        // "absent" is a name under which no layout is written, so the catalogue entry exists while
        // its file does not.
        setCatalogue(c.levels, {c.layoutText != nullptr ? "stage" : "absent"});
        GameManage::gameLevel = c.level;
        addBareGame();
        game->stageIndex = c.stageIndex;
        // Cleared right before the call under test, so the single line expected below can only
        // come from GameLevelInit and not from the setup or an earlier round.
        logLines.clear();
        game->GameLevelInit();
        EXPECT_FALSE(game->isStageLoaded());
        EXPECT_EQ(logLines.size(), 1u) << (logLines.empty() ? "" : logLines[0]);
        EXPECT_EQ(tileSpriteCount(), 0);
        EXPECT_FALSE(game->hintHand);
        EXPECT_EQ(game->hintStep, 0);
        // The cast gives null both when there is no such child and when it is not a label; the
        // ASSERT covers the two.
        auto* message = dynamic_cast<engine::Label*>(game->getChildByName(Game::kLoadFailureName));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getString(), "This level could not be loaded");
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->getPosition(), engine::Vec2(360, 640));
        // The message and the heads-up display, nothing else.
        EXPECT_EQ(game->getChildrenCount(), 2u);
        // The message is drawn: some of the frame's middle row is no longer the clear colour.
        const engine::Image image = frame();
        int lit = 0;
        // Scans the row through the message's centre, y 640. A pixel counts as bright when its
        // three channels add up to more than 300 out of 765, and more than 20 of them are needed,
        // so a few stray pixels do not pass for text.
        for (int x = 0; x < 720; ++x) {
            const engine::Color4B p = pixelAt(image, static_cast<float>(x), 640);
            lit += (p.r + p.g + p.b) > 300 ? 1 : 0;
        }
        EXPECT_GT(lit, 20);
    }
}

// The same game object first fails on stage 0 and then loads stage 1, so the message has to be
// removed by GameLevelInit itself and not by throwing the scene away.
TEST_F(GameSceneTest, AStageThatLoadsAfterAFailedOneTakesTheMessageAway) {
    writeLayout("good", kAllFreeLayout);
    setCatalogue(1, {"absent", "good"});
    GameManage::gameLevel = 1;
    addBareGame();
    game->GameLevelInit();
    ASSERT_NE(game->getChildByName(Game::kLoadFailureName), nullptr);
    game->stageIndex = 1;
    game->GameLevelInit();
    EXPECT_TRUE(game->isStageLoaded());
    EXPECT_EQ(game->getChildByName(Game::kLoadFailureName), nullptr);
    EXPECT_EQ(tileSpriteCount(), 4);
}

}  // namespace
