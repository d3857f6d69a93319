#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ui/Widget.h"

namespace engine::ui {

// UI layout files: JSON under the ".csb" names the screens ask for, in the format
// "orchard-layout-1" described in docs/formats.md. The file is checked whole before
// anything is built; a malformed one gives nullptr and one log line naming the file and
// the offending field ("MainMenu.csb: children[2].position: expected an array of 2
// numbers"). A picture or frame that cannot be found is reported (one line each) and the
// widget is built without it.
inline constexpr std::string_view kLayoutFormat = "orchard-layout-1";
inline constexpr std::size_t kMaxLayoutBytes = std::size_t{4} << 20;
// Levels of "children" below the root.
inline constexpr int kMaxLayoutDepth = 32;
inline constexpr std::size_t kMaxLayoutNodes = 10000;

// Reads the layout through the file lookup and builds its tree; the root is autoreleased.
Widget* loadLayout(const std::string& name);
// The same from text already in memory; `nameForLog` names it in the log line.
Widget* loadLayoutFromText(std::string_view text, const std::string& nameForLog);

// Checks a layout without building anything or logging: "" when it is well formed,
// otherwise what is wrong, as the log line would say it after the file name.
std::string findLayoutError(std::string_view text);

}  // namespace engine::ui
