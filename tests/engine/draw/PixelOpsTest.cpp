#include <gtest/gtest.h>

#include <random>

#include "engine/draw/PixelOps.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color4B;

// What SDL's blend mode gives for one straight-colour source pixel over a target pixel.
Color4B blendReference(Color4B src, Color4B dst) {
    auto mix = [&](int s, int d) {
        return static_cast<std::uint8_t>(std::lround((s * src.a + d * (255 - src.a)) / 255.0));
    };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b),
            static_cast<std::uint8_t>(std::lround(src.a + dst.a * (255 - src.a) / 255.0))};
}

Color4B premultiplied(Color4B c) {
    auto times = [&](int v) { return static_cast<std::uint8_t>(std::lround(v * c.a / 255.0)); };
    return {times(c.r), times(c.g), times(c.b), c.a};
}

Color4B randomColour(std::mt19937& random) {
    // Alpha 0 and 255 often, so that the four-pixel shortcuts are taken and skipped.
    const int kind = static_cast<int>(random() % 4);
    const auto a = static_cast<std::uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : random() % 256);
    return {static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256),
            static_cast<std::uint8_t>(random() % 256), a};
}

TEST(PixelOpsTest, DirectBlendMatchesTheBlendFormulaAtEveryWidthAndClip) {
    std::mt19937 random(7);
    struct Placement {
        int width, height, x, y;
    };
    // Widths around the four-pixel step, and pictures hanging over every edge.
    const Placement placements[] = {{1, 1, 3, 3},   {3, 2, 0, 0},     {4, 3, 5, 1},
                                    {5, 4, 2, 2},   {7, 3, 10, 4},    {9, 5, -3, -2},
                                    {13, 6, 14, 8}, {16, 16, -8, 10}, {23, 3, -30, 0}};
    for (const Placement& p : placements) {
        std::vector<Color4B> source(static_cast<std::size_t>(p.width * p.height));
        for (Color4B& c : source) {
            c = randomColour(random);
        }
        engine::SurfacePtr picture = drawtest::paint(p.width, p.height, [&](int x, int y) {
            return premultiplied(source[static_cast<std::size_t>(y * p.width + x)]);
        });
        engine::SurfacePtr target =
            drawtest::paint(20, 14, [&](int, int) { return randomColour(random); });
        const engine::Image before = engine::readSurface(target.get());
        engine::blendPremultiplied(target.get(), p.x, p.y, picture.get());
        const engine::Image after = engine::readSurface(target.get());
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 20; ++x) {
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

TEST(PixelOpsTest, ScaledCopyKeepsFlatColoursAndDoesNotDarkenEdges) {
    // Opaque red inside, fully transparent (black) around: a shrunk copy's edge pixels
    // are partly transparent red, never darkened towards black.
    engine::SurfacePtr source = drawtest::paint(40, 40, [](int x, int y) {
        const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
        return inside ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 0, 0);
    });
    for (const engine::AlphaKind kind :
         {engine::AlphaKind::Straight, engine::AlphaKind::Premultiplied}) {
        engine::SurfacePtr copy =
            engine::scaleAndTint(source.get(), {0, 0, 40, 40}, 29, 29, {255, 255, 255, 255}, kind);
        ASSERT_NE(copy, nullptr);
        EXPECT_COLOUR_NEAR(engine::surfacePixel(copy.get(), 14, 14), Color4B(255, 0, 0, 255), 0);
        EXPECT_COLOUR_NEAR(engine::surfacePixel(copy.get(), 1, 1), Color4B(0, 0, 0, 0), 0);
        for (int x = 0; x < 29; ++x) {
            const Color4B c = engine::surfacePixel(copy.get(), x, 14);
            if (c.a == 0) {
                continue;
            }
            const int straightRed = kind == engine::AlphaKind::Straight ? c.r : c.r * 255 / c.a;
            EXPECT_GE(straightRed, 250) << "pixel " << x << " alpha " << int{c.a};
        }
    }
    // A tint multiplies colour and alpha; the same size copies exactly.
    engine::SurfacePtr tinted =
        engine::scaleAndTint(source.get(), {10, 10, 20, 20}, 20, 20, {128, 255, 255, 128});
    EXPECT_COLOUR_NEAR(engine::surfacePixel(tinted.get(), 0, 0), Color4B(128, 0, 0, 128), 1);
    EXPECT_EQ(engine::scaleAndTint(source.get(), {30, 30, 20, 20}, 5, 5, {255, 255, 255, 255}),
              nullptr);
}

}  // namespace
