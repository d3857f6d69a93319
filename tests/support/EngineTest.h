#pragma once

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace testsupport {

// A fresh director on a manual clock with a running scene; frames are stepped by hand,
// exactly 1/60 s each, and everything is torn down after the test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::resetDirector();
        engine::director().setClock(&clock_);
        engine::director().screen().setFrameSize({720, 1280});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
        scene_ = engine::Scene::create();
        engine::director().runWithScene(scene_);
        // The loop's first frame only reads the clock; after it every frame is 1/60 s.
        engine::director().mainLoop();
    }

    void TearDown() override {
        engine::resetDirector();
        engine::drainAutoreleasePool();
    }

    // Runs frames through the real frame loop, the clock moving one frame before each.
    void runFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock_.advance(engine::ManualClock::kFrame);
            engine::director().mainLoop();
        }
    }

    void runSeconds(double seconds) {
        runFrames(static_cast<int>(seconds / engine::ManualClock::kFrame + 0.5));
    }

    engine::Scene* scene() const { return scene_; }
    engine::ManualClock& clock() { return clock_; }

private:
    engine::ManualClock clock_;
    engine::Scene* scene_ = nullptr;
};

}  // namespace testsupport
