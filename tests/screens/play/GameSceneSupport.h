#pragma once

#include <gtest/gtest.h>
#include <json/value.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"
#include "tests/support/Colours.h"
#include "tests/support/EngineTest.h"

namespace scenetest {

using testsupport::coloursNear;

// The board most tests draw: five columns, two rows, two layers. Layer 1 holds a tile half
// a column left in column 0, one half a row up over column 1, one half a row down over
// column 3 and one half a column right in the last column.
inline constexpr const char* kBoardLayout = R"({
  "mapSize": {"x": 5, "y": 2, "z": 2},
  "mapdata": [
    [1, 1, 1, 1, 1],
    [1, 1, 1, 1, 1],
    [2, 5, 0, 0, 0],
    [0, 0, 0, 4, 3]
  ]
})";

// Four tiles, each with both sides open: every pair of equal pictures can be removed.
inline constexpr const char* kAllFreeLayout = R"({
  "mapSize": {"x": 7, "y": 1, "z": 1},
  "mapdata": [[1, 0, 1, 0, 1, 0, 1]]
})";

// A play scene's layer in a running scene on the manual clock, drawn by an offscreen
// 720 × 1280 renderer, with the shipped tile atlas and pictures, stage layouts written by
// the test into a scratch folder, sounds recorded and the log captured. Checks on the way
// out that nothing created was leaked or freed twice.
class GameSceneTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        liveBefore_ = engine::Ref::liveObjects();
        EngineTest::SetUp();
        GameManage::resetForTests();
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("orchard-scene-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_ / "layouts");
        savedRoots_ = engine::files().assetRoots();
        savedSearchPaths_ = engine::files().searchPaths();
        engine::files().setAssetRoots({folder_.string(), ORCHARD_ASSET_DIR});
        engine::files().setSearchPaths({"layouts", "gameui"});
        engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
            logLines.push_back(std::string(tag) + ": " + std::string(text));
        });
        auto silent = std::make_unique<engine::SilentAudio>();
        sounds = silent.get();
        engine::installAudio(std::move(silent));
        ASSERT_TRUE(engine::spriteFrames().addSpriteFramesWithFile("iconList.plist"));
        renderer = engine::Renderer::createOffscreen(720, 1280);
        ASSERT_NE(renderer, nullptr);
        engine::director().setFrameTarget(renderer.get());
    }

    void TearDown() override {
        engine::director().setFrameTarget(nullptr);
        game = nullptr;
        EngineTest::TearDown();
        renderer.reset();
        GameManage::resetForTests();
        engine::installAudio(nullptr);
        engine::spriteFrames().removeSpriteFrames();
        engine::textures().removeAllTextures();
        engine::drainAutoreleasePool();
        engine::setLogSink({});
        engine::files().setAssetRoots(savedRoots_);
        engine::files().setSearchPaths(savedSearchPaths_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        EXPECT_EQ(engine::Ref::liveObjects(), liveBefore_) << "objects leaked or freed twice";
    }

    void writeLayout(const std::string& name, const std::string& text) {
        std::FILE* out = std::fopen((folder_ / "layouts" / (name + ".json")).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

    // A catalogue of `levels` levels, each of the given stages.
    static void setCatalogue(int levels, const std::vector<std::string>& stages) {
        Json::Value catalogue(Json::arrayValue);
        for (int level = 0; level < levels; ++level) {
            Json::Value names(Json::arrayValue);
            for (const std::string& name : stages) {
                names.append(name);
            }
            catalogue.append(names);
        }
        GameManage::levelJson = catalogue;
    }

    // A new play layer in the running scene, its stage banner running.
    Game* addGame() {
        game = Game::create();
        EXPECT_NE(game, nullptr);
        scene()->addChild(game);
        return game;
    }

    // A play layer whose stages the test builds itself: the banner, which would build the
    // first stage on its own, is taken away at once.
    Game* addBareGame() {
        addGame();
        game->removeChildByTag(Game::kBannerTag);
        engine::director().eventDispatcher().resumeListenersForTarget(game, true);
        return game;
    }

    // Builds and draws stage 1 of `level` from a layout written under `name`.
    Game* buildStage(const std::string& name, const std::string& layout, int level = 6,
                     unsigned seed = 1) {
        writeLayout(name, layout);
        setCatalogue(level, {name});
        GameManage::gameLevel = level;
        addBareGame();
        srand(seed);
        game->GameLevelInit();
        EXPECT_TRUE(game->isStageLoaded());
        return game;
    }

    int indexAt(int col, int row, int layer) const {
        return (layer * game->mapRows + row) * game->mapCols + col;
    }
    GridPoint pointAt(int col, int row, int layer) const {
        return {static_cast<float>(col), static_cast<float>(layer * game->mapRows + row)};
    }
    engine::Sprite* tile(int index) const {
        return dynamic_cast<engine::Sprite*>(game->getChildByTag(index + Game::kTileTagBase));
    }
    engine::Sprite* tileAt(int col, int row, int layer) const {
        return tile(indexAt(col, row, layer));
    }
    static engine::Sprite* picture(const engine::Node* background) {
        return dynamic_cast<engine::Sprite*>(background->getChildByTag(Game::kPictureTag));
    }
    static bool shows(const engine::Sprite* sprite, const std::string& frameName) {
        const engine::SpriteFrame* frame = engine::spriteFrames().findSpriteFrame(frameName);
        return frame != nullptr && sprite->isFrameDisplayed(frame);
    }
    static std::string frameName(int id) {
        char name[16];
        std::snprintf(name, sizeof name, "icon_%02d.png", id);
        return name;
    }
    // The looks a picture id may be drawn with.
    static std::vector<int> looksOf(int imgid) {
        if (imgid == 9) {
            return {9, 37, 38, 42};
        }
        if (imgid == 15) {
            return {15, 39, 40, 41};
        }
        return {imgid};
    }
    static bool showsPicture(const engine::Sprite* sprite, int imgid) {
        for (int look : looksOf(imgid)) {
            if (shows(sprite, frameName(look))) {
                return true;
            }
        }
        return false;
    }
    // Children of the layer that are tile sprites.
    int tileSpriteCount() const {
        int count = 0;
        for (const engine::Node* child : game->getChildren()) {
            const int tag = child->getTag();
            count += tag >= Game::kTileTagBase && tag < Game::kTileTagBase + game->cellCount();
        }
        return count;
    }

    // Draws one frame and reads it back.
    engine::Image frame() {
        runFrames(1);
        return renderer->readPixels();
    }
    // The frame pixel showing a scene point (the design fills the 720 × 1280 frame).
    static engine::Color4B pixelAt(const engine::Image& image, float x, float y) {
        return image.at(static_cast<int>(x), static_cast<int>(1280.0f - y));
    }

    Game* game = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
    engine::SilentAudio* sounds = nullptr;
    std::vector<std::string> logLines;

private:
    std::int64_t liveBefore_ = 0;
    std::filesystem::path folder_;
    std::vector<std::string> savedRoots_;
    std::vector<std::string> savedSearchPaths_;
};

}  // namespace scenetest
