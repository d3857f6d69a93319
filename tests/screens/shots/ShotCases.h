#pragma once

// The screen shapes and languages every screenshot test of the panels is drawn in, and
// how a design point of the visible area lands on a frame of one of them.
#include <gtest/gtest.h>

#include <string>

#include "engine/draw/Image.h"

namespace shottest {

struct ShotCase {
    int width;
    int height;
    const char* language;  // the picture folder of the host's language

    bool chinese() const { return std::string(language) == "game_cn"; }
};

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

// The pixel showing a design point of the visible area, with the design width filling
// the frame (launch's policy on a tall screen).
inline engine::Color4B pixelAt(const ShotCase& shot, const engine::Image& image,
                               engine::Vec2 point) {
    const float scale = static_cast<float>(shot.width) / 720.0f;
    return image.at(static_cast<int>(point.x * scale),
                    shot.height - 1 - static_cast<int>(point.y * scale));
}

}  // namespace shottest
