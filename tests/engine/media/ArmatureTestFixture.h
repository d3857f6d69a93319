/*
 * Shared support for the media tests: a fixture that gives each test its own content folder and a
 * captured log, and a canvas that records draw calls instead of painting. Set-up redirects the
 * global file lookup to the scratch folder and saves the old settings; tear-down empties the
 * global caches and puts the settings back, so tests do not see each other's data. Derived
 * fixtures that override set-up must call this one before writing files.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Canvas.h"
#include "engine/core/Log.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/ParticleSystem.h"
#include "engine/store/FileLookup.h"
#include "tests/support/EngineTest.h"

namespace media_test {

// A running scene on the manual clock, content files in a scratch folder searched as
// "effect", and the log captured. Caches the media module fills are emptied afterwards.
class MediaTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        testsupport::EngineTest::SetUp();
        // The counter separates tests within one process, and the process id separates test
        // programs running side by side, so no two share a folder.
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = std::filesystem::temp_directory_path() /
                   ("orchard-media-" + std::to_string(::getpid()) + "-" +
                    std::to_string(++counter) + "-" + info->name());
        std::filesystem::create_directories(scratch_ / "effect");
        savedRoots_ = engine::files().assetRoots();
        savedPaths_ = engine::files().searchPaths();
        // With this root and search path, a bare name such as "one.ExportJson" is looked up in the
        // folder that writeFile fills.
        engine::files().setAssetRoots({scratch_.string()});
        engine::files().setSearchPaths({"effect"});
        // The sink captures the fixture, so it has to be replaced before the fixture is destroyed.
        // Tag and text are joined into one entry, which makes the number of entries the number of
        // log calls.
        engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
            logLines_.push_back(std::string(tag) + ": " + std::string(text));
        });
    }

    void TearDown() override {
        // Removed first, since a hook set by a test may refer to that test's locals, which are
        // gone by now.
        engine::armatureData().setBackgroundLoadGate({});
        engine::armatureData().clear();
        engine::ParticleSystem::removeCachedConfigs();
        testsupport::EngineTest::TearDown();
        engine::spriteFrames().removeSpriteFrames();
        engine::textures().removeAllTextures();
        engine::files().setAssetRoots(savedRoots_);
        engine::files().setSearchPaths(savedPaths_);
        engine::setLogSink({});
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // tear-down.
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }

    void writeFile(const std::string& name, const std::string& text) {
        // An existing file is replaced, and the stream closes on return, so a load started
        // afterwards sees the complete text.
        std::ofstream out(scratch_ / "effect" / name, std::ios::binary);
        out << text;
    }

    // A plain picture of the given size, as a named frame.
    static void addFrame(const std::string& name, int width, int height) {
        engine::Texture* texture =
            engine::Texture::createWithSurface(engine::createSurface(width, height));
        // A fatal assertion leaves only this function, so the calling test goes on without the
        // frame.
        ASSERT_NE(texture, nullptr);
        engine::SpriteFrame* frame = engine::SpriteFrame::createWithTexture(
            texture, engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
        ASSERT_NE(frame, nullptr);
        engine::spriteFrames().addSpriteFrame(frame, name);
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            // A fixed sixtieth of a second per frame keeps results independent of real time.
            engine::director().stepFrame(1.0f / 60);
        }
    }

    std::vector<std::string>& logLines() { return logLines_; }
    const std::filesystem::path& scratch() const { return scratch_; }

private:
    std::filesystem::path scratch_;
    std::vector<std::string> savedRoots_;
    std::vector<std::string> savedPaths_;
    std::vector<std::string> logLines_;
};

// Records what is drawn, in order.
class RecordingCanvas : public engine::Canvas {
public:
    struct Draw {
        std::uint64_t texture;
        engine::AffineTransform world;
        engine::Size size;
        engine::Color4B tint;
    };
    void fillRect(const engine::AffineTransform& world, engine::Size size,
                  engine::Color4B color) override {
        // Plain fills have no texture, so 0 stands in that field. They go to a separate list,
        // which means the order between fills and textured draws is not kept.
        fills.push_back({0, world, size, color});
    }
    void drawTexture(const engine::Texture& texture, const engine::Rect&,
                     const engine::AffineTransform& world, engine::Size size,
                     engine::Color4B tint) override {
        draws.push_back({texture.getId(), world, size, tint});
    }
    std::vector<Draw> draws;
    std::vector<Draw> fills;
};

}  // namespace media_test
