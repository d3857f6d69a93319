// The play scene as a player meets it: the banner, taps on tiles, the pair flying away,
// the combo, the tutorial, the props, the clock, and the end of a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Director.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/LayoutReader.h"
#include "platform/GlobalPlatform.h"
#include "screens/GameBuy.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "state/SettingsKeys.h"
#include "tests/screens/play/PlaySceneSupport.h"
#include "tests/support/LayoutPlaces.h"

namespace {

using scenetest::kEightFree;
using scenetest::kFourFree;
using scenetest::kOneOnAnother;
using scenetest::kRowWithGap;
using scenetest::PlaySceneTest;

// --- The banner ---

TEST_F(PlaySceneTest, BannerHoldsTheBoardAndTheClockThenStartsTheStage) {
    openLevel({{"four", kFourFree}});
    ASSERT_NE(game->getChildByTag(Game::kBannerTag), nullptr);
    EXPECT_EQ(bannerNumber(), "1");
    // Two flags are at work: isPlaying stays false until the banner is done, while GameState stays
    // true because nothing has paused the game.
    EXPECT_FALSE(game->isPlaying);
    EXPECT_TRUE(GameManage::GameState);

    runSeconds(1.0);
    tapWidget("_pause");
    EXPECT_TRUE(panelsIn<GamePause>(scene()).empty()) << "the pause button answered the banner";
    EXPECT_TRUE(GameManage::GameState);

    // With the 1.0 s above this comes to 2.45 s, just past the banner's 2.4 s. About 0.05 s of
    // play has then passed, which is the tolerance used below.
    runSeconds(1.45);
    EXPECT_EQ(game->getChildByTag(Game::kBannerTag), nullptr);
    EXPECT_TRUE(game->isPlaying);
    EXPECT_LT(game->playedTime, 0.05f) << "the banner's time counted as play";
    EXPECT_GT(game->timeLimit, 0.0f);
    EXPECT_NEAR(game->timeLeft, game->timeLimit, 0.05f);
    EXPECT_EQ(labelText(game->scoreLabel), "0");
    EXPECT_EQ(GameManage::TotalScore, 0);
}

// The number is drawn on the banner's plate, not hanging below it.
TEST_F(PlaySceneTest, BannerNumberStandsOnTheBanner) {
    openLevel({{"four", kFourFree}});
    const engine::Node* banner = game->getChildByTag(Game::kBannerTag);
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(banner->getChildren().size(), 1u);
    // A child's bounding box is in its parent's coordinates, so it can be compared directly with a
    // plate that runs from 0 to its content size.
    const engine::Rect number = banner->getChildren().front()->getBoundingBox();
    const engine::Size plate = banner->getContentSize();
    EXPECT_GT(number.size.width, 0.0f);
    EXPECT_GE(number.minX(), 0.0f);
    EXPECT_LE(number.maxX(), plate.width);
    EXPECT_GE(number.minY(), 0.0f);
    EXPECT_LE(number.maxY(), plate.height);
    // The middle of the number may stray from the middle of the plate by a tenth of the plate's
    // height.
    EXPECT_NEAR(number.midY(), plate.height / 2, plate.height * 0.1f);
}

TEST_F(PlaySceneTest, MusicStartsQuietlyWithTheScene) {
    openLevel({{"four", kFourFree}});
    EXPECT_EQ(sounds->currentMusic(), "link_youxi_bj.mp3");
    EXPECT_TRUE(sounds->isMusicLooping());
    EXPECT_FLOAT_EQ(sounds->musicVolume(), 0.2f);
}

// --- The HUD on each screen ---

struct HudCase {
    // A screen, a language and the shifts the HUD must show on it. The vertical shifts of the two
    // bars are given relative to d, so rows with different screen heights can share the same
    // numbers.
    const char* name;
    engine::Size frame;
    engine::ResolutionPolicy policy;
    bool chinese;
    // Must agree with GlobalPlatform::isIphoneX() for this frame; the test stops if it does not.
    bool tall;
    // Moves from the layout's own places; d is half the visible height less 640.
    float upBeyondD, bottomBeyondMinusD, scoreMove, levelMove;
};

class HudScreens : public PlaySceneTest, public ::testing::WithParamInterface<HudCase> {};

// A 720 by 1280 frame gives d = 0, so the top bar moves by 35 and the bottom bar by 25. With the
// width held at 720, a 1080 by 2160 frame is 1440 high and d is 80: the bars move by 115 and -55.
// A 1080 by 2340 frame is 1560 high and d is 140: they move by 137 and -60.
INSTANTIATE_TEST_SUITE_P(Screens, HudScreens,
                         ::testing::Values(HudCase{"Phone",
                                                   {720, 1280},
                                                   engine::ResolutionPolicy::FixedHeight,
                                                   false,
                                                   false,
                                                   35.0f,
                                                   25.0f,
                                                   0.0f,
                                                   0.0f},
                                           HudCase{"PhoneChinese",
                                                   {720, 1280},
                                                   engine::ResolutionPolicy::FixedHeight,
                                                   true,
                                                   false,
                                                   35.0f,
                                                   25.0f,
                                                   0.0f,
                                                   3.0f},
                                           HudCase{"LongerPhone",
                                                   {1080, 2160},
                                                   engine::ResolutionPolicy::FixedWidth,
                                                   false,
                                                   false,
                                                   35.0f,
                                                   25.0f,
                                                   0.0f,
                                                   0.0f},
                                           HudCase{"Tall",
                                                   {1080, 2340},
                                                   engine::ResolutionPolicy::FixedWidth,
                                                   false,
                                                   true,
                                                   -3.0f,
                                                   80.0f,
                                                   -3.0f,
                                                   0.0f},
                                           HudCase{"TallChinese",
                                                   {1080, 2340},
                                                   engine::ResolutionPolicy::FixedWidth,
                                                   true,
                                                   true,
                                                   -3.0f,
                                                   80.0f,
                                                   -3.0f,
                                                   3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HudScreens, BarsMoveToTheScreensEdgesAndTheLevelLabelToItsLanguage) {
    const HudCase& c = GetParam();
    // The frame, the resolution policy and the host's language answer all have to be in place
    // before openLevel(), because the HUD is placed while the scene is being built.
    engine::director().screen().setFrameSize(c.frame);
    engine::director().screen().setDesignResolution({720, 1280}, c.policy);
    host.answer("isZh", "()I", std::int32_t{c.chinese ? 1 : 0});
    ASSERT_EQ(GlobalPlatform::isIphoneX(), c.tall);
    // A second copy of the layout that no scene has touched; its places are the zero from which
    // every move is measured.
    const engine::RefPtr<engine::ui::Widget> plain(engine::ui::loadLayout("lianliankan_game.csb"));
    ASSERT_TRUE(plain);
    openLevel({{"four", kFourFree}});
    const float d = engine::director().getVisibleSize().height / 2 - 640.0f;
    const auto moved = [&](const char* name) {
        return testsupport::movedFromLayout(game->gameLayout, plain.get(), name);
    };
    EXPECT_NEAR(moved("up").y, d + c.upBeyondD, 1e-3);
    EXPECT_NEAR(moved("bottom").y, -d + c.bottomBeyondMinusD, 1e-3);
    EXPECT_NEAR(moved("_score").y, c.scoreMove, 1e-3);
    EXPECT_NEAR(moved("_level").x, c.levelMove, 1e-3);
    // The level comes from openLevel()'s default argument.
    EXPECT_EQ(labelText(game->levelLabel), "6");
    const engine::Node* picture = engine::ui::findNodeByName(game->gameLayout, "Image_3");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->isVisible(), !c.tall);
}

// --- Selection and pairs ---

TEST_F(PlaySceneTest, TapsSelectDeselectAndIgnoreByTheRules) {
    // Cell 1 has neighbours on both sides and is not free until cell 2 goes.
    playLevel({{"row", kRowWithGap}});
    // Cells 0 and 1 share picture 1, but cell 1 is hemmed in. Cells 2 and 4 share picture 2 and
    // are both free, so they are the one pair that can be taken.
    setPictures({{0, 1}, {1, 1}, {2, 2}, {4, 2}});
    sounds->clear();

    tapCell(1);
    EXPECT_EQ(played("link_dianji.mp3"), 0) << "a tile that is not free answered";
    // isValiableNode() is false for the point that stands for no selection, so this checks that
    // the tap on cell 1 selected nothing.
    EXPECT_FALSE(game->isValiableNode(game->selectedPoint));
    EXPECT_TRUE(shows(tile(1), "icon_hui.png"));

    tapCell(0);
    EXPECT_EQ(played("link_dianji.mp3"), 1);
    EXPECT_TRUE(shows(tile(0), "icon_over.png"));
    EXPECT_TRUE(GameBoard::isSamePoints(game->selectedPoint, game->PointFromIndex(0)));

    // A second tap on the selected tile neither deselects it nor plays the sound again, so the
    // count stays at 1.
    tapCell(0);
    EXPECT_EQ(played("link_dianji.mp3"), 1) << "the selected tile answered again";
    EXPECT_TRUE(shows(tile(0), "icon_over.png"));

    tapCell(2);  // another picture: the selection moves
    EXPECT_TRUE(shows(tile(0), "icon_ground.png"));
    EXPECT_TRUE(shows(tile(2), "icon_over.png"));
    EXPECT_TRUE(GameBoard::isSamePoints(game->selectedPoint, game->PointFromIndex(2)));

    tapCell(4);  // the same picture: the pair goes
    EXPECT_EQ(played("link_diaji_ok.mp3"), 1);
    EXPECT_EQ(game->mapNodes[2]->imgid, 0);
    EXPECT_EQ(game->mapNodes[4]->imgid, 0);
    // imgCount follows the board: picture 2 was on two tiles and is now on none.
    EXPECT_EQ(game->imgCount[2], 0);
    EXPECT_EQ(game->clearedPairs, 1);
    // The first pair of a run earns 200 with no combo bonus.
    EXPECT_EQ(GameManage::TotalScore, 200);
    EXPECT_EQ(labelText(game->scoreLabel), "200");
    EXPECT_FALSE(game->isValiableNode(game->selectedPoint));
    EXPECT_EQ(tile(2), nullptr) << "a flying tile is still found by its cell";
    EXPECT_EQ(tile(4), nullptr);
    // Cell 1 is free now and lit again.
    EXPECT_TRUE(shows(tile(1), "icon_ground.png"));
    EXPECT_EQ(picture(tile(1))->getColor(), engine::Color3B::WHITE);
}

TEST_F(PlaySceneTest, RemovedPairFliesTogetherBurstsAndIsGoneAfterOnePointFourSeconds) {
    playLevel({{"four", kFourFree}});
    setPictures({{0, 3}, {2, 3}, {4, 5}, {6, 5}});
    engine::Sprite* left = tile(0);
    engine::Sprite* right = tile(2);
    const engine::Vec2 a = left->getPosition();
    const engine::Vec2 b = right->getPosition();
    // The scene lets go of both sprites when the flight ends, yet their parents are read after
    // that. These references keep the objects alive until then.
    const engine::RefPtr<engine::Sprite> keepLeft(left);
    const engine::RefPtr<engine::Sprite> keepRight(right);
    sounds->clear();

    tapCell(0);
    tapCell(2);
    // The tag is how a sprite is found by its cell. It is cleared as soon as the pair matches, so
    // a tile in flight can no longer be tapped or looked up.
    EXPECT_EQ(left->getTag(), 0);
    EXPECT_EQ(right->getTag(), 0);

    // They meet, and the burst sounds, half a second after the tap.
    int frames = 0;
    // Counts frames until the burst is heard. The cap of 120 turns a sound that never comes into a
    // failed check instead of an endless loop.
    while (played("link_zhuang_ok.mp3") == 0 && frames < 120) {
        runFrames(1);
        ++frames;
    }
    // Thirty frames at sixty a second are the half second, with one frame of slack for rounding.
    EXPECT_NEAR(frames, 30, 1);
    // Side by side at the midpoint, half a cell either side of it.
    const float half = 38.0f * game->tileScale;
    const engine::Vec2 m((a.x + b.x) / 2, (a.y + b.y) / 2);
    EXPECT_NEAR(left->getPositionX(), m.x - half, 1.0f);
    EXPECT_NEAR(right->getPositionX(), m.x + half, 1.0f);
    EXPECT_NEAR(left->getPositionY(), m.y, 4.0f);
    EXPECT_NEAR(right->getPositionY(), m.y, 4.0f);
    EXPECT_EQ(left->getOpacity(), 147);

    // A tap where the pair was finds nothing to select.
    sounds->clear();
    touchAt(a);
    EXPECT_EQ(played("link_dianji.mp3"), 0);
    EXPECT_FALSE(game->isValiableNode(game->selectedPoint));

    // Half a second has gone already, so this reaches about 1.35 s, just before the 1.4 s end; the
    // 0.1 s after it reaches 1.45 s, just past it.
    runSeconds(0.85);
    EXPECT_NE(left->getParent(), nullptr) << "gone before the drop ended";
    runSeconds(0.1);
    EXPECT_EQ(left->getParent(), nullptr);
    EXPECT_EQ(right->getParent(), nullptr);
    // The burst is a separate child of the scene and may outlast the tiles, so it gets another
    // second before the search for leftovers.
    runSeconds(1.0);
    for (const engine::Node* child : game->getChildren()) {
        EXPECT_EQ(dynamic_cast<const engine::Armature*>(child), nullptr) << "the burst stayed";
    }
}

TEST_F(PlaySceneTest, ComboAddsTwentyPerPairInTheRunAndEndsAfterTheWindow) {
    playLevel({{"eight", kEightFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 4}, {14, 4}});
    // Each later pair in the run adds 20 more than the one before: 200, then 220 for 420, then 240
    // for 660. The label shows the pairs after the first, so it reads one less than comboCount.
    const struct {
        int first, second;
        int score;
        const char* label;
    } pairs[] = {{0, 2, 200, "0"}, {4, 6, 420, "1"}, {8, 10, 660, "2"}};
    for (const auto& pair : pairs) {
        tapCell(pair.first);
        tapCell(pair.second);
        EXPECT_EQ(GameManage::TotalScore, pair.score);
        EXPECT_EQ(labelText(game->scoreLabel), std::to_string(pair.score));
        EXPECT_EQ(labelText(game->comboLabel), pair.label);
        // One second of play between pairs is still inside the combo window. The last pass also
        // leaves one second used up before the pause.
        runSeconds(1.0);
    }
    // A pause inside the window does not use it up.
    tapWidget("_pause");
    ASSERT_EQ(panelsIn<GamePause>(scene()).size(), 1u);
    runSeconds(5.0);
    panelsIn<GamePause>(scene()).front()->continueGame();
    // Five seconds passed under the pause panel, longer than the whole window, and the run of
    // three is still alive.
    EXPECT_EQ(game->comboCount, 3);
    // Makes 1.85 s of play since the last pair, counting the second before the pause and not the
    // five during it. That is past the window, so the run ends.
    runSeconds(0.85);
    EXPECT_EQ(labelText(game->comboLabel), "0");
    EXPECT_EQ(game->comboCount, 0);
}

// --- The level-1 tutorial ---

TEST_F(PlaySceneTest, TutorialTakesOnlyTheTilesTheHandPointsAt) {
    // Level 1 starts the tutorial. hintStep is 1 while the first tile is awaited, 2 while the
    // second is, and 0 when the tutorial is over.
    playLevel({{"eight", kEightFree}}, 1);
    ASSERT_EQ(game->hintStep, 1);
    ASSERT_TRUE(game->hintHand);
    const int first = game->hintFirst;
    const int second = game->hintSecond;
    // Finds a cell that holds a tile and is neither of the two hinted ones. Eight tiles are on the
    // board, so the loop ends within it.
    int other = 0;
    while (other == first || other == second || game->mapNodes[other]->imgid == 0) {
        ++other;
    }
    sounds->clear();
    tapCell(other);
    // The second tile is also refused at this step, since the two must be taken in order.
    tapCell(second);
    EXPECT_EQ(played("link_dianji.mp3"), 0);
    EXPECT_EQ(game->hintStep, 1);

    // Where the hand begins its movement: 1.2 tile widths to the right of the tile and one tile
    // height below it.
    const auto handBeside = [this](int index) {
        const engine::Sprite* sprite = tile(index);
        const engine::Size size = sprite->getContentSize();
        return engine::Vec2(sprite->getPositionX() + 1.2f * size.width,
                            sprite->getPositionY() - size.height);
    };
    EXPECT_EQ(game->hintHand->getPosition(), handBeside(first));
    tapCell(first);
    EXPECT_EQ(game->hintStep, 2);
    EXPECT_EQ(game->hintHand->getPosition(), handBeside(second)) << "the hand stayed on the first";
    runFrames(1);  // the first frame of the hand's movement shows its start
    runSeconds(0.5);
    // The hand started a full height below the tile and must have risen to half a height below it
    // after half a second.
    EXPECT_NEAR(game->hintHand->getPositionY(),
                tile(second)->getPositionY() - 0.5f * tile(second)->getContentSize().height, 0.5f)
        << "the hand does not move beside the second tile";
    tapCell(other);
    EXPECT_EQ(game->hintStep, 2);
    // The wrong tap must not move the selection away from the first tile, or the tap on the second
    // could not complete the pair.
    EXPECT_TRUE(GameBoard::isSamePoints(game->selectedPoint, game->PointFromIndex(first)));

    // The mirror and the refresh wait for the tutorial; nothing is used or paid.
    GameManage::mirrorNum = 1;
    GameManage::refreshNum = 1;
    // The tutorial is at step 2 here, with one tile selected, so a mirror or a reshuffle would
    // change the board under the hand.
    tapWidget("_mirror");
    tapWidget("_refresh");
    EXPECT_EQ(GameManage::mirrorNum, 1);
    EXPECT_EQ(GameManage::refreshNum, 1);
    EXPECT_EQ(game->clearedPairs, 0);

    tapCell(second);
    EXPECT_EQ(game->hintStep, 0);
    EXPECT_FALSE(game->hintHand);
    EXPECT_EQ(game->clearedPairs, 1);
}

TEST_F(PlaySceneTest, BombThatTakesATutorialTileEndsTheTutorial) {
    playLevel({{"eight", kEightFree}}, 1);
    ASSERT_EQ(game->hintStep, 1);
    // The hand points at cells 0 and 2; the bomb's forced removals take 14 with 0, then 12
    // with 2: both tiles the tutorial waits for.
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 1}, {14, 1}});
    // Confirms that 0 and 2 are the first free pair on the new board, the one the hand is about to
    // be set on.
    ASSERT_TRUE(GameBoard::isSamePoints(game->checkLink(), {0.0f, 2.0f}));
    // The tutorial chose its cells from the pictures dealt at the start. Those have just been
    // replaced, so the hinted cells and the hand are set again to match.
    game->hintFirst = 0;
    game->hintSecond = 2;
    game->pointHintHandAt(0);
    GameManage::bombNum = 1;

    tapWidget("_bomb");
    EXPECT_EQ(game->clearedPairs, 2);
    EXPECT_EQ(game->mapNodes[0]->imgid, 0);
    EXPECT_EQ(game->mapNodes[2]->imgid, 0);
    EXPECT_EQ(GameManage::bombNum, 0);
    EXPECT_EQ(game->hintStep, 0) << "the tutorial waits for a tile that is gone";
    EXPECT_FALSE(game->hintHand);
    EXPECT_EQ(game->comboCount, 0) << "forced removals counted into the combo";
    // Two pairs at 200 each. A combo would have made it 420.
    EXPECT_EQ(GameManage::TotalScore, 400);

    // The rest of the board can be played by hand.
    tapCell(4);
    tapCell(6);
    EXPECT_EQ(game->clearedPairs, 3);
}

}  // namespace

namespace {

// Also writes the picture of a shipped stage with a pair in flight when ORCHARD_SHOTS names
// a folder, for looking at it.
TEST_F(PlaySceneTest, PairInFlightIsDrawnOverEveryTileOfAShippedStage) {
    // The fixture turns drawing off; this test reads pixels, so it needs the renderer back as the
    // frame target.
    engine::director().setFrameTarget(renderer.get());
    // The "layouts" folder is left out of the fixture's list, so files are looked up only in the
    // remaining folders.
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "game_en"});
    GameManage::loadLevelData();
    GameManage::gameLevel = 45;
    // The deal draws on rand(), so the seed has to be set before the scene is made for the same
    // board to come up each time.
    srand(5);
    addGame();
    runBanner();
    ASSERT_TRUE(game->isPlaying);
    // The two coordinates are cell indices, not a position: x is the first tile of the pair and y
    // the second. Both are used to index tiles only after the check that x is not negative.
    const GridPoint pair = game->checkLink();
    ASSERT_GE(pair.x, 0.0f);
    engine::Sprite* first = tile(static_cast<int>(pair.x));
    engine::Sprite* second = tile(static_cast<int>(pair.y));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const engine::RefPtr<engine::Sprite> keepFirst(first);
    const engine::RefPtr<engine::Sprite> keepSecond(second);
    tapCell(static_cast<int>(pair.x));
    tapCell(static_cast<int>(pair.y));
    // The tiles meet at half a second, so at 0.4 s they are still on their way to each other.
    runSeconds(0.4);
    int highestTile = 0;
    for (const engine::Node* child : game->getChildren()) {
        // Looks only at tags used by tiles on the board. The flying pair has tag 0 and falls
        // outside the range, so it is not compared with itself.
        if (child->getTag() >= Game::kTileTagBase && child->getTag() < Game::kBannerTag) {
            highestTile = std::max(highestTile, child->getLocalZOrder());
        }
    }
    EXPECT_GT(first->getLocalZOrder(), highestTile);
    EXPECT_GT(second->getLocalZOrder(), highestTile);
    // The flying tile is drawn: its face, not the board or the sky, shows at its centre.
    const engine::Image shown = frame();
    const engine::Vec2 at = first->getPosition();
    // The sample is taken a little off the sprite's centre, and the upward offset shrinks or grows
    // with the tile's scale.
    const engine::Color4B pixel = pixelAt(shown, at.x + 3.0f, at.y + 40.0f * first->getScale());
    // The three channels together must pass 450, an average above 150 each.
    EXPECT_GT(pixel.r + pixel.g + pixel.b, 3 * 150) << "no light tile face where the tile flies";
    if (const char* folder = std::getenv("ORCHARD_SHOTS")) {
        EXPECT_TRUE(renderer->saveLastFrame(std::string(folder) + "/pair-in-flight.png"));
    }
}

}  // namespace
