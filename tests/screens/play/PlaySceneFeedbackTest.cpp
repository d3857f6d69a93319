// What the play scene shows for a tap it ignores on purpose, the level-1 tutorial's line
// and its hand's answer, and the bomb's blast.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Director.h"
#include "engine/draw/Label.h"
#include "screens/Shake.h"
#include "tests/screens/play/PlaySceneSupport.h"

namespace {

using scenetest::kEightFree;
using scenetest::kOneOnAnother;
using scenetest::kRowWithGap;
using scenetest::PlaySceneTest;

// Checks the feedback a player sees, by tapping and then sampling the layer's nodes at chosen
// moments of an animation: once while it moves, once after it should have ended. The tutorial's
// line and the bomb's blasts are found among the layer's children by name, because they come and
// go by themselves. The tutorial tests open level 1, where the hand is active from the start; the
// others use the fixture's usual level.
class PlaySceneFeedbackTest : public PlaySceneTest {
protected:
    engine::Node* hintLine() const { return game->getChildByName(Game::kHintLineName); }

    std::string hintLineText() const {
        const engine::Node* line = hintLine();
        if (line == nullptr) {
            return "<none>";
        }
        for (engine::Node* child : line->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                return label->getString();
            }
        }
        return "<no text>";
    }

    int blasts() const {
        int count = 0;
        for (engine::Node* child : game->getChildren()) {
            count += child->getName() == Game::kBlastName ? 1 : 0;
        }
        return count;
    }
};

TEST_F(PlaySceneFeedbackTest, ABlockedTileShakesBrieflyAndNothingElseHappens) {
    playLevel({{"gap", kRowWithGap}});
    // Cell 1 lies between two neighbours: not free.
    ASSERT_FALSE(game->checkCanTouch(game->PointFromIndex(1)));
    sounds->clear();
    // The tap is refused, so the shake has to be the one trace it leaves: no selection, no sound
    // and no movement of the neighbours.
    tapCell(1);
    EXPECT_TRUE(screens::isShaking(tile(1)));
    runSeconds(0.05);
    // Sampled mid-swing, and by size alone, since the tile may be turned to either side at that
    // moment.
    EXPECT_GT(std::fabs(tile(1)->getRotation()), 3.0f) << "it turns to be seen";
    EXPECT_FALSE(game->isValiableNode(game->selectedPoint));
    EXPECT_EQ(played("link_dianji.mp3"), 0) << "no sound, as for any ignored tap";
    for (const int other : {0, 2, 4}) {
        EXPECT_FALSE(screens::isShaking(tile(other))) << other;
    }
    // Together with the 0.05 s above this is 0.1 s more than the shake lasts, so the rotation must
    // be back at zero.
    runSeconds(screens::kShakeSeconds + 0.05);
    EXPECT_FALSE(screens::isShaking(tile(1)));
    EXPECT_FLOAT_EQ(tile(1)->getRotation(), 0.0f) << "it comes to rest as it was";

    // A free tile never shakes.
    tapCell(0);
    EXPECT_FALSE(screens::isShaking(tile(0)));
}

TEST_F(PlaySceneFeedbackTest, ATapOverACoveredTileTakesTheFreeTileOnTopAndShakesNothing) {
    playLevel({{"stack", kOneOnAnother}});
    // Cell 4 lies under cell 9; a tap there finds the upper tile, which is free.
    tapCell(9);
    EXPECT_FALSE(screens::isShaking(tile(9)));
    EXPECT_FALSE(screens::isShaking(tile(4)));
}

TEST_F(PlaySceneFeedbackTest, TheTutorialLineShowsBesideTheHandInTheHostsLanguage) {
    for (const bool chinese : {false, true}) {
        // The answer is set before the level opens, so that it is in place when the tutorial
        // builds its line.
        host.answer("isZh", "()I", platform::HostResult{std::int32_t{chinese ? 1 : 0}});
        playLevel({{"eight", kEightFree}}, 1);
        ASSERT_EQ(game->hintStep, 1);
        runSeconds(0.05);
        ASSERT_NE(hintLine(), nullptr);
        EXPECT_EQ(hintLineText(), chinese ? "点一下手指着的牌" : "Tap the tile the hand points to");
        // Beside the board, hiding no tile, on the screen.
        const engine::Rect line = hintLine()->getBoundingBox();
        for (int cell = 0; cell < game->cellCount(); ++cell) {
            // Cells without a tile give null and are passed over.
            if (const engine::Sprite* sprite = tile(cell)) {
                EXPECT_FALSE(line.intersects(sprite->getBoundingBox())) << "cell " << cell;
            }
        }
        EXPECT_LT(std::fabs(line.midY() - tile(game->hintFirst)->getPositionY()), 150.0f)
            << "near the tile the hand points to";
        EXPECT_GE(line.minX(), 0.0f);
        EXPECT_LE(line.maxX(), engine::director().getVisibleSize().width);

        tapCell(game->hintFirst);
        runSeconds(0.05);
        ASSERT_NE(hintLine(), nullptr) << "the line stays while the hand points to the second";
        tapCell(game->hintSecond);
        EXPECT_EQ(hintLine(), nullptr) << "and goes with the hand";
        // Takes this round's layer out of the scene before the loop opens another one in the
        // second language.
        game->removeFromParent();
    }
}

TEST_F(PlaySceneFeedbackTest, ATapTheTutorialIgnoresMakesTheHandPulse) {
    playLevel({{"eight", kEightFree}}, 1);
    ASSERT_EQ(game->hintStep, 1);
    int other = 0;
    // Finds the lowest cell that holds a tile but is not one of the two the hand wants; picture 0
    // marks an empty cell. The eight-tile board guarantees such a cell, so the search needs no
    // bound.
    while (other == game->hintFirst || other == game->hintSecond ||
           game->mapNodes[other]->imgid == 0) {
        ++other;
    }
    runSeconds(0.2);
    // The hand is at its normal size first, so the growth measured below can only come from the
    // tap.
    EXPECT_FLOAT_EQ(game->hintHand->getScale(), 1.0f);
    tapCell(other);
    runSeconds(0.1);
    EXPECT_GT(game->hintHand->getScale(), 1.1f) << "the hand grows to be seen";
    EXPECT_EQ(game->hintStep, 1) << "the gate still holds";
    // Lets the pulse run out; the hand must return to exactly its old size.
    runSeconds(0.6);
    EXPECT_FLOAT_EQ(game->hintHand->getScale(), 1.0f);
    EXPECT_FALSE(game->isValiableNode(game->selectedPoint));
}

TEST_F(PlaySceneFeedbackTest, TheBombBlastsWhereEachTileItTookLay) {
    playLevel({{"eight", kEightFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 4}, {14, 4}});
    GameManage::bombNum = 1;
    // Taken before the bomb goes off, since these tiles are gone afterwards.
    const engine::Vec2 lastPair[] = {tile(14)->getPosition(), tile(12)->getPosition()};
    tapWidget("_bomb");
    ASSERT_EQ(game->clearedPairs, 2);
    // Two pairs make four tiles, with one blast for each.
    EXPECT_EQ(blasts(), 4);
    for (const engine::Vec2 at : lastPair) {
        bool found = false;
        for (engine::Node* child : game->getChildren()) {
            // Name and place must match on the same child; a blast elsewhere does not count.
            found = found || (child->getName() == Game::kBlastName && child->getPosition() == at);
        }
        EXPECT_TRUE(found) << at.x << "," << at.y;
    }
    runSeconds(3.0);
    EXPECT_EQ(blasts(), 0) << "each blast takes itself away";
}

}  // namespace
