/*
 * Times how long the software renderer takes to draw a scene crowded with overlapping sprites,
 * under different scales, tints, rotations and cache settings. Each run builds one picture, shares
 * it among all the sprites, and then times only the begin, draw and end of a frame. The director
 * is global state, so it is reset before and after each run to keep one set of arguments from
 * affecting the next.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/Sprite.h"

namespace {

// A tile-like picture: a soft gradient with transparent rounded corners.
engine::SurfacePtr tilePicture(int width, int height) {
    engine::SurfacePtr surface = engine::createSurface(width, height);
    for (int y = 0; y < height; ++y) {
        // The pitch is a row's length in bytes and may exceed width × 4, so the step is made on a
        // byte pointer before the cast to pixels.
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                             static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < width; ++x) {
            // Distances to the nearest side, which let one test serve all four corners: at width
            // 76, x = 0 and x = 75 both give 0.
            const int cx = std::min(x, width - 1 - x);
            const int cy = std::min(y, height - 1 - y);
            // True outside a circle of radius 8 centred 8 pixels in from both sides. At (2, 2) the
            // sum is 36 + 36 = 72, so the pixel is transparent; at (3, 3) it is 25 + 25 = 50, so
            // it is opaque.
            const bool corner = cx < 8 && cy < 8 && (8 - cx) * (8 - cx) + (8 - cy) * (8 - cy) > 64;
            // The casts keep the gradient in a byte only up to width 136 and height 196; the 76 ×
            // 98 picture peaks at 195 and 157.
            row[x] = corner ? 0u
                            : engine::packArgb({static_cast<std::uint8_t>(120 + x),
                                                static_cast<std::uint8_t>(60 + y), 200, 255});
        }
    }
    return surface;
}

// One 720 × 1280 frame of 400 sprites of 76 × 98 drawn offscreen by the software renderer.
// Arguments: scale in percent, whether the sprites are tinted gray at half opacity,
// whether the prepared-copy cache is on, rotation in degrees.
void frameOf400Sprites(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0)) / 100.0f;
    const bool tinted = state.range(1) != 0;
    const bool cache = state.range(2) != 0;
    const float rotation = static_cast<float>(state.range(3));

    engine::resetDirector();
    engine::director().screen().setFrameSize({720, 1280});
    engine::director().screen().setDesignResolution({720, 1280},
                                                    engine::ResolutionPolicy::FixedHeight);
    auto renderer = engine::Renderer::createOffscreen(720, 1280);
    renderer->setDrawCacheEnabled(cache);
    engine::Scene* scene = engine::Scene::create();
    engine::director().runWithScene(scene);
    engine::Texture* picture = engine::Texture::createWithSurface(tilePicture(76, 98));
    // The i % 3 term adds 0, 0.3 or 0.6, so many sprites sit at fractional positions. The last
    // column starts from x = 685 and the last row is at y = 1218.
    for (int i = 0; i < 400; ++i) {
        auto* sprite = engine::Sprite::createWithTexture(picture);
        // A 20 × 20 grid over the screen, each tile overlapping its neighbours.
        sprite->setPosition(
            20.0f + static_cast<float>(i % 20) * 35.0f + 0.3f * static_cast<float>(i % 3),
            40.0f + static_cast<float>(i / 20) * 62.0f);
        sprite->setScale(scale);
        sprite->setRotation(rotation);
        if (tinted) {
            sprite->setColor(engine::Color3B::GRAY);
            sprite->setOpacity(128);
        }
        scene->addChild(sprite);
    }
    // Drained before the timed loop, so that releasing the temporary references of the setup is
    // not measured.
    engine::drainAutoreleasePool();

    for (auto _ : state) {
        engine::Canvas& canvas = renderer->beginFrame();
        engine::director().drawScene(canvas);
        renderer->endFrame();
    }
    const engine::DrawCacheStats stats = renderer->getDrawCacheStats();
    state.counters["cacheEntries"] = static_cast<double>(stats.entries);
    // The scenes go while the renderer still exists; it is a local and is destroyed only when the
    // function returns.
    engine::director().shutdownScenes();
    engine::resetDirector();
}

}  // namespace

// Each unrotated setting runs with the cache on and then off, so neighbouring results compare
// directly. The rotated one runs with the cache on only.
BENCHMARK(frameOf400Sprites)
    ->ArgNames({"scalePct", "tintHalfAlpha", "cache", "rotation"})
    ->Args({100, 0, 1, 0})
    ->Args({100, 0, 0, 0})
    ->Args({80, 0, 1, 0})
    ->Args({80, 0, 0, 0})
    ->Args({100, 1, 1, 0})
    ->Args({100, 1, 0, 0})
    ->Args({80, 1, 1, 0})
    ->Args({80, 1, 0, 0})
    ->Args({80, 1, 1, 30})
    ->Unit(benchmark::kMillisecond);
