// The panels drawn over a shipped stage in play, on a phone-shaped screen and a tall one,
// in both languages. Set ORCHARD_PANEL_SHOTS to a folder to keep the frames for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/draw/Renderer.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "tests/screens/panels/PanelTestSupport.h"
#include "tests/screens/shots/ShotCases.h"

namespace {

using paneltest::PanelTest;

// How much of the veil colour each panel lays over the board.
constexpr std::uint8_t kPauseVeil = 180;
constexpr std::uint8_t kResultVeil = 150;

using shottest::ShotCase;

class PanelShots : public PanelTest, public ::testing::WithParamInterface<ShotCase> {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        const ShotCase& c = GetParam();
        // Launch's policy: the design width fills a tall screen.
        engine::director().screen().setFrameSize(
            {static_cast<float>(c.width), static_cast<float>(c.height)});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedWidth);
        shotRenderer_ = engine::Renderer::createOffscreen(c.width, c.height);
        ASSERT_NE(shotRenderer_, nullptr);
        const bool chinese = c.chinese();
        host.answer("isZh", "()I", std::int32_t{chinese ? 1 : 0});
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", c.language});
    }

    void TearDown() override {
        PanelTest::TearDown();
        shotRenderer_.reset();
    }

    // A shipped level's first stage in play, a few seconds in.
    void playShippedStage() {
        GameManage::loadLevelData();
        ASSERT_GT(GameManage::levelJson.size(), 12u);
        GameManage::gameLevel = 12;
        srand(5);
        addGame();
        runBanner();
        ASSERT_TRUE(game->isPlaying);
        runSeconds(3.0);
    }

    // The level ends with `score`, shown in the HUD too as play would have left it.
    GameOverLayer* endWith(bool win, int stars, int score) {
        game->scoreLabel->setString(std::to_string(score));
        return endLevel(win, stars, score);
    }

    // Only the frames looked at are drawn: a tall frame costs a lot on the software renderer.
    engine::Image draw() {
        engine::director().setFrameTarget(shotRenderer_.get());
        runFrames(1);
        engine::director().setFrameTarget(nullptr);
        return shotRenderer_->readPixels();
    }

    // The pixel showing a design point of the visible area.
    engine::Color4B at(const engine::Image& image, engine::Vec2 point) const {
        return shottest::pixelAt(GetParam(), image, point);
    }

    // Beside the panel body the board shows through the veil: each channel is the board's
    // mixed with the veil colour by the veil's alpha.
    void expectVeiled(const engine::Image& before, const engine::Image& after,
                      std::uint8_t alpha) const {
        const float height = engine::director().getVisibleSize().height;
        for (engine::Vec2 point :
             {engine::Vec2{6.0f, height * 0.5f}, engine::Vec2{714.0f, height * 0.3f},
              engine::Vec2{30.0f, height * 0.8f}}) {
            const engine::Color4B board = at(before, point);
            const float a = alpha / 255.0f;
            const auto mix = [a](int under, int veil) {
                return static_cast<std::uint8_t>(under * (1.0f - a) + veil * a + 0.5f);
            };
            EXPECT_TRUE(scenetest::coloursNear(
                at(after, point), {mix(board.r, 32), mix(board.g, 42), mix(board.b, 54), 255}, 3))
                << "at " << point.x << ", " << point.y;
        }
    }

    void keep(const std::string& what) const {
        const char* shots = std::getenv("ORCHARD_PANEL_SHOTS");
        if (shots == nullptr) {
            return;
        }
        const ShotCase& c = GetParam();
        const std::string language = c.chinese() ? "cn" : "en";
        const std::string file = std::string(shots) + "/" + what + "-" + std::to_string(c.width) +
                                 "x" + std::to_string(c.height) + "-" + language + ".png";
        EXPECT_TRUE(shotRenderer_->saveLastFrame(file)) << file;
    }

    // The panel's body is drawn whole, not veiled: its middle differs from the board seen
    // through the veil there.
    void expectBodyDrawn(const engine::Image& before, const engine::Image& after,
                         const engine::Node* body, std::uint8_t alpha) const {
        ASSERT_NE(body, nullptr);
        const engine::Vec2 middle = middleOf(body);
        const engine::Color4B board = at(before, middle);
        const float a = alpha / 255.0f;
        const engine::Color4B veiled{static_cast<std::uint8_t>(board.r * (1 - a) + 32 * a),
                                     static_cast<std::uint8_t>(board.g * (1 - a) + 42 * a),
                                     static_cast<std::uint8_t>(board.b * (1 - a) + 54 * a), 255};
        EXPECT_FALSE(scenetest::coloursNear(at(after, middle), veiled, 6));
    }

private:
    std::unique_ptr<engine::Renderer> shotRenderer_;
};

INSTANTIATE_TEST_SUITE_P(Screens, PanelShots, shottest::everyShape(), shottest::shotName);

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
