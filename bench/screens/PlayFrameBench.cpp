// One full frame (update, actions and drawing) of the largest shipped stage in play, with a
// pair in flight, its burst and its particles, drawn offscreen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include <cstdlib>
#include <memory>
#include <string>

#include "board/LevelFiles.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace {

// The level counts from 1, as GameManage::gameLevel does, and the stage from 0, as
// Game::stageIndex does. Zero tiles lets the first layout that holds a tile replace the defaults.
struct LargestStage {
    int level = 1;
    int stage = 0;
    int tiles = 0;
};

// Loads the layout of each stage in the catalogue and counts its nonzero codes, so
// GameManage::loadLevelData() has to run first, and the search paths must already be set.
LargestStage findLargestStage() {
    LargestStage best;
    const Json::Value& levels = GameManage::levelJson;
    for (Json::ArrayIndex level = 0; level < levels.size(); ++level) {
        for (Json::ArrayIndex stage = 0; stage < levels[level].size(); ++stage) {
            const std::optional<MapLayout> layout = loadMapLayout(levels[level][stage].asString());
            if (!layout) {
                // A layout that cannot be read or breaks a rule cannot be played, so it is passed
                // over.
                continue;
            }
            int tiles = 0;
            for (const auto& row : layout->mapdata) {
                for (int code : row) {
                    tiles += code != 0 ? 1 : 0;
                }
            }
            // The strict comparison keeps the earliest of equally large stages, so the choice
            // depends only on the catalogue's order.
            if (tiles > best.tiles) {
                best = {static_cast<int>(level) + 1, static_cast<int>(stage), tiles};
            }
        }
    }
    return best;
}

// Removes the first removable pair by two taps at its tiles.
void tapPair(Game& game) {
    // The point is not a position here: x and y carry the cell indices of the two tiles, and a
    // negative x means that no pair was found.
    const GridPoint pair = game.checkLink();
    if (pair.x < 0.0f) {
        return;
    }
    // A tile's node is tagged with its cell index plus kTileTagBase, so a pair of (12, 40) taps
    // the nodes tagged 12 and 40 above that base.
    for (float index : {pair.x, pair.y}) {
        const engine::Node* tile = game.getChildByTag(static_cast<int>(index) + Game::kTileTagBase);
        if (tile != nullptr) {
            engine::director().eventDispatcher().touchBegan(1, tile->getPosition());
            engine::director().eventDispatcher().touchEnded(1, tile->getPosition());
        }
    }
}

void playFrame(benchmark::State& state, int width, int height) {
    engine::resetDirector();
    engine::ManualClock clock;
    // The clock is a local that the director reads in each mainLoop(), so the director has to be
    // reset before this function returns.
    engine::director().setClock(&clock);
    engine::director().screen().setFrameSize(
        {static_cast<float>(width), static_cast<float>(height)});
    // Frames taller than 19:9 fix the width. 1080 by 2340 gives 21060 > 20520 and does so; 720 by
    // 1280 gives 11520 against 13680 and fixes the height.
    engine::director().screen().setDesignResolution(
        {720, 1280}, height * 9 > width * 19 ? engine::ResolutionPolicy::FixedWidth
                                             : engine::ResolutionPolicy::FixedHeight);
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createOffscreen(width, height);
    engine::director().setFrameTarget(renderer.get());
    engine::installAudio(std::make_unique<engine::SilentAudio>());
    engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "game_en"});
    engine::spriteFrames().addSpriteFramesWithFile("iconList.plist");
    engine::armatureData().addArmatureFileInfo("xuanzhong_1.ExportJson");
    engine::armatureData().addArmatureFileInfo("duipeng.ExportJson");
    GameManage::loadLevelData();
    const LargestStage largest = findLargestStage();
    GameManage::gameLevel = largest.level;

    // A fixed seed, set before the scene is made, keeps the deal the same from run to run.
    srand(1);
    engine::Scene* scene = Game::scene();
    Game* game = Game::inScene(scene);
    // Chosen before the scene first runs. Both sides count from 0, so no offset is needed.
    game->stageIndex = largest.stage;
    engine::director().runWithScene(scene);
    engine::director().mainLoop();
    // Past the banner, with time enough never to lose.
    for (int frame = 0; frame < 160; ++frame) {
        clock.advance(engine::ManualClock::kFrame);
        engine::director().mainLoop();
    }
    // The renderer's counts keep adding up, so this reading is subtracted at the end to leave the
    // warm-up frames out.
    const engine::FrameStats warm = renderer->getFrameStats();
    int frameInFlight = 0;
    for (auto _ : state) {
        // True on the first timed frame and on each 80th after it. Refilling the clock there keeps
        // a long run from losing the stage, and the search for a pair is part of that frame's
        // time.
        if (frameInFlight == 0) {
            game->timeLeft = game->timeLimit;
            tapPair(*game);
        }
        frameInFlight = (frameInFlight + 1) % 80;
        clock.advance(engine::ManualClock::kFrame);
        engine::director().mainLoop();
    }
    state.counters["tiles"] = largest.tiles;
    // Where the time goes as the frame grows: the pixels the draws cover (overdraw), the
    // pixels of scaled and tinted copies made afresh, and the draw cache's fill.
    const engine::FrameStats frames = renderer->getFrameStats();
    const engine::DrawCacheStats cache = renderer->getDrawCacheStats();
    // At least 1, so the divisions below hold even if no frame was counted.
    const auto timed = static_cast<double>(std::max<std::uint64_t>(1, frames.frames - warm.frames));
    state.counters["covered per frame"] =
        static_cast<double>(frames.covered - warm.covered) / timed;
    state.counters["copied per frame"] = static_cast<double>(frames.copied - warm.copied) / timed;
    state.counters["cache MB"] = static_cast<double>(cache.bytes) / 1e6;
    state.counters["cache copies"] = static_cast<double>(cache.entries);
    // The renderer is destroyed when this function returns, so the director lets go of it first.
    engine::director().setFrameTarget(nullptr);
    engine::resetDirector();
    engine::armatureData().clear();
    engine::installAudio(nullptr);
}

void BM_PlayFrameLargestStage720x1280(benchmark::State& state) {
    playFrame(state, 720, 1280);
}
BENCHMARK(BM_PlayFrameLargestStage720x1280)->Unit(benchmark::kMillisecond);

void BM_PlayFrameLargestStage1080x2340(benchmark::State& state) {
    playFrame(state, 1080, 2340);
}
BENCHMARK(BM_PlayFrameLargestStage1080x2340)->Unit(benchmark::kMillisecond);

}  // namespace
