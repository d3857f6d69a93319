/*
 * Checks the pixel routines on small surfaces whose results can be worked out here. Random source
 * pictures come from generators with fixed seeds. The plain blend is held against a formula that
 * rounds once, and its mapped form against the plain one. Edges, scaling and tinting are checked
 * at pixels worked out by hand. The blends write into their target, so each comparison needs a
 * reading or a second copy of the target taken before the call. Expected colours follow the
 * picture's form: straight colours feed the formula, premultiplied ones feed the blends.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/draw/PixelOps.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color4B;

// What SDL's blend mode gives for one straight-colour source pixel over a target pixel.
Color4B blendReference(Color4B src, Color4B dst) {
    // Weighs both colours in whole numbers and rounds once at the end. Source 200 at alpha 128
    // over 100 gives (25600 + 12700) / 255 = 150.2, so 150.
    auto mix = [&](int s, int d) {
        return static_cast<std::uint8_t>(std::lround((s * src.a + d * (255 - src.a)) / 255.0));
    };
    // The target's channels are used as stored, not weighted by its own alpha. Alpha adds up by
    // the same rule: 128 over 128 gives 128 + 63.75, so 192.
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b),
            static_cast<std::uint8_t>(std::lround(src.a + dst.a * (255 - src.a) / 255.0))};
}

Color4B premultiplied(Color4B c) {
    // Rounds to nearest, so 200 at alpha 128 becomes 100. The fraction lost here is one reason the
    // blend checks allow a difference of 1.
    auto times = [&](int v) { return static_cast<std::uint8_t>(std::lround(v * c.a / 255.0)); };
    return {times(c.r), times(c.g), times(c.b), c.a};
}

// Takes the generator by reference, so successive calls move along one repeatable sequence.
Color4B randomColour(std::mt19937& random) {
    // Alpha 0 and 255 often, so that the four-pixel shortcuts are taken and skipped.
    const int kind = static_cast<int>(random() % 4);
    // Kind 0 gives a clear pixel and kind 1 an opaque one; kinds 2 and 3 draw the full range, so
    // about half of the pixels have an extreme alpha.
    const auto a = static_cast<std::uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : random() % 256);
    return {static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256),
            static_cast<std::uint8_t>(random() % 256), a};
}

TEST(PixelOpsTest, DirectBlendMatchesTheBlendFormulaAtEveryWidthAndClip) {
    // The fixed seed makes a failing pixel come back on the next run.
    std::mt19937 random(7);
    struct Placement {
        int width, height, x, y;
    };
    // Widths around the four-pixel step, and pictures hanging over every edge.
    const Placement placements[] = {{1, 1, 3, 3},   {3, 2, 0, 0},     {4, 3, 5, 1},
                                    {5, 4, 2, 2},   {7, 3, 10, 4},    {9, 5, -3, -2},
                                    {13, 6, 14, 8}, {16, 16, -8, 10}, {23, 3, -30, 0}};
    // The last placement covers x from -30 to -8, wholly left of the 20 wide target, so that round
    // must leave everything unchanged.
    for (const Placement& p : placements) {
        // Kept in straight colour because the reference formula multiplies by alpha itself;
        // feeding it premultiplied values would apply alpha twice.
        std::vector<Color4B> source(static_cast<std::size_t>(p.width * p.height));
        for (Color4B& c : source) {
            c = randomColour(random);
        }
        engine::SurfacePtr picture = drawtest::paint(p.width, p.height, [&](int x, int y) {
            return premultiplied(source[static_cast<std::size_t>(y * p.width + x)]);
        });
        engine::SurfacePtr target =
            drawtest::paint(20, 14, [&](int, int) { return randomColour(random); });
        // Read before the blend: the random target colours are stored nowhere else, and the call
        // overwrites them.
        const engine::Image before = engine::readSurface(target.get());
        engine::blendPremultiplied(target.get(), p.x, p.y, picture.get());
        const engine::Image after = engine::readSurface(target.get());
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 20; ++x) {
                // From target to picture coordinates. With the 9 × 5 picture at (-3, -2), target
                // pixel (0, 0) shows picture pixel (3, 2).
                const int sx = x - p.x;
                const int sy = y - p.y;
                const bool covered = sx >= 0 && sy >= 0 && sx < p.width && sy < p.height;
                const Color4B expected =
                    covered ? blendReference(source[static_cast<std::size_t>(sy * p.width + sx)],
                                             before.at(x, y))
                            : before.at(x, y);
                EXPECT_COLOUR_NEAR(after.at(x, y), expected, 1)
                    << p.width << "x" << p.height << " at (" << p.x << ", " << p.y << "), pixel ("
                    << x << ", " << y << ")";
            }
        }
    }
}

TEST(PixelOpsTest, TransformedBlendMatchesPlainBlendAndTurnsExactly) {
    std::mt19937 random(11);
    const int w = 9;
    const int h = 6;
    std::vector<Color4B> source(static_cast<std::size_t>(w * h));
    for (Color4B& c : source) {
        // Premultiplied at once, since this test needs no straight colours: it compares two
        // blends, then looks for the picture's own pixels.
        c = premultiplied(randomColour(random));
    }
    engine::SurfacePtr picture = drawtest::paint(
        w, h, [&](int x, int y) { return source[static_cast<std::size_t>(y * w + x)]; });
    engine::SurfacePtr background =
        drawtest::paint(24, 24, [&](int, int) { return randomColour(random); });

    // Unturned and unscaled: the same as the plain blend.
    engine::SurfacePtr plain = engine::convertToArgb(background.get());
    // A second copy of the same background, because each blend changes the surface it is given.
    engine::SurfacePtr mapped = engine::convertToArgb(background.get());
    engine::blendPremultiplied(plain.get(), 5, 7, picture.get());
    engine::blendTransformed(mapped.get(), picture.get(),
                             engine::AffineTransform::translation(5, 7));
    const engine::Image a = engine::readSurface(plain.get());
    const engine::Image b = engine::readSurface(mapped.get());
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            EXPECT_COLOUR_NEAR(b.at(x, y), a.at(x, y), 1) << x << ", " << y;
        }
    }

    // A quarter turn clockwise (rows down): target (X, Y) shows picture (Y − 2, h − 1 − (X − 3)).
    engine::SurfacePtr target = engine::createSurface(24, 24);
    // The map sends (x, y) to (9 − y, x + 2). The turn alone would put the picture's rows at
    // negative x, so h is added to the shift. Picture pixel (0, 0) lands on target pixel (8, 2),
    // where u and v below both come out as 0.
    engine::blendTransformed(target.get(), picture.get(), {0, 1, -1, 0, 3.0f + h, 2});
    const engine::Image turned = engine::readSurface(target.get());
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const int u = y - 2;
            const int v = h - 1 - (x - 3);
            const bool inside = u >= 0 && u < w && v >= 0 && v < h;
            // Blending over a clear target leaves the premultiplied source as it is, so the source
            // colours serve directly as the expected ones.
            const Color4B want =
                inside ? source[static_cast<std::size_t>(v * w + u)] : Color4B(0, 0, 0, 0);
            EXPECT_COLOUR_NEAR(turned.at(x, y), want, 1) << x << ", " << y;
        }
    }
}

TEST(PixelOpsTest, TransformedBlendSoftensEdgesAndIgnoresUselessMaps) {
    engine::SurfacePtr white = drawtest::solid(4, 4, {255, 255, 255, 255});
    // Half a pixel over: the edge columns are half covered, the inside fully.
    engine::SurfacePtr target = engine::createSurface(10, 10);
    // The picture now spans x 2.5 to 6.5 and y 2 to 6. Row 3 is covered over its full height, so
    // only the columns can soften the pixels checked there.
    engine::blendTransformed(target.get(), white.get(),
                             engine::AffineTransform::translation(2.5f, 2));
    // Half coverage halves colour and alpha together, as the target holds premultiplied colours;
    // white at half alpha is therefore 128 in all four channels.
    EXPECT_COLOUR_NEAR(engine::surfacePixel(target.get(), 2, 3), Color4B(128, 128, 128, 128), 2);
    EXPECT_COLOUR_NEAR(engine::surfacePixel(target.get(), 4, 3), Color4B(255, 255, 255, 255), 0);
    EXPECT_COLOUR_NEAR(engine::surfacePixel(target.get(), 6, 3), Color4B(128, 128, 128, 128), 2);
    EXPECT_COLOUR_NEAR(engine::surfacePixel(target.get(), 7, 3), Color4B(0, 0, 0, 0), 0);

    engine::SurfacePtr untouched = engine::createSurface(10, 10);
    // This map squeezes the picture into one point and cannot be inverted.
    engine::blendTransformed(untouched.get(), white.get(), {0, 0, 0, 0, 5, 5});
    engine::blendTransformed(untouched.get(), white.get(),
                             engine::AffineTransform::translation(-50, 3));
    engine::blendTransformed(untouched.get(), white.get(),
                             engine::AffineTransform::translation(3, 1e9f));
    // This one can be inverted, but the whole picture shrinks to 0.000004 pixels across and must
    // leave no trace.
    engine::blendTransformed(untouched.get(), white.get(), {1e-6f, 0, 0, 1e-6f, 5, 5});
    const engine::Image image = engine::readSurface(untouched.get());
    // One check serves all four calls above, since each has to leave the surface clear.
    EXPECT_TRUE(
        std::all_of(image.argb.begin(), image.argb.end(), [](std::uint32_t p) { return p == 0; }));
}

TEST(PixelOpsTest, ScaledCopyKeepsFlatColoursAndDoesNotDarkenEdges) {
    // Opaque red inside, fully transparent (black) around: a shrunk copy's edge pixels
    // are partly transparent red, never darkened towards black.
    engine::SurfacePtr source = drawtest::paint(40, 40, [](int x, int y) {
        const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
        return inside ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 0, 0);
    });
    for (const engine::AlphaKind kind :
         {engine::AlphaKind::Straight, engine::AlphaKind::Premultiplied}) {
        // Shrinking 40 to 29 puts the square's edges at 7.25 and 21.75, between pixel borders, so
        // columns 7 and 21 mix red with the clear surroundings.
        engine::SurfacePtr copy =
            engine::scaleAndTint(source.get(), {0, 0, 40, 40}, 29, 29, {255, 255, 255, 255}, kind);
        ASSERT_NE(copy, nullptr);
        EXPECT_COLOUR_NEAR(engine::surfacePixel(copy.get(), 14, 14), Color4B(255, 0, 0, 255), 0);
        EXPECT_COLOUR_NEAR(engine::surfacePixel(copy.get(), 1, 1), Color4B(0, 0, 0, 0), 0);
        for (int x = 0; x < 29; ++x) {
            const Color4B c = engine::surfacePixel(copy.get(), x, 14);
            if (c.a == 0) {
                // A clear pixel has no colour to judge, and the division by alpha below would fail
                // on it.
                continue;
            }
            // Undoes the premultiplication so that both kinds meet the same limit. Averaging
            // without regard to alpha would pull in the surrounding black and drop red well below
            // 250.
            const int straightRed = kind == engine::AlphaKind::Straight ? c.r : c.r * 255 / c.a;
            EXPECT_GE(straightRed, 250) << "pixel " << x << " alpha " << int{c.a};
        }
    }
    // A tint multiplies colour and alpha; the same size copies exactly.
    engine::SurfacePtr tinted =
        engine::scaleAndTint(source.get(), {10, 10, 20, 20}, 20, 20, {128, 255, 255, 128});
    // The source rectangle is exactly the red square. Red and alpha each become 128, and red is
    // not halved again by the alpha: the result is a straight colour.
    EXPECT_COLOUR_NEAR(engine::surfacePixel(tinted.get(), 0, 0), Color4B(128, 0, 0, 128), 1);
    // The rectangle starts inside the picture but runs to 50 on a 40 pixel side; it is refused as
    // a whole, not clipped.
    EXPECT_EQ(engine::scaleAndTint(source.get(), {30, 30, 20, 20}, 5, 5, {255, 255, 255, 255}),
              nullptr);
}

}  // namespace

TEST(PixelOpsTest, OpaqueMeansEveryPixelAtFullAlphaInTheArgbFormat) {
    // Rows of an odd width, so that the last pixel of a row is checked on its own.
    struct Case {
        const char* name;
        int translucentX;  // -1: none
        // Has no effect when translucentX is -1, because no column matches then.
        int translucentY;
        std::uint8_t alpha;
        bool opaque;
    };
    // Width 37 is nine groups of four and one more, so column 36 is the one left over. Alpha 254
    // is the smallest step away from opaque.
    const Case cases[] = {
        {"every pixel opaque", -1, 0, 255, true},
        {"one pixel at 254, last of the last row", 36, 4, 254, false},
        {"one clear pixel, first of a middle row", 0, 2, 0, false},
    };
    for (const Case& c : cases) {
        const engine::SurfacePtr picture = drawtest::paint(37, 5, [&](int x, int y) {
            return Color4B(200, 10, 40, x == c.translucentX && y == c.translucentY ? c.alpha : 255);
        });
        EXPECT_EQ(engine::isOpaque(picture.get()), c.opaque) << c.name;
    }
    // Only the format the renderers draw from is judged; others are never called opaque.
    engine::SurfacePtr rgb(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24));
    // Without this stop, a surface that could not be made would turn the next check into a repeat
    // of the null one.
    ASSERT_TRUE(rgb);
    EXPECT_FALSE(engine::isOpaque(rgb.get()));
    EXPECT_FALSE(engine::isOpaque(nullptr));
}
