#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ORCHARD_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORCHARD_LEAK_CHECKS 1
#endif
#endif
#if defined(ORCHARD_LEAK_CHECKS)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/Sprite.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color4B;

// SDL's offscreen video driver brings up the system's EGL, which leaks and is unloaded
// before exit, so its allocations can be neither freed nor named in a suppression. Leak
// checking pauses while a window exists; the renderer's own code is leak-checked by the
// offscreen tests, which run the same drawing code.
class LeakChecksPaused {
public:
    LeakChecksPaused() {
#if defined(ORCHARD_LEAK_CHECKS)
        __lsan_disable();
#endif
    }
    ~LeakChecksPaused() {
#if defined(ORCHARD_LEAK_CHECKS)
        __lsan_enable();
#endif
    }
    LeakChecksPaused(const LeakChecksPaused&) = delete;
    LeakChecksPaused& operator=(const LeakChecksPaused&) = delete;
};

// The window renderer on SDL's offscreen video driver: a real window and SDL renderer,
// no display. Whichever backend SDL picks, the frame must look the same.
class WindowRendererTest : public drawtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        paused_ = std::make_unique<LeakChecksPaused>();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            GTEST_SKIP() << "no video driver: " << SDL_GetError();
        }
        videoStarted_ = true;
        window_ = SDL_CreateWindow("draw test", 0, 0, 360, 640, SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) {
            GTEST_SKIP() << "no window: " << SDL_GetError();
        }
        engine::director().screen().setFrameSize({360, 640});
    }

    void TearDown() override {
        engine::director().setFrameTarget(nullptr);
        windowRenderer_.reset();
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        if (videoStarted_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        paused_.reset();
        DrawTest::TearDown();
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::Renderer> windowRenderer_;
    bool videoStarted_ = false;
    std::unique_ptr<LeakChecksPaused> paused_;
};

TEST_F(WindowRendererTest, KeptWindowFrameShowsTheSceneAtTheWindowsScale) {
    for (const bool accelerated : {true, false}) {
        windowRenderer_ = engine::Renderer::createForWindow(window_, accelerated);
        ASSERT_NE(windowRenderer_, nullptr);
        EXPECT_FALSE(windowRenderer_->isOffscreen());
        EXPECT_EQ(windowRenderer_->getPixelsWide(), 360);
        windowRenderer_->setKeepLastFrame(true);
        engine::director().setFrameTarget(windowRenderer_.get());
        scene()->removeAllChildren();
        // At half scale: 720 × 1280 units in a 360 × 640 window.
        auto* tinted = engine::Sprite::createWithTexture(
            engine::Texture::createWithSurface(drawtest::solid(80, 80, {255, 255, 255, 255})));
        tinted->setPosition(200, 400);
        tinted->setColor({200, 100, 50});
        tinted->setScale(0.8f);
        scene()->addChild(tinted);
        auto* turned = engine::Sprite::createWithTexture(
            engine::Texture::createWithSurface(drawtest::quadrants(80, 80)));
        turned->setPosition(500, 800);
        turned->setRotation(90);
        scene()->addChild(turned);
        runFrames(1);
        const engine::Image image = windowRenderer_->readPixels();
        ASSERT_EQ(image.width, 360) << windowRenderer_->getBackendName();
        EXPECT_COLOUR_NEAR(image.at(100, 640 - 200), Color4B(200, 100, 50, 255), 2)
            << windowRenderer_->getBackendName();
        // Turned a quarter clockwise: the red top-left quadrant is now top-right.
        EXPECT_COLOUR_NEAR(image.at(260, 640 - 410), Color4B(255, 0, 0, 255), 2)
            << windowRenderer_->getBackendName();
        EXPECT_COLOUR_NEAR(image.at(240, 640 - 410), Color4B(0, 0, 255, 255), 2)
            << windowRenderer_->getBackendName();
        EXPECT_COLOUR_NEAR(image.at(10, 10), Color4B(0, 0, 0, 255), 0);
        EXPECT_TRUE(windowRenderer_->saveLastFrame((folder_ / "window.png").string()));
        engine::director().setFrameTarget(nullptr);
        windowRenderer_.reset();
    }
}

TEST_F(WindowRendererTest, WithoutKeepingNoFrameIsReadable) {
    windowRenderer_ = engine::Renderer::createForWindow(window_);
    ASSERT_NE(windowRenderer_, nullptr);
    engine::director().setFrameTarget(windowRenderer_.get());
    runFrames(1);
    EXPECT_TRUE(windowRenderer_->readPixels().empty());
    EXPECT_FALSE(windowRenderer_->saveLastFrame((folder_ / "none.png").string()));
    EXPECT_EQ(logLinesContaining("no frame has been kept"), 1u);
}

}  // namespace
