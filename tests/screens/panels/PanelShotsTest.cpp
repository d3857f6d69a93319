// The panels drawn over a shipped stage in play, on a phone-shaped screen and a tall one,
// in both languages. Set ORCHARD_PANEL_SHOTS to a folder to keep the frames for looking at.
#include <gtest/gtest.h>

#include <string>

#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "tests/screens/panels/PanelTestSupport.h"
#include "tests/support/ShotTest.h"

namespace {

using paneltest::PanelTest;

// How much of the veil colour each panel lays over the board.
constexpr std::uint8_t kPauseVeil = 180;
constexpr std::uint8_t kResultVeil = 150;

class PanelShots : public testsupport::ShotTest<PanelTest> {
protected:
    PanelShots() : ShotTest("ORCHARD_PANEL_SHOTS") {}

    // A shipped level's first stage in play, a few seconds in.
    void playShippedStage() {
        playShippedLevel(12, 5);
        runSeconds(3.0);
    }

    // The level ends with `score`, shown in the HUD too as play would have left it.
    GameOverLayer* endWith(bool win, int stars, int score) {
        game->scoreLabel->setString(std::to_string(score));
        return endLevel(win, stars, score);
    }

    // Beside the panel body the board shows through the veil.
    void expectVeiled(const engine::Image& before, const engine::Image& after,
                      std::uint8_t alpha) const {
        const float height = engine::director().getVisibleSize().height;
        expectVeiledAt(before, after, alpha,
                       {engine::Vec2{6.0f, height * 0.5f}, engine::Vec2{714.0f, height * 0.3f},
                        engine::Vec2{30.0f, height * 0.8f}});
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, PanelShots, testsupport::everyShape(), testsupport::shotName);

TEST_P(PanelShots, PauseOverAStageInPlay) {
    playShippedStage();
    const engine::Image before = draw();
    keep("stage");
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    const engine::Image after = draw();
    keep("pause");
    expectVeiled(before, after, kPauseVeil);
    expectBodyDrawn(before, after, part(pause, "_bg"), kPauseVeil);
}

TEST_P(PanelShots, WinWithThreeStars) {
    playShippedStage();
    const engine::Image before = draw();
    GameOverLayer* result = endWith(true, 3, 2350);
    ASSERT_NE(result, nullptr);
    runSeconds(3.0);
    const engine::Image after = draw();
    keep("win3");
    expectVeiled(before, after, kResultVeil);
    for (int i = 0; i < 3; ++i) {
        expectBodyDrawn(before, after, part(result, "star1_" + std::to_string(i)), kResultVeil);
    }
}

TEST_P(PanelShots, Loss) {
    playShippedStage();
    const engine::Image before = draw();
    GameOverLayer* result = endWith(false, 0, 1400);
    ASSERT_NE(result, nullptr);
    runSeconds(2.0);
    const engine::Image after = draw();
    keep("loss");
    expectVeiled(before, after, kResultVeil);
    expectBodyDrawn(before, after, part(result, "_bg"), kResultVeil);
}

}  // namespace
