// The play scene at the keyboard: the back key and P pause and continue, the ring moved
// over the free tiles by the arrows, Enter and Space tapping the ringed tile, the prop
// keys, the panels' buttons worked by keys, and a whole level won without the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Director.h"
#include "engine/ui/KeyboardFocus.h"
#include "screens/GameBuy.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "tests/screens/play/PlaySceneSupport.h"

namespace {

using engine::KeyCode;
using engine::ui::FocusMove;
using scenetest::kEightFree;
using scenetest::kFourFree;
using scenetest::kRowWithGap;
using scenetest::PlaySceneTest;

// Three rows of three tiles, each with both sides open.
constexpr const char* kGrid = R"({
  "mapSize": {"x": 5, "y": 3, "z": 1},
  "mapdata": [[1, 0, 1, 0, 1], [1, 0, 1, 0, 1], [1, 0, 1, 0, 1]]
})";

// Plays the scene through key events sent straight to the director's dispatcher, without a tap or
// a mouse. The board keeps its own ring, read through focusedTile(), where -1 means no ring; the
// panels mark the focused button with a FocusRing child. The tests steer the ring cell by cell,
// act with Enter or Space, and check that keys reach the board, or the panel above it, but not
// both.
class PlaySceneKeysTest : public PlaySceneTest {
protected:
    // Sends the release alone, which is what the scene acts on.
    void press(KeyCode key) { engine::director().eventDispatcher().keyReleased(key); }

    std::size_t pausePanels() { return panelsIn<GamePause>(scene()).size(); }

    // The cell must still hold a tile, as the result is dereferenced unchecked.
    engine::Vec2 at(int cell) { return tile(cell)->getPosition(); }

    // Moves the ring onto a free cell with the arrow keys alone, as a player would: along
    // the axis on which the cell lies farther away. False when it cannot be reached.
    bool ringCell(int cell) {
        // The cap keeps the search from running for ever when the ring goes back and forth between
        // two tiles.
        for (int step = 0; step < 60 && game->focusedTile() != cell; ++step) {
            // Without a ring there is no place to measure from, and the first arrow makes it
            // appear.
            if (game->focusedTile() < 0) {
                press(KeyCode::Right);
                continue;
            }
            const engine::Vec2 d = at(cell) - at(game->focusedTile());
            // An offset of (100, 40) gives Right and one of (40, -100) gives Down, as y grows
            // upwards. On a tie the horizontal move wins.
            if (std::fabs(d.x) >= std::fabs(d.y)) {
                press(d.x > 0 ? KeyCode::Right : KeyCode::Left);
            } else {
                press(d.y > 0 ? KeyCode::Up : KeyCode::Down);
            }
        }
        return game->focusedTile() == cell;
    }
};

TEST_F(PlaySceneKeysTest, TheBackKeyAndPPauseThePlayAndContinueOnThePausePanel) {
    for (const KeyCode key : {KeyCode::Back, KeyCode::Backspace, KeyCode::P}) {
        playLevel({{"four", kFourFree}});
        press(key);
        ASSERT_EQ(pausePanels(), 1u) << engine::director().getRunningScene();
        EXPECT_FALSE(GameManage::GameState);
        // Read after the pause has begun, so an exact comparison is possible: a paused clock must
        // not move by a single frame.
        const float timeLeft = game->timeLeft;
        runSeconds(1.0);
        EXPECT_EQ(game->timeLeft, timeLeft) << "the clock stands still while paused";

        // The panel is on top now, so the same key has to reach it and not pause a second time.
        press(key);
        runSeconds(0.1);
        EXPECT_EQ(pausePanels(), 0u) << "the same key continues";
        EXPECT_TRUE(GameManage::GameState);
        EXPECT_LT(game->timeLeft, timeLeft);
        // Clears the scene for the next key's level.
        game->removeFromParent();
    }
}

TEST_F(PlaySceneKeysTest, KeysDoNothingWhileTheStageBannerShows) {
    openLevel({{"four", kFourFree}});
    // The banner is still up at this point, so the stage has not started.
    runSeconds(0.5);
    press(KeyCode::Back);
    press(KeyCode::Right);
    press(KeyCode::Return);
    EXPECT_EQ(pausePanels(), 0u);
    EXPECT_EQ(game->focusedTile(), -1);
    EXPECT_TRUE(GameManage::GameState);
}

TEST_F(PlaySceneKeysTest, ArrowsRingTheNearestFreeTileThatWayAndPassOverBlockedOnes) {
    playLevel({{"gap", kRowWithGap}});
    // Cells 0, 1, 2 and 4; cell 1, between two neighbours, is not free.
    press(KeyCode::Left);
    ASSERT_GE(game->focusedTile(), 0) << "the first arrow shows the ring";
    // Where the first arrow puts the ring is left open. Moving left until the call reports no
    // further move gives a known start at the far left.
    while (game->moveTileFocus(FocusMove::Left)) {
    }
    EXPECT_EQ(game->focusedTile(), 0);
    press(KeyCode::Right);
    EXPECT_EQ(game->focusedTile(), 2) << "the blocked cell 1 is passed over";
    press(KeyCode::Right);
    EXPECT_EQ(game->focusedTile(), 4);
    press(KeyCode::Right);
    EXPECT_EQ(game->focusedTile(), 4) << "nothing further right: the ring stays";
    // With a single row there is nothing above, so the ring stays here too.
    press(KeyCode::Up);
    EXPECT_EQ(game->focusedTile(), 4);
}

TEST_F(PlaySceneKeysTest, ArrowsMoveAcrossRowsToTheTileStraightAhead) {
    playLevel({{"grid", kGrid}});
    ASSERT_TRUE(ringCell(7)) << "the middle tile";
    // For each key, the unit vector of the direction in which the ring should travel.
    for (const auto& [key, dx, dy] :
         {std::tuple{KeyCode::Up, 0.0f, 1.0f}, std::tuple{KeyCode::Down, 0.0f, -1.0f},
          std::tuple{KeyCode::Left, -1.0f, 0.0f}, std::tuple{KeyCode::Right, 1.0f, 0.0f}}) {
        // Each direction starts again from the middle, cell 7: row 1 of five columns, column 2, so
        // 1 * 5 + 2.
        ASSERT_TRUE(ringCell(7));
        const engine::Vec2 from = at(7);
        press(key);
        const engine::Vec2 to = at(game->focusedTile());
        EXPECT_NE(game->focusedTile(), 7);
        // Straight ahead, never off to the side.
        EXPECT_GT((to.x - from.x) * dx + (to.y - from.y) * dy, 1.0f);
        // Compares the axis that must not change: x for Up and Down, y for Left and Right.
        EXPECT_NEAR(dx == 0.0f ? to.x : to.y, dx == 0.0f ? from.x : from.y, 0.5f);
    }
}

TEST_F(PlaySceneKeysTest, EnterAndSpaceTapTheRingedTileAndTheRingMovesOnWhenItGoes) {
    playLevel({{"four", kFourFree}});
    // Equal pictures sit two tiles apart, so after cells 0 and 4 go, cells 2 and 6 remain, one on
    // either side of the last tile tapped.
    setPictures({{0, 1}, {2, 2}, {4, 1}, {6, 2}});
    ASSERT_TRUE(ringCell(0));
    press(KeyCode::Return);
    // The first Enter just selects; the pair is removed when the second tile is tapped.
    EXPECT_TRUE(GameBoard::isSamePoints(game->selectedPoint, game->PointFromIndex(0)));
    ASSERT_TRUE(ringCell(4));
    press(KeyCode::Space);
    EXPECT_EQ(game->clearedPairs, 1);
    runSeconds(0.1);
    // Both remaining tiles are equally near cell 4, so either one is accepted.
    EXPECT_TRUE(game->focusedTile() == 2 || game->focusedTile() == 6)
        << "the ring went to a free tile near the one removed: " << game->focusedTile();
}

TEST_F(PlaySceneKeysTest, RBAndMUseTheProps) {
    playLevel({{"eight", kEightFree}});
    // Four pairs leave enough for all three keys: the bomb takes two, the mirror one, and one pair
    // is still there for the refresh.
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 4}, {14, 4}});
    GameManage::bombNum = 1;
    GameManage::mirrorNum = 1;
    GameManage::refreshNum = 1;
    press(KeyCode::B);
    EXPECT_EQ(GameManage::bombNum, 0);
    EXPECT_EQ(game->clearedPairs, 2);
    press(KeyCode::M);
    EXPECT_EQ(GameManage::mirrorNum, 0);
    EXPECT_EQ(game->clearedPairs, 3);
    press(KeyCode::R);
    EXPECT_EQ(GameManage::refreshNum, 0);
}

TEST_F(PlaySceneKeysTest, TabAndEnterWorkThePanelOverTheBoardAndTheBoardHearsNothing) {
    playLevel({{"four", kFourFree}});
    press(KeyCode::P);
    ASSERT_EQ(pausePanels(), 1u);
    runSeconds(0.5);  // the panel's pop-in
    GamePause* pause = panelsIn<GamePause>(scene()).front();
    // Gives the buttons in the order that Tab is expected to follow.
    const auto buttons = engine::ui::KeyboardFocus::focusable(pause);
    ASSERT_GE(buttons.size(), 5u);

    // Tab visits every button once, then comes round again.
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        press(KeyCode::Tab);
        engine::Node* ring = nullptr;
        // The ring is a child of the button it marks, so the focused button is found by looking
        // through the children of them all.
        for (engine::ui::Widget* button : buttons) {
            for (engine::Node* child : button->getChildren()) {
                if (dynamic_cast<engine::ui::FocusRing*>(child) != nullptr) {
                    ring = button;
                }
            }
        }
        ASSERT_NE(ring, nullptr) << "a ring shows on the focused button";
        seen.push_back(ring->getName());
    }
    std::vector<std::string> names;
    for (engine::ui::Widget* button : buttons) {
        names.push_back(button->getName());
    }
    // Equal lists prove the order as well as that no button is skipped or visited twice.
    EXPECT_EQ(seen, names);
    EXPECT_EQ(game->focusedTile(), -1) << "the arrows and Tab never reach the board";

    // Shift+Tab back onto "_play" (or "_close") and Enter continues.
    for (int i = 0; i < 20; ++i) {
        // Steps backwards until "_play" carries the ring. The bound covers more than one round of
        // a small panel, so a ring that never arrives cannot hang the test.
        press(KeyCode::BackTab);
        bool onPlay = false;
        for (engine::Node* child : engine::ui::findNodeByName(pause, "_play")->getChildren()) {
            onPlay = onPlay || dynamic_cast<engine::ui::FocusRing*>(child) != nullptr;
        }
        if (onPlay) {
            break;
        }
    }
    press(KeyCode::Return);
    runSeconds(0.1);
    EXPECT_EQ(pausePanels(), 0u);
    EXPECT_TRUE(GameManage::GameState);
}

TEST_F(PlaySceneKeysTest, AWholeLevelIsWonWithTheKeysAloneTutorialIncluded) {
    writeLayout("grid", kGrid);
    writeLayout("eight", kEightFree);
    playLevel({{"grid", kGrid}, {"eight", kEightFree}}, 1);
    ASSERT_EQ(game->hintStep, 1) << "level 1 starts with the hand";
    // Rounds are spent on moves and on banner waits alike; the cap stops a level that makes no
    // progress.
    for (int round = 0; round < 40 && !GameManage::isWin; ++round) {
        if (!game->isPlaying) {
            runSeconds(0.5);  // the next stage's banner
            continue;
        }
        // While the hand is shown the board takes taps on its two tiles alone, so those have to be
        // played. Once hintStep is 0 any removable pair will do.
        int first = game->hintFirst;
        int second = game->hintSecond;
        if (game->hintStep == 0) {
            const GridPoint pair = game->checkLink();
            // Fatal, because a negative value would be used as a cell index below.
            ASSERT_GE(pair.x, 0.0f) << "a removable pair is always left";
            first = static_cast<int>(pair.x);
            second = static_cast<int>(pair.y);
        }
        ASSERT_TRUE(ringCell(first)) << "cell " << first;
        press(KeyCode::Return);
        ASSERT_TRUE(ringCell(second)) << "cell " << second;
        press(KeyCode::Return);
        // Gives the removed pair time to go and the ring time to settle on a remaining tile before
        // the next search.
        runSeconds(0.4);
    }
    // Covers the two-second wait before the result panel.
    runSeconds(2.5);
    EXPECT_TRUE(GameManage::isWin);
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
    EXPECT_GT(GameManage::getInstance()->getStar(1), 0);
}

}  // namespace
