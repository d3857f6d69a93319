#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/draw/Renderer.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::AffineTransform;
using engine::BlendMode;
using engine::Color4B;

constexpr int kSide = 64;

// What lies below each fill: every pixel different, alpha included, so a fill that reads
// what is under it where it should not (or the other way round) shows.
Color4B under(int x, int y) {
    return {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
            static_cast<std::uint8_t>((x * 7 + y * 3) % 256),
            static_cast<std::uint8_t>(64 + (x + y) % 192)};
}

std::uint8_t blendChannel(int src, int dst, int alpha) {
    return static_cast<std::uint8_t>(std::lround((src * alpha + dst * (255 - alpha)) / 255.0));
}

// Colour rectangles drawn straight through the renderer over a known picture, in each
// blend mode and alpha that takes its own path.
struct Case {
    const char* name;
    Color4B colour;
    BlendMode mode;
    float degrees;  // turned: the triangles' path instead of the rectangles'
};

class OpaqueFill : public drawtest::DrawTest, public ::testing::WithParamInterface<Case> {
protected:
    engine::Image fill(const Case& c) {
        auto target = engine::Renderer::createOffscreen(kSide, kSide);
        target->setPixelsPerUnit(1.0f);
        target->setClearOnBegin(false);
        SDL_Surface* pixels = target->getSurface();
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(pixels->pixels) +
                                                 y * pixels->pitch)[x] =
                    engine::packArgb(under(x, y));
            }
        }
        engine::Canvas& canvas = target->beginFrame();
        canvas.setBlendMode(c.mode);
        // A 32 × 32 square about the middle, turned about its centre.
        const float turn = c.degrees * 3.14159265f / 180.0f;
        const AffineTransform rotation{std::cos(turn), std::sin(turn), -std::sin(turn),
                                       std::cos(turn), 0.0f,           0.0f};
        const AffineTransform world = AffineTransform::translation(32.0f, 32.0f) * rotation *
                                      AffineTransform::translation(-16.0f, -16.0f);
        canvas.fillRect(world, {32.0f, 32.0f}, c.colour);
        canvas.setBlendMode(BlendMode::Normal);
        target->endFrame();
        return target->readPixels();
    }
};

TEST_P(OpaqueFill, CoveredPixelsGetWhatBlendingGivesAndTheRestStaysAsItWas) {
    const Case& c = GetParam();
    const engine::Image image = fill(c);
    ASSERT_EQ(image.width, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const Color4B was = under(x, y);
            const Color4B got = image.at(x, y);
            // Well inside the square whichever way it is turned, or well outside it.
            const float dx = x + 0.5f - 32.0f;
            const float dy = y + 0.5f - 32.0f;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance > 16.0f * std::sqrt(2.0f) + 1.0f) {
                ASSERT_EQ(got, was) << c.name << " outside at " << x << "," << y;
                continue;
            }
            if (distance > 15.0f) {
                continue;  // the edge
            }
            Color4B expected;
            if (c.mode == BlendMode::Additive) {
                const int a = c.colour.a;
                auto add = [a](int src, int dst) {
                    return static_cast<std::uint8_t>(
                        std::min(255L, dst + std::lround(src * a / 255.0)));
                };
                expected = {add(c.colour.r, was.r), add(c.colour.g, was.g), add(c.colour.b, was.b),
                            was.a};
            } else {
                const int a = c.colour.a;
                expected = {blendChannel(c.colour.r, was.r, a), blendChannel(c.colour.g, was.g, a),
                            blendChannel(c.colour.b, was.b, a),
                            static_cast<std::uint8_t>(std::lround(a + was.a * (255 - a) / 255.0))};
            }
            // SDL rounds its blends twice; an opaque colour has nothing to round.
            const int tolerance = c.colour.a == 255 && c.mode == BlendMode::Normal ? 0 : 2;
            ASSERT_TRUE(drawtest::sameColour(got, expected, tolerance))
                << c.name << " at " << x << "," << y << ": got " << drawtest::show(got)
                << ", wanted " << drawtest::show(expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Draw, OpaqueFill,
    ::testing::Values(Case{"OpaqueUpright", {200, 40, 90, 255}, BlendMode::Normal, 0.0f},
                      Case{"OpaqueTurned", {200, 40, 90, 255}, BlendMode::Normal, 30.0f},
                      Case{"AlmostOpaque", {200, 40, 90, 254}, BlendMode::Normal, 0.0f},
                      Case{"HalfUpright", {200, 40, 90, 128}, BlendMode::Normal, 0.0f},
                      Case{"HalfTurned", {200, 40, 90, 128}, BlendMode::Normal, 30.0f},
                      Case{"OpaqueAdded", {100, 40, 200, 255}, BlendMode::Additive, 0.0f},
                      Case{"OpaqueAddedTurned", {100, 40, 200, 255}, BlendMode::Additive, 30.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
