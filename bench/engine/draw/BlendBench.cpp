#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/draw/Image.h"
#include "engine/draw/PixelOps.h"

namespace {

// Half-transparent pictures blended over a whole frame, four deep as a stacked board
// overlaps its tiles, on a phone's frame of width × height pixels. The time per pixel tells
// whether a larger frame costs only its extra pixels or more: a frame that no longer fits
// the processor's caches is fetched from memory at every pass over it.
void blendOverTheFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    engine::SurfacePtr frame = engine::createSurface(width, height);
    engine::SurfacePtr picture = engine::createSurface(width, height);
    auto* pixels = static_cast<std::uint32_t*>(picture->pixels);
    for (int i = 0; i < width * height; ++i) {
        // Premultiplied, alpha varying so that every pixel is blended.
        const std::uint32_t alpha = 64u + static_cast<std::uint32_t>(i % 128);
        pixels[i] = (alpha << 24) | ((alpha / 2) << 16) | ((alpha / 3) << 8) | (alpha / 4);
    }
    constexpr int kDepth = 4;
    for (auto _ : state) {
        for (int layer = 0; layer < kDepth; ++layer) {
            engine::blendPremultiplied(frame.get(), 0, 0, picture.get());
        }
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * kDepth * width * height);
    state.counters["MB per frame"] = width * height * 4.0 / 1e6;
}

}  // namespace

BENCHMARK(blendOverTheFrame)
    ->ArgNames({"width", "height"})
    ->Args({720, 1280})
    ->Args({1080, 2340})
    ->Unit(benchmark::kMillisecond);
