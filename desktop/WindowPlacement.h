#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

namespace engine {
class SettingsStore;
}

namespace desktop {

// Where the window was and how large, and whether it filled the screen: remembered between
// runs in a file of the shell's own in the data folder ("window.json"), never among the
// player's settings. The file is a settings-store file, so a damaged one is set aside and
// the window opens as on a first run.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullScreen = false;

    bool operator==(const WindowPlacement&) const = default;
};

inline constexpr const char* kWindowPlacementFile = "window.json";
// No window is smaller than this, nor larger than the largest frame.
inline constexpr int kSmallestWindowSide = 120;

// The stored placement; none when nothing usable is stored (never stored, a damaged file,
// a size out of bounds).
std::optional<WindowPlacement> readWindowPlacement(const engine::SettingsStore& store);
// Stores it and saves the file; false when the file could not be written.
bool writeWindowPlacement(engine::SettingsStore& store, const WindowPlacement& placement);

// The placement a window opens at, given the remembered one and the displays' usable
// areas: the remembered size kept within the largest display, and its place kept when most
// of its title bar lies on some display, else centred on the first.
WindowPlacement fitToDisplays(const WindowPlacement& remembered,
                              const std::vector<SDL_Rect>& displays);

}  // namespace desktop
