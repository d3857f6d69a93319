// The game's own frames are drawn only where they changed; whatever the monkey does, every
// frame must still be exactly the frame drawn whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Director.h"
#include "engine/draw/Renderer.h"
#include "tests/tools/monkey/MonkeyTestSupport.h"
#include "tools/monkey/MonkeyScript.h"

namespace monkeytest {
namespace {

// The first pixel where two frames differ, or an empty string.
std::string difference(const engine::Image& shown, const engine::Image& whole) {
    if (shown.width != whole.width || shown.height != whole.height) {
        return "sizes differ";
    }
    // Most frames are equal: one comparison of the buffers, the pixel only when they differ.
    if (shown.argb == whole.argb) {
        return {};
    }
    for (int y = 0; y < whole.height; ++y) {
        for (int x = 0; x < whole.width; ++x) {
            if (shown.at(x, y) != whole.at(x, y)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return {};
}

using ChangedFramesTest = GameRunTest;

TEST_F(ChangedFramesTest, EveryFrameOfAPlayedGameIsTheFrameDrawnWhole) {
    monkey::MonkeyMix mix;
    // Screens, panels, taps, pairs and swipes; no half-minute waits on one screen.
    mix.weights[static_cast<std::size_t>(monkey::ActionKind::LongWait)] = 0;
    monkey::MonkeyScript monkey(20270101, 400, mix);
    std::unique_ptr<engine::Renderer> whole;
    engine::FrameStats stats;
    long passes = 0;
    std::uint64_t framesRun = 0;
    desktop::SessionHooks hooks;
    hooks.script = &monkey;
    hooks.afterPass = [&](long pass) {
        ++passes;
        auto* shown = dynamic_cast<engine::Renderer*>(engine::director().getFrameTarget());
        if (shown == nullptr) {
            ADD_FAILURE() << "no renderer at pass " << pass;
            return false;
        }
        // A stopped frame loop (the app in the background) runs no frame to compare.
        const std::uint64_t frames = engine::director().getTotalFrames();
        if (std::exchange(framesRun, frames) == frames) {
            return true;
        }
        if (!whole) {
            whole =
                engine::Renderer::createOffscreen(shown->getPixelsWide(), shown->getPixelsHigh());
        }
        engine::director().drawScene(whole->beginFrame());
        whole->endFrame();
        stats = shown->getFrameStats();
        const std::string differs = difference(shown->readPixels(), whole->readPixels());
        EXPECT_EQ(differs, "") << "at pass " << pass;
        return differs.empty();
    };
    ASSERT_EQ(desktop::runGame(options, hooks), 0);
    EXPECT_TRUE(monkey.endsAfter(passes)) << "the game ended before the monkey did";
    // Some frames changed nothing, some only a part: both ways were taken.
    EXPECT_LT(stats.drawn, stats.frames);
    EXPECT_GT(stats.partial, 0u);
}

}  // namespace
}  // namespace monkeytest
