/*
 * Checks that redrawing only the changed parts of a frame leaves the same pixels as drawing the
 * frame whole. The tests alter nodes of the running scene and then call frameDifference, which
 * both runs one engine frame and compares the two renderers, so the check is also the step that
 * moves the scene on. Counters read from the partial renderer between such calls show how much it
 * really drew.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/Sprite.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Sprite;
using engine::Texture;
using engine::Vec2;

// A square of light added to what lies below it (sparks and glows draw so).
class Glow : public engine::Node {
public:
    // Additive light exposes a partial redraw that paints over old pixels without first restoring
    // what lay below: red 90 over black stays 90 when drawn once but becomes 180 when drawn twice.
    void draw(engine::Canvas& canvas, const engine::DrawState& state) override {
        canvas.setBlendMode(engine::BlendMode::Additive);
        canvas.fillRect(state.world, getContentSize(), {120, 90, 30, 255});
        // Nodes drawn later on the same canvas would add their colours too if the mode were left
        // additive.
        canvas.setBlendMode(engine::BlendMode::Normal);
    }
};

// The director draws into a renderer that draws only what changed; a second renderer
// draws every frame whole from the same tree, and the two must agree pixel for pixel.
// Run through the prepared copies and through SDL's own copies.
class ChangedArea : public drawtest::DrawTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        renderer_->setDrawCacheEnabled(GetParam());
        renderer_->setDrawOnlyChanges(true);
        // The reference picture: the same size as renderer_ and the same copy setting, but never
        // told to draw only changes.
        whole_ = engine::Renderer::createOffscreen(720, 1280);
        ASSERT_NE(whole_, nullptr);
        whole_->setDrawCacheEnabled(GetParam());
    }

    void TearDown() override {
        whole_.reset();
        DrawTest::TearDown();
    }

    // The sprite is already in the running scene when it is returned, so a test only has to alter
    // it.
    Sprite* addSprite(engine::SurfacePtr picture, Vec2 position, int z = 0) {
        Sprite* sprite = Sprite::createWithTexture(Texture::createWithSurface(std::move(picture)));
        sprite->setPosition(position);
        scene()->addChild(sprite, z);
        return sprite;
    }

    // One frame through the director, and the same tree drawn whole; the first pixel where
    // they differ, or an empty string.
    std::string frameDifference() {
        // This must come first: the director runs the frame and draws it into renderer_, and the
        // second drawing then shows the tree in that same state. Swapped, whole_ would show the
        // tree as it was before the frame ran.
        runFrames(1);
        engine::director().drawScene(whole_->beginFrame());
        whole_->endFrame();
        const engine::Image partial = renderer_->readPixels();
        const engine::Image whole = whole_->readPixels();
        if (partial.width != whole.width || partial.height != whole.height) {
            return "sizes differ";
        }
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                if (partial.at(x, y) != whole.at(x, y)) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                           drawtest::show(partial.at(x, y)) + " instead of " +
                           drawtest::show(whole.at(x, y));
                }
            }
        }
        return {};
    }

    std::unique_ptr<engine::Renderer> whole_;
};

INSTANTIATE_TEST_SUITE_P(Draw, ChangedArea, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Prepared" : "Direct"; });

TEST_P(ChangedArea, AFrameThatChangesNothingIsNeitherDrawnNorChangesAPixel) {
    auto* ground = engine::LayerColor::create({30, 60, 90, 255});
    scene()->addChild(ground, -1);
    Sprite* sprite = addSprite(drawtest::quadrants(80, 60), {200, 300});
    ASSERT_EQ(frameDifference(), "");
    const engine::FrameStats first = renderer_->getFrameStats();
    EXPECT_EQ(first.drawn, 1u);
    const engine::Image shown = renderer_->readPixels();

    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(frameDifference(), "") << "idle frame " << i;
        EXPECT_FALSE(renderer_->lastFrameDrew());
    }
    const engine::FrameStats idle = renderer_->getFrameStats();
    // The frame counter must still rise, which proves that the idle frames ran and were skipped.
    EXPECT_EQ(idle.frames, first.frames + 30);
    EXPECT_EQ(idle.drawn, first.drawn);
    EXPECT_EQ(idle.pixels, first.pixels);
    EXPECT_EQ(renderer_->readPixels().argb, shown.argb);

    // Setting a property to what it already is changes nothing either.
    sprite->setPosition({200, 300});
    sprite->setColor(Color3B::WHITE);
    ASSERT_EQ(frameDifference(), "");
    EXPECT_FALSE(renderer_->lastFrameDrew());

    // A small move redraws a small part: both places, not the whole frame.
    sprite->setPosition({203, 301});
    ASSERT_EQ(frameDifference(), "");
    EXPECT_TRUE(renderer_->lastFrameDrew());
    const engine::FrameStats moved = renderer_->getFrameStats();
    EXPECT_EQ(moved.partial, idle.partial + 1);
    // The sprite covers 80 × 60 = 4800 pixels. Moved by (3, 1), its old and new places together
    // fit in 83 × 61 = 5063, so more than one sprite's area has to be redrawn. The upper bound,
    // 921600 / 20 = 46080, leaves room for margins but not for a whole frame.
    EXPECT_GT(moved.pixels - idle.pixels, 80u * 60u);
    EXPECT_LT(moved.pixels - idle.pixels, 720u * 1280u / 20u);
}

TEST_P(ChangedArea, PartlyRedrawnFramesHaveEveryPixelOfAWholeFrame) {
    auto* ground = engine::LayerColor::create({30, 60, 90, 255});
    scene()->addChild(ground, -1);
    auto* veil = engine::LayerColor::create({200, 40, 40, 120}, 300, 200);
    veil->setPosition({100, 800});
    scene()->addChild(veil, 5);
    Sprite* moving = addSprite(drawtest::quadrants(90, 70), {150, 200});
    Sprite* turning = addSprite(drawtest::quadrants(64, 64), {500, 900}, 2);
    Sprite* growing = addSprite(drawtest::solid(40, 40, {40, 220, 90, 200}), {360, 640}, 3);
    Sprite* fading = addSprite(drawtest::quadrants(50, 120), {620, 300}, 1);
    auto* glowing = engine::createDefault<Glow>();
    glowing->setContentSize({60, 60});
    glowing->setPosition({300, 400});
    scene()->addChild(glowing, 4);
    Sprite* still = addSprite(drawtest::quadrants(300, 40), {360, 1100});
    ASSERT_EQ(frameDifference(), "");
    // In the 12 frames where i is a multiple of 7 no property is set, so idle frames fall between
    // changed ones and the next partial redraw builds on a picture that was kept.
    for (int i = 1; i <= 90; ++i) {
        const float t = static_cast<float>(i);
        // Whole and fractional steps, with pauses, overlaps and a picture crossing the edge.
        if (i % 7 != 0) {
            moving->setPosition({150.0f + t * 3.3f, 200.0f + std::sin(t * 0.2f) * 40.0f});
            turning->setRotation(t * 7.5f);
            growing->setScale(1.0f + t * 0.03f);
            // The opacity wraps round: i = 23 gives 253 and i = 24 gives 264 % 256 = 8, a jump
            // from nearly opaque to nearly clear.
            fading->setOpacity(static_cast<std::uint8_t>((i * 11) % 256));
            glowing->setPosition({300.0f + t * 2.0f, 400.0f + t});
            veil->setPosition({100.0f + t, 800.0f - t * 4.0f});
            still->setVisible(i % 20 < 10);
        }
        if (i == 45) {
            // Replaces the place set above, as 45 is not a multiple of 7. Frame 46 puts the sprite
            // back at x = 150 + 46 × 3.3 = 301.8, so the part at the edge must be cleared again.
            moving->setPosition({700, 600});  // half off the right edge
        }
        ASSERT_EQ(frameDifference(), "") << "frame " << i;
    }
    // Without this the test would also pass if every frame were drawn whole.
    EXPECT_GT(renderer_->getFrameStats().partial, 0u);
}

TEST_P(ChangedArea, AnInvalidatedFrameIsDrawnWholeEvenWhenNothingChanged) {
    addSprite(drawtest::quadrants(80, 60), {200, 300});
    ASSERT_EQ(frameDifference(), "");
    // The first call draws the new scene and the second is idle, so no change is pending when the
    // counters are taken.
    ASSERT_EQ(frameDifference(), "");
    const engine::FrameStats before = renderer_->getFrameStats();
    renderer_->invalidate();
    ASSERT_EQ(frameDifference(), "");
    const engine::FrameStats after = renderer_->getFrameStats();
    EXPECT_EQ(after.drawn, before.drawn + 1);
    // The counter grows by the frame's area alone: the sprite's 4800 pixels are not added on top
    // of the 921600.
    EXPECT_EQ(after.pixels - before.pixels, 720u * 1280u);
}

}  // namespace
