#pragma once

#include <optional>
#include <string>

#include "engine/draw/FontLibrary.h"

namespace engine {

// The installed font that fontconfig finds for `family` and the language of `text`, one
// that covers every character of the text when any installed font does (so Chinese text
// asked for in a Latin family gets a Chinese font). nullopt when no font is installed.
std::optional<FontFace> findInstalledFont(const std::string& family, const std::string& text);

}  // namespace engine
