/*
 * Puts small solid or four-coloured pictures in a scene, renders frames into memory and checks
 * single pixels, so a mistake in tint, order, opacity, transform or caching shows up as a wrong
 * colour. Scene positions and the fixture's at() count y upwards, while Image::at() and the saved
 * PNG count rows from the top. Parameterised cases must give the same colours with the draw cache
 * on and off, apart from a few extreme enlargements checked only with it on. The remaining cases
 * use one renderer and look at screen geometry, cache statistics, saved files and input that must
 * leave the frame black.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

using drawtest::kBlack;
using drawtest::kBlue;
using drawtest::kGreen;
using drawtest::kRed;
using drawtest::kWhite;

// Every case runs twice: through the software renderer's prepared copies and through
// SDL's own scaled, colour-modulated copies (the path an accelerated renderer takes).
class RendererPaths : public drawtest::DrawTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        renderer_->setDrawCacheEnabled(GetParam());
    }

    // Gives each picture a texture of its own, so replacing one sprite's pixels cannot change
    // another. The position is where the picture's centre lands: a 76 wide picture at x 360 covers
    // 322 to 398.
    Sprite* addSprite(engine::SurfacePtr picture, Vec2 position, int z = 0) {
        Sprite* sprite = Sprite::createWithTexture(Texture::createWithSurface(std::move(picture)));
        sprite->setPosition(position);
        scene()->addChild(sprite, z);
        return sprite;
    }
};

// The suffix makes a failure name its path: true reads "Prepared", false "Direct".
INSTANTIATE_TEST_SUITE_P(Draw, RendererPaths, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Prepared" : "Direct"; });

// Each channel is picture * tint / 255. Color3B::GRAY has 166 in each channel, so the picture's
// 100, 200 and 240 become 65, 130 and 156. The tolerance of 2 leaves room for the two paths to
// round differently.
TEST_P(RendererPaths, TintMultipliesThePictureAtTheSpriteCentre) {
    struct Case {
        Color4B picture;
        Color3B tint;
        float scale;
        Color4B expected;
    };
    const Case cases[] = {
        {kWhite, {200, 100, 50}, 1.0f, {200, 100, 50, 255}},
        {{100, 200, 240, 255}, Color3B::GRAY, 1.0f, {65, 130, 156, 255}},
        {{100, 200, 240, 255}, Color3B::GRAY, 0.8f, {65, 130, 156, 255}},
        {kWhite, Color3B::WHITE, 0.8f, kWhite},
    };
    for (const Case& c : cases) {
        // The previous case's sprite has to go first. An unscaled one reaches x 398 and would
        // cover the background probe of a 0.8 case, which sits at 360 + 30.4 + 2 = 392.4.
        scene()->removeAllChildren();
        Sprite* sprite = addSprite(drawtest::solid(76, 98, c.picture), {360, 640});
        sprite->setColor(c.tint);
        sprite->setScale(c.scale);
        const engine::Image image = frame();
        EXPECT_COLOUR_NEAR(at(image, 360, 640), c.expected, 2) << "scale " << c.scale;
        // Just outside the scaled box the background shows.
        EXPECT_COLOUR_NEAR(at(image, 360 + 38 * c.scale + 2, 640), kBlack, 0);
        EXPECT_COLOUR_NEAR(at(image, 360 + 38 * c.scale - 2, 640), c.expected, 2);
    }
}

TEST_P(RendererPaths, HigherZOrderIsDrawnOverAndEqualZOrderKeepsInsertionOrder) {
    // Each pair overlaps on x 340..360.
    addSprite(drawtest::solid(80, 60, kRed), {320, 640}, 2);
    // Blue is added after red but has the lower z, so drawing in insertion order alone would put
    // blue in the overlap and fail the first probe. The lower pair shares z 0, which leaves
    // insertion order as the only thing that can put white over green.
    addSprite(drawtest::solid(80, 60, kBlue), {380, 640}, 1);
    addSprite(drawtest::solid(80, 60, kGreen), {320, 400}, 0);
    addSprite(drawtest::solid(80, 60, kWhite), {380, 400}, 0);
    const engine::Image image = frame();
    EXPECT_COLOUR_NEAR(at(image, 350, 640), kRed, 0);
    EXPECT_COLOUR_NEAR(at(image, 400, 640), kBlue, 0);
    EXPECT_COLOUR_NEAR(at(image, 350, 400), kWhite, 0);
    EXPECT_COLOUR_NEAR(at(image, 300, 400), kGreen, 0);
}

TEST_P(RendererPaths, OpacityBlendsWithWhatIsBelowAndCascadesToChildren) {
    auto* background = engine::LayerColor::create({255, 0, 0, 255}, 720, 300);
    scene()->addChild(background, -1);
    Sprite* overRed = addSprite(drawtest::solid(40, 40, kWhite), {100, 150});
    // White at 128/255 over red gives 255 * 128/255 = 128 in green and blue, while red stays full
    // because both layers have it at 255. Over the black background the same sprite comes out as
    // an even 128 gray.
    overRed->setOpacity(128);
    Sprite* overBlack = addSprite(drawtest::solid(40, 40, kWhite), {300, 600});
    overBlack->setOpacity(128);
    overBlack->setScale(0.8f);
    // A half-transparent parent makes its opaque child half-transparent too.
    Sprite* parent = addSprite(drawtest::solid(10, 10, kBlack), {500, 600});
    parent->setOpacity(128);
    auto* child =
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::solid(40, 40, kWhite)));
    // Child positions count from the parent's lower left corner. The 10 x 10 parent centred at
    // (500, 600) has that corner at (495, 595), so the child's centre is at (595, 600), clear of
    // the parent's own picture. The probe at (600, 600) therefore sees the child alone.
    child->setPosition(100, 5);
    parent->addChild(child);
    auto* veil = engine::LayerColor::create({0, 0, 255, 128}, 100, 100);
    // A LayerColor is placed by its lower left corner, unlike a sprite. This one covers x 50 to
    // 150 and y 900 to 1000, so x 10 is still background.
    veil->setPosition(50, 900);
    scene()->addChild(veil);

    const engine::Image image = frame();
    EXPECT_COLOUR_NEAR(at(image, 100, 150), Color4B(255, 128, 128, 255), 2);
    EXPECT_COLOUR_NEAR(at(image, 300, 600), Color4B(128, 128, 128, 255), 2);
    EXPECT_COLOUR_NEAR(at(image, 600, 600), Color4B(128, 128, 128, 255), 2);
    EXPECT_COLOUR_NEAR(at(image, 100, 950), Color4B(0, 0, 128, 255), 2);
    EXPECT_COLOUR_NEAR(at(image, 10, 950), kBlack, 0);
}

TEST_P(RendererPaths, RectanglesAndPicturesKeepTheirOrderWhenInterleaved) {
    // Picture, half-transparent rectangle over it, picture over both, rectangle again:
    // the renderer draws some of these itself and queues others with SDL.
    addSprite(drawtest::solid(100, 100, kRed), {200, 200}, 0);
    auto* veil = engine::LayerColor::create({0, 0, 255, 128}, 100, 100);
    veil->setPosition(170, 170);
    scene()->addChild(veil, 1);
    Sprite* top = addSprite(drawtest::solid(40, 40, kGreen), {240, 240}, 2);
    // At 0.9 the 40 pixel picture is 36 wide and covers 222 to 258 on both axes, which makes it a
    // scaled copy lying between two rectangles.
    top->setScale(0.9f);
    auto* last = engine::LayerColor::create({255, 255, 255, 255}, 10, 10);
    last->setPosition(235, 235);
    scene()->addChild(last, 3);
    const engine::Image image = frame();
    // From the outside in, the probes meet red alone, red under the veil (255 * 127/255 = 127 red
    // plus 128 blue), green over both, and the white rectangle at 235 to 245 on top. A rectangle
    // drawn too early or too late changes at least one of them.
    EXPECT_COLOUR_NEAR(at(image, 160, 160), kRed, 0);
    EXPECT_COLOUR_NEAR(at(image, 180, 180), Color4B(127, 0, 128, 255), 2);
    EXPECT_COLOUR_NEAR(at(image, 250, 250), kGreen, 0);
    EXPECT_COLOUR_NEAR(at(image, 240, 240), kWhite, 0);
}

TEST_P(RendererPaths, ChangedTexturePixelsAreDrawnOnTheNextFrame) {
    Sprite* plain = addSprite(drawtest::solid(40, 40, kRed), {100, 100});
    Sprite* scaled = addSprite(drawtest::solid(40, 40, kRed), {300, 100});
    scaled->setScale(0.8f);
    // Yellow leaves pure red and pure green unchanged, so this sprite is tinted and scaled and its
    // expected colours are still exact.
    scaled->setColor({255, 255, 0});
    engine::Image image = frame();
    EXPECT_COLOUR_NEAR(at(image, 100, 100), kRed, 0);
    EXPECT_COLOUR_NEAR(at(image, 300, 100), kRed, 0);
    // The first frame has already drawn both pictures, so a copy prepared from the old pixels may
    // exist. Replacing the surface must make such a copy unusable, or the next frame would still
    // show red.
    plain->getTexture()->replaceSurface(drawtest::solid(40, 40, kGreen));
    scaled->getTexture()->replaceSurface(drawtest::solid(40, 40, kGreen));
    image = frame();
    EXPECT_COLOUR_NEAR(at(image, 100, 100), kGreen, 0);
    EXPECT_COLOUR_NEAR(at(image, 300, 100), kGreen, 0);
}

// A child's quadrants must land where its node-to-world transform puts them, whatever
// combination of position, scale, rotation and mirroring its parent and it carry.
struct TransformCase {
    // Becomes the first part of the generated test name, so it must be unique in the table and
    // hold only letters, digits or underscores.
    const char* name;
    float parentScaleX, parentScaleY, parentRotation;
    float childScaleX, childScaleY, childRotation;
    bool flipX;
};

class ChildTransform : public drawtest::DrawTest,
                       public ::testing::WithParamInterface<std::tuple<TransformCase, bool>> {};

TEST_P(ChildTransform, ChildQuadrantsLandWhereItsWorldTransformPutsThem) {
    const auto& [c, cache] = GetParam();
    renderer_->setDrawCacheEnabled(cache);
    auto* parent = engine::Node::create();
    // The parent is a plain node with no size, so its origin is exactly (360, 640). In the "plain"
    // case the child's centre is then at (400, 610), and its local point (15, 45) lands at (385,
    // 625).
    parent->setPosition(360, 640);
    parent->setScale(c.parentScaleX, c.parentScaleY);
    parent->setRotation(c.parentRotation);
    scene()->addChild(parent);
    auto* child =
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::quadrants(60, 60)));
    child->setPosition(40, -30);
    child->setScale(c.childScaleX, c.childScaleY);
    child->setRotation(c.childRotation);
    child->setFlippedX(c.flipX);
    parent->addChild(child);
    const engine::Image image = frame();

    // Quadrant centres in the child's space (y up: the picture's top rows are at y 30..60).
    struct Probe {
        Vec2 local;
        Color4B colour;
    };
    // Flipping mirrors the picture inside its box and leaves the node's transform alone, so the
    // probe points stay put and the expected colours change sides. A negative scale is part of the
    // transform: there the colours stay and the point moves, local (15, 45) landing at (415, 625)
    // instead of (385, 625).
    const Color4B left = c.flipX ? kGreen : kRed;
    const Color4B right = c.flipX ? kRed : kGreen;
    const Color4B lowLeft = c.flipX ? kWhite : kBlue;
    const Color4B lowRight = c.flipX ? kBlue : kWhite;
    const Probe probes[] = {
        {{15, 45}, left}, {{45, 45}, right}, {{15, 15}, lowLeft}, {{45, 15}, lowRight}};
    for (const Probe& probe : probes) {
        // Each probe is the middle of a 30 x 30 quadrant, 15 units from its edges before scaling.
        // That margin keeps edge rounding out of the result and allows a tolerance of 0.
        const Vec2 world = child->convertToWorldSpace(probe.local);
        EXPECT_COLOUR_NEAR(at(image, world.x, world.y), probe.colour, 0)
            << c.name << " probe (" << probe.local.x << ", " << probe.local.y << ") at (" << world.x
            << ", " << world.y << ")";
    }
}

const TransformCase kTransformCases[] = {
    {"plain", 1, 1, 0, 1, 1, 0, false},
    {"parentScaled", 2, 2, 0, 1, 1, 0, false},
    {"bothScaledAndShrunk", 1.5f, 1.5f, 0, 0.8f, 0.8f, 0, false},
    {"parentRotated90", 1, 1, 90, 1, 1, 0, false},
    {"parentRotated30Scaled", 2, 2, 30, 1, 1, 0, false},
    {"childRotated45", 1, 1, 0, 1.2f, 1.2f, 45, false},
    {"nonUniformParentRotatedChild", 2, 1, 0, 1, 1, 90, false},
    {"nonUniformParentAndRotation", 1.5f, 0.75f, 20, 1, 1, -35, false},
    {"mirrored", 1, 1, 0, 1, 1, 0, true},
    {"mirroredScaledRotated", 1.3f, 1.3f, 60, 1, 1, 0, true},
    {"negativeScale", 1, 1, 0, -1, 1, 0, false},
};

// Eleven transforms times two cache settings give 22 tests, named like "plainDirect".
INSTANTIATE_TEST_SUITE_P(Draw, ChildTransform,
                         ::testing::Combine(::testing::ValuesIn(kTransformCases),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Prepared" : "Direct");
                         });

class RendererTest : public drawtest::DrawTest {};

TEST_F(RendererTest, SceneUnitsFollowTheScreenGeometry) {
    struct Case {
        engine::Size frame;
        engine::ResolutionPolicy policy;
    };
    const Case cases[] = {{{1080, 1920}, engine::ResolutionPolicy::FixedHeight},
                          {{1080, 2340}, engine::ResolutionPolicy::FixedWidth},
                          {{360, 640}, engine::ResolutionPolicy::FixedHeight}};
    for (const Case& c : cases) {
        engine::director().screen().setFrameSize(c.frame);
        // Both policies give a scale of 1.5 on the 1080 wide frames, and the 360 x 640 frame gives
        // 0.5. The taller 2340 frame keeps the width of 720 units and gains height, 1560 units in
        // all.
        engine::director().screen().setDesignResolution({720, 1280}, c.policy);
        auto offscreen = engine::Renderer::createOffscreen(static_cast<int>(c.frame.width),
                                                           static_cast<int>(c.frame.height));
        engine::director().setFrameTarget(offscreen.get());
        scene()->removeAllChildren();
        const engine::Size win = engine::director().getWinSize();
        auto* sprite =
            Sprite::createWithTexture(Texture::createWithSurface(drawtest::solid(76, 98, kRed)));
        sprite->setPosition(win.width / 2, 300);
        scene()->addChild(sprite);
        runFrames(1);
        const engine::Image image = offscreen->readPixels();
        const float scale = engine::director().screen().getScale();
        const int cx = static_cast<int>(c.frame.width / 2);
        // Image rows run downwards, so the scene height is subtracted from the frame height: 300
        // units at scale 1.5 is row 1920 - 450 = 1470. The picture's half width of 38 units
        // becomes 57 pixels there, and 19 at scale 0.5.
        const int cy = static_cast<int>(c.frame.height - 300 * scale);
        const int half = static_cast<int>(38 * scale);
        EXPECT_COLOUR_NEAR(image.at(cx, cy), kRed, 0) << c.frame.width;
        EXPECT_COLOUR_NEAR(image.at(cx + half - 2, cy), kRed, 0) << c.frame.width;
        EXPECT_COLOUR_NEAR(image.at(cx + half + 2, cy), kBlack, 0) << c.frame.width;
        // The offscreen renderer is destroyed at the end of this pass, so the director must stop
        // pointing at it before then.
        engine::director().setFrameTarget(renderer_.get());
    }
}

TEST_F(RendererTest, PreparedCopiesStayWithinTheirBudgetAndAreReused) {
    // An unscaled copy takes 76 * 98 * 4 = 29792 bytes. The forty sizes drawn below add up to
    // about 1 MB, roughly five times this budget, so they cannot all be kept.
    renderer_->setDrawCacheBudget(200 * 1024);
    Texture* picture = Texture::createWithSurface(drawtest::solid(76, 98, kWhite));
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 40; ++i) {
        auto* sprite = Sprite::createWithTexture(picture);
        // Eight columns and five rows keep the sprites wholly on the screen, so all forty are
        // really drawn and counted.
        sprite->setPosition(40.0f + static_cast<float>(i % 8) * 80.0f,
                            100.0f + static_cast<float>(i / 8) * 120.0f);
        // Every sprite a different whole number of pixels wide.
        sprite->setScale(0.5f + static_cast<float>(i) * 0.02f);
        sprite->setColor(Color3B::GRAY);
        scene()->addChild(sprite);
        sprites.push_back(sprite);
    }
    runFrames(1);
    const engine::DrawCacheStats first = renderer_->getDrawCacheStats();
    EXPECT_LE(first.bytes, 200u * 1024u);
    EXPECT_LT(first.entries, 40u);
    // No two sprites share a size in this frame, so there is no earlier copy to find and each one
    // counts as a miss.
    EXPECT_GE(first.misses, 40u);

    // One size for all: one prepared copy, drawn from the cache from then on.
    for (Sprite* sprite : sprites) {
        sprite->setScale(0.8f);
    }
    runFrames(2);
    const engine::DrawCacheStats later = renderer_->getDrawCacheStats();
    // Two frames of forty sprites make 80 draws. The bounds leave room for a few misses until the
    // shared copy is in place.
    EXPECT_GE(later.hits - first.hits, 70u);
    EXPECT_LE(later.misses - first.misses, 4u);
}

// A copy is worth keeping only if the same size is drawn again. One sprite here changes size each
// frame and the other never does, both from the same texture, so the decision has to be made per
// size and not per picture.
TEST_F(RendererTest, CopiesOfAPictureThatKeepsChangingAreNotKept) {
    Texture* picture = Texture::createWithSurface(drawtest::solid(200, 200, kWhite));
    auto* growing = Sprite::createWithTexture(picture);
    growing->setPosition(360, 640);
    growing->setColor(Color3B::GRAY);
    scene()->addChild(growing);
    auto* still = Sprite::createWithTexture(picture);
    still->setPosition(360, 200);
    still->setScale(0.75f);
    still->setColor(Color3B::GRAY);
    scene()->addChild(still);
    for (int frame = 0; frame < 60; ++frame) {
        growing->setScale(1.0f + 0.01f * static_cast<float>(frame));  // a new size every frame
        runFrames(1);
    }
    const engine::DrawCacheStats stats = renderer_->getDrawCacheStats();
    // Only the still sprite's copy is kept; it was made twice and drawn from then on.
    EXPECT_EQ(stats.entries, 1u);
    // The still sprite is 200 * 0.75 = 150 pixels square at 4 bytes a pixel. With its first two
    // frames spent making the copy, 58 of the 60 frames are left as hits.
    EXPECT_EQ(stats.bytes, 150u * 150u * 4u);
    EXPECT_GE(stats.hits, 58u);
    // Every size of the growing one was drawn all the same.
    const engine::Image image = renderer_->readPixels();
    // The last scale is 1.59, so the right edge is near 360 + 159 = 519 and the probe lies about
    // three pixels inside it. Row 640 is the middle of a 1280 high frame, so it needs no flip.
    const int edge = 360 + static_cast<int>(100 * 1.59f) - 3;
    EXPECT_COLOUR_NEAR(image.at(edge, 640), (engine::Color4B{166, 166, 166, 255}), 2);
}

TEST_F(RendererTest, SavedFrameIsAPngOfTheFrame) {
    auto* sprite =
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::quadrants(60, 60)));
    sprite->setPosition(100, 1200);
    scene()->addChild(sprite);
    runFrames(1);
    const std::string path = (folder_ / "frame.png").string();
    ASSERT_TRUE(renderer_->saveLastFrame(path));
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    engine::SurfacePtr argb = engine::convertToArgb(loaded);
    SDL_FreeSurface(loaded);
    EXPECT_EQ(argb->w, 720);
    EXPECT_EQ(argb->h, 1280);
    // The sprite's centre is 1200 units up, which is row 80 of the file. Red, the top left
    // quadrant, is therefore centred on (85, 65) and white, the bottom right one, on (115, 95); a
    // file saved upside down would fail.
    EXPECT_COLOUR_NEAR(engine::surfacePixel(argb.get(), 85, 65), kRed, 0);
    EXPECT_COLOUR_NEAR(engine::surfacePixel(argb.get(), 115, 95), kWhite, 0);
    // Saving does not create folders: it returns false and logs a single line.
    EXPECT_FALSE(renderer_->saveLastFrame((folder_ / "no-such-folder" / "frame.png").string()));
    EXPECT_EQ(logLinesContaining("frame not saved"), 1u);
}

TEST_P(RendererPaths, HugelyScaledPictureStillCoversTheScreen) {
    // SDL's own software copy gives up on a million-fold enlargement; only our path (what
    // an offscreen renderer uses) is held to it.
    std::vector<float> scales = {1e3f};
    if (GetParam()) {
        scales.push_back(1e6f);
    }
    for (const float scale : scales) {
        scene()->removeAllChildren();
        // The screen's centre on the middle of the picture's red quadrant, local (5, 15).
        Sprite* sprite =
            addSprite(drawtest::quadrants(20, 20), {360.0f + 5.0f * scale, 640.0f - 5.0f * scale});
        sprite->setScale(scale);
        const engine::Image image = frame();
        // Red spans 10 * scale units around the screen's centre, 5000 each way at the smallest
        // scale, so all four corners must be red.
        for (const Vec2 corner : {Vec2(2, 2), Vec2(717, 2), Vec2(2, 1277), Vec2(717, 1277)}) {
            EXPECT_COLOUR_NEAR(at(image, corner.x, corner.y), kRed, 0) << scale;
        }
    }
}

TEST_P(RendererPaths, PicturesEnlargedBeyondWholePixelNumbersStayDefined) {
    // Their boxes are far outside what an int can count (the sanitizer build checks
    // every conversion); our own path still covers the screen with the picture.
    Texture* picture = Texture::createWithSurface(drawtest::solid(20, 20, kRed));
    for (const float scale : {1e9f, 1e12f}) {
        for (const engine::BlendMode mode :
             {engine::BlendMode::Normal, engine::BlendMode::Additive}) {
            SCOPED_TRACE(std::to_string(scale) +
                         (mode == engine::BlendMode::Additive ? " added" : " laid"));
            engine::Canvas& canvas = renderer_->beginFrame();
            canvas.setBlendMode(mode);
            // Scaling applies first, then the move, which puts the picture's centre at the
            // screen's centre. At 1e9 the offset is 1e10, beyond an int's limit of about 2.1e9 and
            // where neighbouring floats are 1024 apart, so the 360 is lost; the box still reaches
            // far past each screen edge.
            canvas.drawTexture(*picture, {0, 0, 20, 20},
                               engine::AffineTransform::translation(360.0f - 10.0f * scale,
                                                                    640.0f - 10.0f * scale) *
                                   engine::AffineTransform::scaling(scale, scale),
                               {20, 20}, kWhite);
            canvas.setBlendMode(engine::BlendMode::Normal);
            renderer_->endFrame();
            // In the other combinations the frame only has to finish; no colour is expected of
            // them.
            if (GetParam() && mode == engine::BlendMode::Normal) {
                const engine::Image image = renderer_->readPixels();
                EXPECT_COLOUR_NEAR(at(image, 2, 2), kRed, 0);
                EXPECT_COLOUR_NEAR(at(image, 717, 1277), kRed, 0);
            }
        }
    }
}

TEST_F(RendererTest, DrawsNothingOutsideAFrameAndSurvivesDegenerateTransforms) {
    Texture* picture = Texture::createWithSurface(drawtest::solid(20, 20, kRed));
    // There is no beginFrame() before this call. With the identity transform the picture would
    // cover the lower left 20 x 20 units, where the probe at (10, 10) looks.
    renderer_->drawTexture(*picture, {0, 0, 20, 20}, engine::AffineTransform::identity(), {20, 20},
                           kWhite);
    auto* squashed = Sprite::createWithTexture(picture);
    squashed->setPosition(100, 100);
    squashed->setScale(0.0f);
    scene()->addChild(squashed);
    auto* huge = Sprite::createWithTexture(picture);
    huge->setPosition(100, 100);
    huge->setScale(1e9f);
    // Opacity 0 must hide the picture even though its box covers the whole screen, both probes
    // included.
    huge->setOpacity(0);
    scene()->addChild(huge);
    auto* beyond = Sprite::createWithTexture(picture);
    beyond->setPosition(5000, 5000);
    scene()->addChild(beyond);
    const engine::Image image = frame();
    EXPECT_COLOUR_NEAR(at(image, 10, 10), kBlack, 0);
    EXPECT_COLOUR_NEAR(at(image, 100, 100), kBlack, 0);
}

}  // namespace
