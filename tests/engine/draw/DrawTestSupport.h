#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/draw/Image.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "engine/store/FileLookup.h"
#include "tests/support/EngineTest.h"

namespace drawtest {

// The plain colours the tests paint and read back.
inline constexpr engine::Color4B kRed{255, 0, 0, 255};
inline constexpr engine::Color4B kGreen{0, 255, 0, 255};
inline constexpr engine::Color4B kBlue{0, 0, 255, 255};
inline constexpr engine::Color4B kWhite{255, 255, 255, 255};
inline constexpr engine::Color4B kBlack{0, 0, 0, 255};
inline constexpr engine::Color4B kClear{0, 0, 0, 0};

inline bool sameColour(engine::Color4B a, engine::Color4B b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline std::string show(engine::Color4B c) {
    // A char, not "(": GCC 12 at -O3 reads literal + string as an overlapping copy.
    return '(' + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ")";
}

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                    \
    EXPECT_TRUE(::drawtest::sameColour((actual), (expected), (tolerance)))                 \
        << "got " << ::drawtest::show(actual) << ", wanted " << ::drawtest::show(expected) \
        << " within " << (tolerance)

// A surface filled by a function of the pixel.
inline engine::SurfacePtr paint(int width, int height,
                                const std::function<engine::Color4B(int, int)>& colourAt) {
    engine::SurfacePtr surface = engine::createSurface(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                             static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < width; ++x) {
            row[x] = engine::packArgb(colourAt(x, y));
        }
    }
    return surface;
}

inline engine::SurfacePtr solid(int width, int height, engine::Color4B colour) {
    return paint(width, height, [colour](int, int) { return colour; });
}

// Four quadrants, so a test can tell which way up a picture was drawn: red top-left,
// green top-right, blue bottom-left, white bottom-right (as stored, rows top down).
inline engine::SurfacePtr quadrants(int width, int height) {
    return paint(width, height, [=](int x, int y) {
        const bool right = x >= width / 2;
        const bool bottom = y >= height / 2;
        if (!bottom) {
            return right ? engine::Color4B(0, 255, 0, 255) : engine::Color4B(255, 0, 0, 255);
        }
        return right ? engine::Color4B(255, 255, 255, 255) : engine::Color4B(0, 0, 255, 255);
    });
}

// An engine with a running scene on the manual clock, an offscreen 720 × 1280 renderer
// as the director's frame target, a scratch folder as asset root and writable folder,
// empty picture caches and the log captured.
class DrawTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("orchard-draw-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
        savedRoots_ = engine::files().assetRoots();
        savedSearchPaths_ = engine::files().searchPaths();
        engine::files().setAssetRoots({folder_.string()});
        engine::files().setSearchPaths({"pictures"});
        engine::files().setWritableFolder((folder_ / "writable").string());
        engine::textures().removeAllTextures();
        engine::spriteFrames().removeSpriteFrames();
        engine::setLogSink(
            [this](engine::LogLevel, std::string_view tag, std::string_view message) {
                logLines_.push_back(std::string(tag) + ": " + std::string(message));
            });
        renderer_ = engine::Renderer::createOffscreen(720, 1280);
        ASSERT_NE(renderer_, nullptr);
        engine::director().setFrameTarget(renderer_.get());
    }

    void TearDown() override {
        engine::director().setFrameTarget(nullptr);
        EngineTest::TearDown();
        engine::textures().removeAllTextures();
        engine::spriteFrames().removeSpriteFrames();
        renderer_.reset();
        engine::setLogSink({});
        engine::files().setAssetRoots(savedRoots_);
        engine::files().setSearchPaths(savedSearchPaths_);
        engine::files().setWritableFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Writes a picture under the scratch folder's search path and returns its name there.
    std::string writePicture(const std::string& name, SDL_Surface* surface,
                             engine::ImageFormat format = engine::ImageFormat::PNG) {
        std::filesystem::create_directories(folder_ / "pictures");
        std::string error;
        EXPECT_TRUE(engine::saveSurface(surface, (folder_ / "pictures" / name).string(), format,
                                        true, engine::AlphaKind::Straight, error))
            << error;
        return name;
    }

    void writeFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((folder_ / "pictures" / name).parent_path());
        std::FILE* out = std::fopen((folder_ / "pictures" / name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

    // Draws one frame of the running scene and reads it back.
    engine::Image frame() {
        runFrames(1);
        return renderer_->readPixels();
    }

    // The frame pixel showing scene point (x, y) with the 720 × 1280 design at scale 1.
    static engine::Color4B at(const engine::Image& image, float x, float y) {
        return image.at(static_cast<int>(x), static_cast<int>(1280.0f - y - 1.0f));
    }

    std::size_t logLinesContaining(const std::string& text) const {
        return static_cast<std::size_t>(std::count_if(
            logLines_.begin(), logLines_.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    std::filesystem::path folder_;
    std::vector<std::string> logLines_;
    std::unique_ptr<engine::Renderer> renderer_;

private:
    std::vector<std::string> savedRoots_;
    std::vector<std::string> savedSearchPaths_;
};

}  // namespace drawtest
