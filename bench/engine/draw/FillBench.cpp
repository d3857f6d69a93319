#include <benchmark/benchmark.h>

#include "engine/core/Director.h"
#include "engine/draw/Renderer.h"

namespace {

// One full-screen colour rectangle on a 720 × 1280 offscreen frame, as a scene's
// background is drawn. Alpha 255 is the plain fill; 254 still blends every pixel, as
// every fill did before opaque ones were told apart.
void fullScreenFill(benchmark::State& state) {
    const auto alpha = static_cast<std::uint8_t>(state.range(0));
    engine::resetDirector();
    auto renderer = engine::Renderer::createOffscreen(720, 1280);
    renderer->setPixelsPerUnit(1.0f);
    renderer->setClearOnBegin(false);
    for (auto _ : state) {
        engine::Canvas& canvas = renderer->beginFrame();
        canvas.fillRect(engine::AffineTransform::identity(), {720.0f, 1280.0f},
                        {32, 42, 54, alpha});
        renderer->endFrame();
    }
    state.SetItemsProcessed(state.iterations() * 720 * 1280);
    renderer.reset();
    engine::resetDirector();
}

}  // namespace

BENCHMARK(fullScreenFill)->ArgName("alpha")->Arg(255)->Arg(254)->Unit(benchmark::kMicrosecond);
