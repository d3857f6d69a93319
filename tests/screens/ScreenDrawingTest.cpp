/*
 * Draws each listed screen into an offscreen 720 by 1280 frame cleared to magenta, then samples
 * the pixels and fails if the clear colour still shows anywhere on the grid.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine/draw/Renderer.h"
#include "screens/ChooseLayer.h"
#include "screens/MainMenuLayer.h"
#include "tests/screens/ScreensTestSupport.h"

namespace screentest {
namespace {

// Holds the factory, not a scene, because parameters are built before the fixture has set up the
// engine.
struct DrawnScreen {
    const char* name;
    engine::Scene* (*make)();
};

std::ostream& operator<<(std::ostream& out, const DrawnScreen& screen) {
    return out << screen.name;
}

class ScreenDrawingTest : public ScreensTest, public ::testing::WithParamInterface<DrawnScreen> {
protected:
    // The director is given a raw pointer, so it lets go first; the renderer is destroyed last,
    // after the base has dropped the textures.
    void TearDown() override {
        engine::director().setFrameTarget(nullptr);
        ScreensTest::TearDown();
        renderer.reset();
    }
    std::unique_ptr<engine::Renderer> renderer;
};

// The screens stand on fully transparent layers; what they hold must still be drawn.
TEST_P(ScreenDrawingTest, TheScreenCoversTheWholeFrame) {
    engine::settings().setInteger(keys::kFirstChoose, 1);
    GameManage::writeSignInTime();
    GameManage::writeJumpAdsTime();
    // Also selects mode 1 and loads the level catalogue, so it comes before the screen is made.
    setStars("");
    renderer = engine::Renderer::createOffscreen(720, 1280);
    ASSERT_NE(renderer, nullptr);
    const engine::Color4B clear{255, 0, 255, 255};
    renderer->setClearColor(clear);
    engine::director().setFrameTarget(renderer.get());
    engine::Scene* next = GetParam().make();
    ASSERT_NE(next, nullptr);
    engine::director().replaceScene(next);
    runFrames(2);
    const engine::Image image = renderer->readPixels();
    int cleared = 0;
    // Every eighth pixel each way gives 90 x 160 = 14,400 points. Only an exact red, green and
    // blue match counts as uncovered.
    for (int y = 0; y < image.height; y += 8) {
        for (int x = 0; x < image.width; x += 8) {
            const engine::Color4B pixel = image.at(x, y);
            cleared += pixel.r == clear.r && pixel.g == clear.g && pixel.b == clear.b;
        }
    }
    EXPECT_EQ(cleared, 0) << "points of the frame left uncovered";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenDrawingTest,
                         ::testing::Values(DrawnScreen{"MainMenu", &MainMenuLayer::scene},
                                           DrawnScreen{"Chooser", &ChooseLayer::scene}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace screentest
