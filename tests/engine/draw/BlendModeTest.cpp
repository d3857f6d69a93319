/*
 * Checks that additive blending sums colours with what lies below while normal blending covers it.
 * Two small subclasses switch the canvas to additive around their base class's draw, and the tests
 * place them over an opaque background and read single pixels back. Every test runs with the draw
 * cache on and off, and unscaled, scaled and turned, so all these ways of drawing must agree on
 * the same sums.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/draw/Sprite.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color4B;

// A sprite that draws itself added onto what lies below, as glowing particles do.
class AddedSprite : public engine::Sprite {
public:
    void draw(engine::Canvas& canvas, const engine::DrawState& state) override {
        canvas.setBlendMode(engine::BlendMode::Additive);
        Sprite::draw(canvas, state);
        // The mode stays on the canvas until it is changed, so it is put back for whatever is
        // drawn next. Otherwise a normal sprite drawn afterwards would be added too: in the first
        // test it would show (200, 150, 100) where (100, 50, 0) is expected.
        canvas.setBlendMode(engine::BlendMode::Normal);
    }
};

// A square of colour added the same way (particles without a picture).
class AddedSquare : public engine::LayerColor {
public:
    void draw(engine::Canvas& canvas, const engine::DrawState& state) override {
        canvas.setBlendMode(engine::BlendMode::Additive);
        LayerColor::draw(canvas, state);
        canvas.setBlendMode(engine::BlendMode::Normal);
    }
};

// One way of drawing. The label becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct BlendCase {
    const char* label;
    bool cache;      // the prepared-copy path or SDL's own
    float scale;     // 1 keeps pixels as they are; other scales need a prepared copy
    float rotation;  // a turned picture takes the general path
};

class BlendModeTest : public drawtest::DrawTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendModeTest, AdditiveAddsAndNormalCovers) {
    const BlendCase& c = GetParam();
    // The renderer is made anew for each test, so this setting does not carry over to the next.
    renderer_->setDrawCacheEnabled(c.cache);
    // An opaque layer at the default depth gives the sums a known base; the sprites go above it at
    // depth 1.
    scene()->addChild(engine::LayerColor::create({100, 100, 100, 255}));
    const std::string picture =
        writePicture("light.png", drawtest::solid(40, 40, {100, 50, 0, 255}).get());

    // Sprite::create would make a plain Sprite, whose draw does not switch the blend mode.
    auto* added = engine::createDefault<AddedSprite>();
    added->setTexture(picture);
    added->setPosition(200, 600);
    added->setScale(c.scale);
    added->setRotation(c.rotation);
    scene()->addChild(added, 1);
    auto* laid = engine::Sprite::create(picture);
    laid->setPosition(500, 600);
    laid->setScale(c.scale);
    laid->setRotation(c.rotation);
    scene()->addChild(laid, 1);

    const engine::Image image = frame();
    // Each channel is a sum: 100 + 100, 100 + 50 and 100 + 0. The normal sprite on the next line
    // shows its own colour alone.
    EXPECT_COLOUR_NEAR(at(image, 200, 600), (Color4B{200, 150, 100, 255}), 2);
    EXPECT_COLOUR_NEAR(at(image, 500, 600), (Color4B{100, 50, 0, 255}), 2);
    // The largest case, 40 × 1.5 = 60 units, reaches only 30 units from the centre, so a point 100
    // units away must be untouched background.
    EXPECT_COLOUR_NEAR(at(image, 200, 700), (Color4B{100, 100, 100, 255}), 0) << "outside";
}

TEST_P(BlendModeTest, AdditiveSaturatesAndHalfAlphaAddsHalf) {
    const BlendCase& c = GetParam();
    renderer_->setDrawCacheEnabled(c.cache);
    scene()->addChild(engine::LayerColor::create({200, 100, 0, 255}));
    const std::string picture =
        writePicture("spark.png", drawtest::solid(40, 40, {100, 100, 100, 255}).get());
    auto* added = engine::createDefault<AddedSprite>();
    added->setTexture(picture);
    added->setPosition(300, 300);
    added->setScale(c.scale);
    added->setRotation(c.rotation);
    added->setOpacity(128);
    scene()->addChild(added, 1);

    const engine::Image image = frame();
    // Opacity 128 of 255 lets about half of each 100 through, so some 50 is added to 200, 100 and
    // 0.
    EXPECT_COLOUR_NEAR(at(image, 300, 300), (Color4B{250, 150, 50, 255}), 3);
}

TEST_P(BlendModeTest, AddedSquaresOfColourAddToo) {
    const BlendCase& c = GetParam();
    renderer_->setDrawCacheEnabled(c.cache);
    scene()->addChild(engine::LayerColor::create({200, 100, 0, 255}));
    auto* square = engine::createInitialised<AddedSquare>([](AddedSquare& layer) {
        return layer.initWithColor({40, 80, 120, 255}, 40, 40);
    });
    ASSERT_NE(square, nullptr);
    // With the anchor point in use and set to the middle, the position is the square's centre. The
    // probed point then stays well inside however the square is scaled or turned.
    square->setIgnoreAnchorPointForPosition(false);
    square->setAnchorPoint({0.5f, 0.5f});
    square->setPosition(300, 300);
    square->setScale(c.scale);
    square->setRotation(c.rotation);
    scene()->addChild(square, 1);
    auto* half = engine::createInitialised<AddedSquare>([](AddedSquare& layer) {
        // Here the half strength comes from the colour's own alpha, not from the node's opacity.
        return layer.initWithColor({100, 100, 100, 128}, 40, 40);
    });
    ASSERT_NE(half, nullptr);
    half->setIgnoreAnchorPointForPosition(false);
    half->setAnchorPoint({0.5f, 0.5f});
    half->setPosition(500, 300);
    half->setScale(c.scale);
    half->setRotation(c.rotation);
    scene()->addChild(half, 1);

    const engine::Image image = frame();
    // 200 + 40, 100 + 80 and 0 + 120. The half-transparent square adds about 100 × 128 / 255 = 50
    // to each channel.
    EXPECT_COLOUR_NEAR(at(image, 300, 300), (Color4B{240, 180, 120, 255}), 2);
    EXPECT_COLOUR_NEAR(at(image, 500, 300), (Color4B{250, 150, 50, 255}), 3);
    EXPECT_COLOUR_NEAR(at(image, 300, 400), (Color4B{200, 100, 0, 255}), 0) << "outside";
}

// The same three shapes appear with the cache on and off, so a difference between the two halves
// points at the drawing path and not at the shape.
INSTANTIATE_TEST_SUITE_P(Paths, BlendModeTest,
                         ::testing::Values(BlendCase{"prepared_unscaled", true, 1.0f, 0.0f},
                                           BlendCase{"prepared_scaled", true, 1.5f, 0.0f},
                                           BlendCase{"prepared_turned", true, 1.0f, 30.0f},
                                           BlendCase{"sdl_unscaled", false, 1.0f, 0.0f},
                                           BlendCase{"sdl_scaled", false, 1.5f, 0.0f},
                                           BlendCase{"sdl_turned", false, 1.0f, 30.0f}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
