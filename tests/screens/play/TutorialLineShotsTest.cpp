// The level-1 tutorial's line and its hand on the shipped stages of level 1, on a
// phone-shaped screen, a tall one and a 390 x 844 phone at three times, in both languages.
// Set ORCHARD_TUTORIAL_SHOTS to a folder to keep the frames for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Director.h"
#include "engine/draw/Label.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"
#include "tests/screens/play/PlaySceneSupport.h"
#include "tests/support/ShotTest.h"

namespace {

using testsupport::ShotCase;

// A node's box on the screen, scale and anchor included.
engine::Rect screenBox(const engine::Node& node) {
    const engine::Size size = node.getContentSize();
    const engine::Vec2 a = node.convertToWorldSpace({0, 0});
    const engine::Vec2 b = node.convertToWorldSpace({size.width, size.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) - std::min(a.x, b.x),
            std::max(a.y, b.y) - std::min(a.y, b.y)};
}

class TutorialLineShots : public testsupport::ShotTest<scenetest::PlaySceneTest> {
protected:
    TutorialLineShots() : ShotTest("ORCHARD_TUTORIAL_SHOTS") {}

    const engine::Node* line() const { return game->getChildByName(Game::kHintLineName); }

    // The words of the line: its label's box.
    const engine::Node* lineText() const {
        if (line() == nullptr) {
            return nullptr;
        }
        for (const engine::Node* child : line()->getChildren()) {
            if (dynamic_cast<const engine::Label*>(child) != nullptr) {
                return child;
            }
        }
        return nullptr;
    }

    // Stage `stage` (from 0) of the shipped level 1, in play.
    void playStage(int stage) {
        if (game != nullptr) {
            game->removeFromParent();
        }
        GameManage::gameLevel = 1;
        srand(7);
        addGame();
        game->startAtStage(stage);
        runBanner();
        ASSERT_TRUE(game->isPlaying) << "stage " << stage + 1;
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, TutorialLineShots,
                         ::testing::Values(ShotCase{720, 1280, "game_en"},
                                           ShotCase{720, 1280, "game_cn"},
                                           ShotCase{1080, 2340, "game_en"},
                                           ShotCase{1080, 2340, "game_cn"},
                                           ShotCase{1170, 2532, "game_cn"}),
                         testsupport::shotName);

// Wherever on the board the hand points, all the way through its swing and its pulse, it
// covers no word of the line; the line stays on the screen, off the tiles and off the
// heads-up display.
TEST_P(TutorialLineShots, TheHandCoversNoWordOfTheLineWhereverItPoints) {
    GameManage::loadLevelData();
    ASSERT_FALSE(GameManage::levelJson.empty());
    const int stages = static_cast<int>(GameManage::levelJson[0].size());
    ASSERT_GT(stages, 0);
    const engine::Size visible = engine::director().getVisibleSize();
    for (int stage = 0; stage < stages; ++stage) {
        playStage(stage);
        ASSERT_TRUE(game->hintHand) << "stage " << stage + 1;
        if (stage == 0) {
            draw();
            keep("tutorial");
        }
        // The heads-up display's planks above and below the board, and the props on it.
        std::vector<engine::Rect> display;
        for (const char* name : {"Image_top", "Image_bottom", "_refresh", "_bomb", "_mirror"}) {
            if (const engine::ui::Widget* part = widget(name)) {
                display.push_back(screenBox(*part));
            }
        }
        ASSERT_EQ(display.size(), 5u);
        for (int cell = 0; cell < game->cellCount(); ++cell) {
            if (tile(cell) == nullptr) {
                continue;
            }
            game->hintStep = 1;
            game->hintFirst = cell;
            game->pointHintHandAt(cell);
            // One whole swing, the hand pulsing as a tap beside the tutorial makes it.
            for (int frame = 0; frame < 60; frame += 2) {
                game->pulseHintHand();
                runFrames(2);
                ASSERT_NE(lineText(), nullptr) << "stage " << stage + 1 << " cell " << cell;
                const engine::Rect words = screenBox(*lineText());
                EXPECT_FALSE(screenBox(*game->hintHand).intersects(words))
                    << "stage " << stage + 1 << " cell " << cell << " frame " << frame;
                if (frame > 0) {
                    continue;
                }
                const engine::Rect whole = screenBox(*line());
                EXPECT_GE(whole.minX(), 0.0f);
                EXPECT_GE(whole.minY(), 0.0f);
                EXPECT_LE(whole.maxX(), visible.width);
                EXPECT_LE(whole.maxY(), visible.height);
                for (int other = 0; other < game->cellCount(); ++other) {
                    if (const engine::Sprite* sprite = tile(other)) {
                        EXPECT_FALSE(whole.intersects(screenBox(*sprite)))
                            << "stage " << stage + 1 << " cell " << cell << " hides " << other;
                    }
                }
                for (const engine::Rect& part : display) {
                    EXPECT_FALSE(whole.intersects(part))
                        << "stage " << stage + 1 << " cell " << cell;
                }
            }
            if (HasFailure()) {
                return;  // one case tells it
            }
        }
    }
}

}  // namespace
