#pragma once

// Screenshot tests of the game's screens: every case is drawn offscreen on one screen shape
// in one language, and the frames looked at can be kept for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/draw/Image.h"
#include "engine/draw/Renderer.h"
#include "engine/store/FileLookup.h"
#include "tests/support/Colours.h"

namespace testsupport {

struct ShotCase {
    int width;
    int height;
    const char* language;  // the picture folder of the host's language

    bool chinese() const { return std::string(language) == "game_cn"; }
};

// How a failing case names its shape.
inline void PrintTo(const ShotCase& shot, std::ostream* out) {
    *out << shot.width << "x" << shot.height << " " << shot.language;
}

// A phone-shaped screen and a tall one, in both languages.
inline auto everyShape() {
    return ::testing::Values(ShotCase{720, 1280, "game_en"}, ShotCase{720, 1280, "game_cn"},
                             ShotCase{1080, 2340, "game_en"}, ShotCase{1080, 2340, "game_cn"});
}

// "720x1280_en" and the like.
inline std::string shotName(const ::testing::TestParamInfo<ShotCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           (info.param.language + 5);
}

// What shows of `under` through the panels' veil laid in `alpha`.
inline engine::Color4B veiled(engine::Color4B under, std::uint8_t alpha) {
    const float a = alpha / 255.0f;
    const auto mix = [a](int below, int veil) {
        return static_cast<std::uint8_t>(below * (1.0f - a) + veil * a + 0.5f);
    };
    return {mix(under.r, 32), mix(under.g, 42), mix(under.b, 54), 255};
}

// A screenshot test over `Fixture`, a test of the game on the manual clock with a host
// stand-in named `host`. Each case sets its screen shape as launch does (the design width
// fills a tall screen) and its language. Only the frames looked at are drawn: a tall frame
// costs a lot on the software renderer. With the environment variable the test names set
// to a folder, the frames it keeps are saved there.
template <class Fixture>
class ShotTest : public Fixture, public ::testing::WithParamInterface<ShotCase> {
protected:
    explicit ShotTest(const char* keepFolderVariable) : keepFolderVariable_(keepFolderVariable) {}

    void SetUp() override {
        Fixture::SetUp();
        const ShotCase& c = this->GetParam();
        engine::director().screen().setFrameSize(
            {static_cast<float>(c.width), static_cast<float>(c.height)});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedWidth);
        renderer_ = engine::Renderer::createOffscreen(c.width, c.height);
        ASSERT_NE(renderer_, nullptr);
        this->host.answer("isZh", "()I", std::int32_t{c.chinese() ? 1 : 0});
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", c.language});
    }

    void TearDown() override {
        Fixture::TearDown();
        renderer_.reset();
    }

    bool chinese() const { return this->GetParam().chinese(); }

    // Runs one frame, drawn into the shot; its pixels.
    engine::Image draw() {
        engine::director().setFrameTarget(renderer_.get());
        this->runFrames(1);
        engine::director().setFrameTarget(nullptr);
        return renderer_->readPixels();
    }

    // The pixel showing a design point of the visible area.
    engine::Color4B at(const engine::Image& image, engine::Vec2 point) const {
        const ShotCase& shot = this->GetParam();
        const float scale = static_cast<float>(shot.width) / 720.0f;
        return image.at(static_cast<int>(point.x * scale),
                        shot.height - 1 - static_cast<int>(point.y * scale));
    }

    // Saves the last frame drawn as "<what>-<W>x<H>-<en|cn>.png" in the folder the test's
    // variable names; nothing when it is not set.
    void keep(const std::string& what) const {
        const char* folder = std::getenv(keepFolderVariable_);
        if (folder == nullptr) {
            return;
        }
        const ShotCase& c = this->GetParam();
        const std::string file = std::string(folder) + "/" + what + "-" + std::to_string(c.width) +
                                 "x" + std::to_string(c.height) + "-" + (chinese() ? "cn" : "en") +
                                 ".png";
        EXPECT_TRUE(renderer_->saveLastFrame(file)) << file;
    }

    // At each point the screen drawn before shows through a veil in `alpha`.
    void expectVeiledAt(const engine::Image& before, const engine::Image& after, std::uint8_t alpha,
                        std::initializer_list<engine::Vec2> points) const {
        for (engine::Vec2 point : points) {
            EXPECT_TRUE(coloursNear(at(after, point), veiled(at(before, point), alpha), 3))
                << "at " << point.x << ", " << point.y;
        }
    }

    // A panel's part is drawn whole, not veiled: its middle is not the screen drawn before
    // seen through the veil there.
    void expectBodyDrawn(const engine::Image& before, const engine::Image& after,
                         const engine::Node* body, std::uint8_t alpha) const {
        ASSERT_NE(body, nullptr);
        const engine::Size size = body->getContentSize();
        const engine::Vec2 middle = body->convertToWorldSpace({size.width / 2, size.height / 2});
        EXPECT_FALSE(coloursNear(at(after, middle), veiled(at(before, middle), alpha), 6));
    }

private:
    const char* keepFolderVariable_;
    std::unique_ptr<engine::Renderer> renderer_;
};

}  // namespace testsupport
