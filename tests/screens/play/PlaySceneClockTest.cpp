// The stage clock, the stages of a level, the win and the loss, and a play scene that
// leaves while its level is still going.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/store/SettingsStore.h"
#include "screens/GameBuy.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "tests/screens/play/PlaySceneSupport.h"

namespace {

using scenetest::kEightFree;
using scenetest::kFourFree;
using scenetest::kOneOnAnother;
using scenetest::PlaySceneTest;

// These tests open a level, tap tiles and step time by hand, then read the outcome from the Game
// layer, from GameManage's static state and from the panels in a scene. Clock fields such as
// timeLeft and playedTime are often written directly, so that a threshold is reached without
// playing up to it. Recorded sounds are cleared just before the step under test, because the
// counts otherwise include earlier taps. Waits are chosen to fall just before or just after a
// delay. The marker count gives 0 for a missing node and for a hidden one alike.
int visibleMarkers(const Game& game) {
    // The null test has to come first, since the second half dereferences the node.
    if (game.countdownNode == nullptr || !game.countdownNode->isVisibleInTree()) {
        return 0;
    }
    return static_cast<int>(game.countdownNode->getChildrenCount());
}

TEST_F(PlaySceneTest, LowTimeShowsThreeBlinkingMarkersAndOneAlarm) {
    playLevel({{"four", kFourFree}});
    // Starting at 5.3 s, the first wait leaves about 5.05 s and shows no markers, the second
    // leaves 4.9 s and shows three. That pins the start of the warning to a gap of 0.15 s.
    game->timeLeft = 5.3f;
    // Not cleared again in this test, so the count of 1 at the end also covers the pause and the
    // time after it.
    sounds->clear();
    runSeconds(0.25);
    EXPECT_EQ(visibleMarkers(*game), 0);
    runSeconds(0.15);  // 4.9 s left
    EXPECT_EQ(visibleMarkers(*game), 3);
    EXPECT_EQ(played("link_naozhong.mp3"), 1);
    runSeconds(0.2);
    // Markers are added left, right, top, so the front one is the left. Its opacity is sampled 0.2
    // s later, at a moment when the blink has it below full.
    const engine::Node* marker = game->countdownNode->getChildren().front();
    EXPECT_LT(marker->getOpacity(), 255) << "the markers do not blink";
    EXPECT_EQ(game->countdownNode->getLocalZOrder(), 1000);
    // Left, right (mirrored) and top (turned), 50 in from the window's edges.
    const engine::Size visible = engine::director().getVisibleSize();
    const struct {
        engine::Vec2 at;
        float scale;
        float rotation;
    } expected[] = {{{50.0f, visible.height / 2}, 1.0f, 0.0f},
                    {{visible.width - 50.0f, visible.height / 2}, -1.0f, 0.0f},
                    {{visible.width / 2, visible.height - 50.0f}, 1.0f, 90.0f}};
    // Fatal on purpose: the loop below indexes the children by the size of this table.
    ASSERT_EQ(game->countdownNode->getChildrenCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const engine::Node* edge = game->countdownNode->getChildren()[i];
        EXPECT_EQ(edge->getPosition(), expected[i].at) << "marker " << i;
        EXPECT_EQ(edge->getScaleX(), expected[i].scale) << "marker " << i;
        // The same scale is expected on both axes, so the right marker is flipped in x and y,
        // which looks like a half turn.
        EXPECT_EQ(edge->getScaleY(), expected[i].scale) << "marker " << i;
        EXPECT_EQ(edge->getRotation(), expected[i].rotation) << "marker " << i;
    }

    // About 4.7 s are left here. After the pause 0.5 s more are played, so the clock is still
    // inside the warning range and the markers must be up.
    tapWidget("_pause");
    runSeconds(2.0);
    panelsIn<GamePause>(scene()).front()->continueGame();
    runSeconds(0.5);
    EXPECT_EQ(visibleMarkers(*game), 3);
    EXPECT_EQ(played("link_naozhong.mp3"), 1) << "the alarm sounded again after the pause";
}

TEST_F(PlaySceneTest, ClockRunningOutLosesTheLevelWithoutStars) {
    // A stale true makes the later check meaningful: isWin is false at the end only if the loss
    // writes it.
    GameManage::isWin = true;  // the level before was won
    playLevel({{"four", kFourFree}});
    // Entries are {cell, picture}: cells 0 and 2 show picture 1, cells 4 and 6 show picture 2.
    // Tapping 0 and 2 removes one pair and scores the 200 expected as best score below.
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    tapCell(0);
    tapCell(2);
    game->timeLeft = 1.0f;
    sounds->clear();
    // The extra 0.1 s carries the clock past zero, since time moves in whole frames.
    runSeconds(1.1);
    EXPECT_FALSE(game->isPlaying);
    EXPECT_FALSE(GameManage::isWin);
    EXPECT_EQ(visibleMarkers(*game), 0);
    EXPECT_EQ(played("link_jiesuan_shibai.mp3"), 1);
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Paused);
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
    EXPECT_EQ(GameManage::getInstance()->getStar(6), 0);
    EXPECT_EQ(GameManage::getHighScore(), 200) << "a lost level keeps its best score too";
    // Once over, nothing more happens: no second panel, no second loss.
    runSeconds(3.0);
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
    EXPECT_EQ(played("link_jiesuan_shibai.mp3"), 1);
}

TEST_F(PlaySceneTest, PauseAndBannerAreNotCountedAsPlay) {
    // The banner is still up after this call, so its running time can be checked too; playLevel
    // hands over a stage already in play.
    openLevel({{"four", kFourFree}, {"four", kFourFree}});
    runBanner();
    runSeconds(1.0);
    tapWidget("_pause");
    runSeconds(10.0);
    panelsIn<GamePause>(scene()).front()->continueGame();
    runSeconds(1.0);
    // One second before the pause and one after it make 2.0. The 10 s on the pause panel and the
    // banner's own time would show up here at once.
    EXPECT_NEAR(game->playedTime, 2.0f, 0.05f);
    EXPECT_NEAR(game->timeLeft, game->timeLimit - 2.0f, 0.05f);
}

TEST_F(PlaySceneTest, ClearingAStageShowsTheNextBannerWithItsOwnClock) {
    playLevel({{"four", kFourFree}, {"eight", kEightFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    // Gives playedTime a value to carry into the second stage.
    runSeconds(3.0);
    tapCell(0);
    tapCell(2);
    tapCell(4);
    tapCell(6);
    EXPECT_EQ(game->stageIndex, 1);
    EXPECT_FALSE(game->isPlaying);
    EXPECT_EQ(bannerNumber(), "2");
    runBanner();
    EXPECT_TRUE(game->isPlaying);
    // Stage figures start afresh while level figures add up: 8 tiles in this stage, 4 + 8 = 12 in
    // the level, no pair cleared yet.
    EXPECT_EQ(game->stageTiles, 8);
    EXPECT_EQ(game->levelTiles, 12);
    EXPECT_EQ(game->clearedPairs, 0);
    // The clock is full again for the new stage, yet playedTime keeps the 3 s of the first one,
    // because the stars are judged over the whole level.
    EXPECT_NEAR(game->timeLeft, game->timeLimit, 0.05f);
    EXPECT_NEAR(game->playedTime, 3.0f, 0.05f);
    // Two pairs bring 400 when the combo has lapsed between them; tapped in quick succession they
    // bring 20 more. No bonus for time left is added between stages.
    EXPECT_EQ(GameManage::TotalScore, 420) << "the score runs on across the stages";
}

// One way for the bomb to end a stage. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct BombEndCase {
    const char* name;
    int stages;
    bool nextBanner;  // otherwise the level is won
};

class BombClearsTheStage : public PlaySceneTest,
                           public ::testing::WithParamInterface<BombEndCase> {};

INSTANTIATE_TEST_SUITE_P(Levels, BombClearsTheStage,
                         ::testing::Values(BombEndCase{"FirstOfTwoStages", 2, true},
                                           BombEndCase{"LastStage", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bomb takes the last two pairs: the stage ends as if they had been tapped.
TEST_P(BombClearsTheStage, AndTheLevelGoesOnToTheNextStageOrIsWon) {
    // Repeats one stage entry as often as the case asks: 2 gives two stages with the same layout,
    // so the first clearance is not the end of the level.
    std::vector<std::pair<std::string, std::string>> stages(
        static_cast<std::size_t>(GetParam().stages), {"four", kFourFree});
    playLevel(stages);
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    // One bomb is enough, as it takes two pairs and the board has just four tiles.
    GameManage::bombNum = 1;
    tapWidget("_bomb");
    EXPECT_EQ(tilesOnBoard(), 0);
    EXPECT_FALSE(game->isPlaying);
    if (GetParam().nextBanner) {
        EXPECT_EQ(game->stageIndex, 1);
        EXPECT_EQ(bannerNumber(), "2");
        // A cleared stage with another behind it must not start the wait for the result.
        EXPECT_FALSE(game->isWinPending());
        runBanner();
        EXPECT_TRUE(game->isPlaying);
    } else {
        EXPECT_EQ(bannerNumber(), "<none>");
        EXPECT_TRUE(game->isWinPending());
        // Just over the two seconds between the win and its result panel.
        runSeconds(2.1);
        EXPECT_TRUE(GameManage::isWin);
        EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
    }
}

// Played seconds and tile count to put into a running level, and the stars their quotient should
// earn.
struct PaceCase {
    float playedTime;
    int levelTiles;
    int stars;
};

class StarPace : public PlaySceneTest, public ::testing::WithParamInterface<PaceCase> {};

INSTANTIATE_TEST_SUITE_P(Thresholds, StarPace,
                         ::testing::Values(PaceCase{150.0f, 144, 3}, PaceCase{216.0f, 144, 3},
                                           PaceCase{217.0f, 144, 2}, PaceCase{300.0f, 144, 2},
                                           PaceCase{316.8f, 144, 2}, PaceCase{330.0f, 144, 1}));

TEST_P(StarPace, StarsFollowTheSecondsPerTileOverTheWholeLevel) {
    playLevel({{"four", kFourFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    tapCell(0);
    tapCell(2);
    // Written between the first pair and the last, with no stretch of time run before the level
    // ends: 216 lies exactly on a limit, and further play would push it over.
    game->playedTime = GetParam().playedTime;
    game->levelTiles = GetParam().levelTiles;
    tapCell(4);
    tapCell(6);
    runSeconds(2.05);
    EXPECT_TRUE(GameManage::isWin);
    EXPECT_EQ(GameManage::NowStar, GetParam().stars);
    EXPECT_EQ(GameManage::getInstance()->getStar(6), GetParam().stars);
}

TEST_F(PlaySceneTest, WinAddsTheTimeLeftAndOpensTheResultAfterTwoSeconds) {
    playLevel({{"four", kFourFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    tapCell(0);
    tapCell(2);
    runSeconds(2.0);  // the combo has ended
    // Set after the wait, so the bonus has a known size: 12.5 s at 100 points each is 1250, the
    // half second included.
    game->timeLeft = 12.5f;
    sounds->clear();
    tapCell(4);
    tapCell(6);
    EXPECT_FALSE(game->isPlaying);
    // Checked right after the last tap: the bonus is in the score before the result panel opens.
    EXPECT_EQ(GameManage::TotalScore, 400 + 1250);
    EXPECT_EQ(played("link_jiesuan_chenggong.mp3"), 1);
    // 1.9 s and then 0.2 s more bracket the two-second wait from both sides.
    runSeconds(1.9);
    EXPECT_TRUE(panelsIn<GameOverLayer>(scene()).empty()) << "the result came before the wait";
    runSeconds(0.2);
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
    EXPECT_TRUE(GameManage::isWin);
    EXPECT_EQ(GameManage::getHighScore(), 1650);
}

TEST_F(PlaySceneTest, WinningInTheLastSecondsTakesTheWarningDown) {
    playLevel({{"four", kFourFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    // Well below the 5 s mark, so a short run is enough to bring the markers up before the win.
    game->timeLeft = 3.0f;
    runSeconds(0.1);
    ASSERT_EQ(visibleMarkers(*game), 3);
    for (int cell : {0, 2, 4, 6}) {
        tapCell(cell);
    }
    ASSERT_TRUE(game->isWinPending());
    EXPECT_EQ(visibleMarkers(*game), 0) << "the low-time warning stays over a won level";
    // Looks again after the result is due, in case the warning comes back during the wait.
    runSeconds(2.1);
    EXPECT_EQ(visibleMarkers(*game), 0);
}

TEST_F(PlaySceneTest, LastTwoTilesOnEachOtherAreRemovedByForceAndClearTheStage) {
    playLevel({{"stack", kOneOnAnother}});
    // Cell 9 lies on cell 4 and both show picture 2: once 0 and 2 are gone no reshuffle
    // can free them, and only the forced removal ends the stage.
    setPictures({{0, 1}, {2, 1}, {4, 2}, {9, 2}});
    tapCell(0);
    tapCell(2);
    // Drops the sounds of the two taps; from here the shuffle sound marks the moment the deadlock
    // check acts.
    sounds->clear();
    // The check is due between 0.25 s and 0.35 s after the pair goes.
    runSeconds(0.25);
    EXPECT_EQ(played("link_daoju_shuaxin.mp3"), 0) << "the check came before its delay";
    runSeconds(0.1);
    EXPECT_EQ(played("link_daoju_shuaxin.mp3"), 1);
    EXPECT_EQ(tilesOnBoard(), 0);
    // The forced pair counts like a tapped one, which is why the stage ends as a win.
    EXPECT_EQ(game->clearedPairs, 2);
    EXPECT_FALSE(game->isPlaying);
    EXPECT_TRUE(game->isWinPending());
    runSeconds(2.1);
    EXPECT_TRUE(GameManage::isWin);
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
}

// --- A play scene that leaves while its level goes on ---

TEST_F(PlaySceneTest, LeavingSceneStopsItsClockTasksAndActions) {
    playLevel({{"four", kFourFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    tapCell(0);
    tapCell(2);  // a pair in flight and the deadlock check pending
    // Less than the 0.9 s run below: if the old clock went on, it would reach zero and lose the
    // level during the transition.
    game->timeLeft = 0.5f;
    Game* old = game;
    // Holds a reference so that the old layer can still be read after its scene has let go of it.
    const engine::RefPtr<Game> keep(old);

    engine::Scene* next = Game::scene();
    ASSERT_NE(next, nullptr);
    engine::director().replaceScene(next, 1.0f, engine::Color3B::WHITE);
    // Play ends with the call itself, before a further frame is drawn.
    EXPECT_FALSE(old->isPlaying);
    const float frozen = old->timeLeft;
    // Stays inside the 1 s transition, the time when both scenes are around.
    runSeconds(0.9);
    EXPECT_FLOAT_EQ(old->timeLeft, frozen) << "the leaving scene's clock ran";
    EXPECT_TRUE(panelsIn<GameOverLayer>(next).empty()) << "the old scene lost the new level";
    // GameState and the music are shared by both scenes, so a late loss or pause from the old one
    // would show here.
    EXPECT_TRUE(GameManage::GameState);
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Playing);
    EXPECT_EQ(old->getNumberOfRunningActions(), 0u);
    // Completes the transition, 1.2 s in total, before the pointer is dropped.
    runSeconds(0.3);
    game = nullptr;
}

TEST_F(PlaySceneTest, PanelsGoToTheirOwnSceneWhateverScene) {
    playLevel({{"four", kFourFree}});
    const engine::RefPtr<Game> keep(game);
    engine::Scene* elsewhere = engine::Scene::create();
    engine::director().replaceScene(elsewhere, 1.0f, engine::Color3B::WHITE);
    // With no gold the check must fail and open the buy panel.
    GameManage::Gold = 0;
    EXPECT_FALSE(game->CheckEnoughGold(2));
    EXPECT_TRUE(panelsIn<GameBuy>(elsewhere).empty());
    // The layer still belongs to the first scene, so its panel goes there although the director
    // has been given another.
    EXPECT_EQ(panelsIn<GameBuy>(scene()).size(), 1u);
    runSeconds(1.2);
    game = nullptr;
}

TEST_F(PlaySceneTest, LeavingDuringTheWinWaitKeepsTheWin) {
    playLevel({{"four", kFourFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    game->timeLeft = 10.0f;
    for (int cell : {0, 2, 4, 6}) {
        tapCell(cell);
    }
    ASSERT_TRUE(game->isWinPending());
    // Read once the win is pending, so the time bonus is already part of it.
    const int score = GameManage::TotalScore;
    ASSERT_GT(score, 0);
    // The pause button still answers; restarting from it builds the new scene first.
    tapWidget("_pause");
    std::vector<GamePause*> pauses = panelsIn<GamePause>(scene());
    ASSERT_EQ(pauses.size(), 1u);
    pauses.front()->enterBtnRePlayGame();
    runSeconds(1.2);
    // Four tiles cleared at once are far under 1.5 s per tile, hence 3 stars, recorded even though
    // the result panel never opened.
    EXPECT_EQ(GameManage::getInstance()->getStar(6), 3);
    EXPECT_EQ(GameManage::getHighScore(), score);
    // No result panel came over the new scene.
    engine::Scene* running = engine::director().getRunningScene();
    EXPECT_TRUE(panelsIn<GameOverLayer>(running).empty());
    game = nullptr;
}

TEST_F(PlaySceneTest, StageThatFailedToLoadNeverStarts) {
    // No layout is written under this name, so loading the stage fails.
    setCatalogue(6, {"missing"});
    GameManage::gameLevel = 6;
    addGame();
    runBanner();
    EXPECT_FALSE(game->isStageLoaded());
    EXPECT_FALSE(game->isPlaying);
    EXPECT_NE(game->getChildByName(Game::kLoadFailureName), nullptr);
    GameManage::bombNum = 1;
    tapWidget("_bomb");
    // The prop is not spent on a stage that cannot be played.
    EXPECT_EQ(GameManage::bombNum, 1);
    // Time enough for a clock, a deadlock check or a win wait to act if one had been started; a
    // board without tiles must not count as cleared.
    runSeconds(5.0);
    EXPECT_TRUE(panelsIn<GameOverLayer>(scene()).empty()) << "an empty stage was lost or won";
    tapWidget("_pause");
    EXPECT_EQ(panelsIn<GamePause>(scene()).size(), 1u) << "no way out of a broken stage";
}

TEST_F(PlaySceneTest, LookupsOfTilesAlreadyFlyingChangeNothing) {
    playLevel({{"four", kFourFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    tapCell(0);
    tapCell(2);
    // Cells 0 and 2 are on their way out after the taps, so these calls must cope with tiles that
    // no longer take part in the game.
    game->setFruitUnSelected(0);
    game->setFruitSelected(2);
    // One missing tile does not keep the other from going: tile 4 is gone a second later. With
    // both missing the call has nothing to do.
    game->showTwoCrush(nullptr, tile(4));
    game->showTwoCrush(nullptr, nullptr);
    runSeconds(1.0);
    EXPECT_EQ(tile(4), nullptr);
}

// --- A shipped level, played by taps alone ---

TEST_F(PlaySceneTest, ShippedLevelOneIsWonByTapsAlone) {
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "game_en"});
    GameManage::loadLevelData();
    ASSERT_GT(GameManage::levelJson.size(), 0u);
    GameManage::gameLevel = 1;
    // Seeded before the layer is made, so that random choices repeat from run to run.
    srand(7);
    addGame();
    runBanner();
    ASSERT_TRUE(game->isPlaying);
    int taps = 0;
    // The cap ends the loop if the level can no longer be finished; the checks after it then fail
    // instead of the test hanging.
    for (int move = 0; move < 400 && game->isPlaying; ++move) {
        // The pair comes back as two cell indices in x and y; a negative x means that no pair can
        // be removed now.
        const GridPoint pair = game->checkLink();
        if (pair.x < 0.0f) {
            runSeconds(0.4);  // the deadlock check reshuffles
            continue;
        }
        tapCell(static_cast<int>(pair.x));
        tapCell(static_cast<int>(pair.y));
        taps += 2;
        runSeconds(0.4);
        // Clearing a stage stops play, and the loop condition would end the game there. Running
        // the banner here starts the next stage before the condition is tested.
        if (game->getChildByTag(Game::kBannerTag) != nullptr) {
            runBanner();
        }
    }
    runSeconds(2.1);
    EXPECT_TRUE(GameManage::isWin);
    // One pair may have gone by force without taps: a level of 12 tiles needs at least 10.
    EXPECT_GE(taps, game->levelTiles - 2);
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
    EXPECT_GE(GameManage::getInstance()->getStar(1), 1);
}

}  // namespace
