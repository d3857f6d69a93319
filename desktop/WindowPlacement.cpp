/*
 * Keeps the window's place, size and full-screen state in a settings store, and adapts a
 * remembered placement to the displays present. Reading checks the values and gives up the whole
 * placement if one is bad, while writing checks nothing. fitToDisplays is a separate step that
 * touches no store and returns an adjusted copy.
 */
#include "desktop/WindowPlacement.h"

#include <algorithm>

#include "desktop/CommandLine.h"
#include "engine/store/SettingsStore.h"

namespace desktop {
namespace {

constexpr const char* kX = "x";
constexpr const char* kY = "y";
constexpr const char* kWidth = "width";
constexpr const char* kHeight = "height";
constexpr const char* kFullScreen = "fullscreen";
// Far beyond any desktop's coordinates: a value out there was not written by us.
constexpr int kFarthestPlace = 1 << 20;
// The strip at the top of a window that the player drags it by.
constexpr int kTitleBarHeight = 32;

bool sideFits(int side) {
    return side >= kSmallestWindowSide && side <= 4 * kMaxFrameSide;
}

// Both limits are excluded, so readWindowPlacement can use -kFarthestPlace as its mark for a
// missing place.
bool placeFits(int place) {
    return place > -kFarthestPlace && place < kFarthestPlace;
}

// The shared area, or 0 when the rectangles are apart or only touch. Both sides are tested because
// two negative ones would multiply to a positive area.
long long overlap(const SDL_Rect& a, const SDL_Rect& b) {
    const long long w = std::min<long long>(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min<long long>(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::optional<WindowPlacement> readWindowPlacement(const engine::SettingsStore& store) {
    constexpr int kMissing = -kFarthestPlace;
    WindowPlacement placement;
    placement.x = store.getInteger(kX, kMissing);
    placement.y = store.getInteger(kY, kMissing);
    // The default 0, like the -1 for full screen, fails the checks below, so an absent key counts
    // as a bad value.
    placement.width = store.getInteger(kWidth, 0);
    placement.height = store.getInteger(kHeight, 0);
    const int fullScreen = store.getInteger(kFullScreen, -1);
    if (!placeFits(placement.x) || !placeFits(placement.y) || !sideFits(placement.width) ||
        !sideFits(placement.height) || (fullScreen != 0 && fullScreen != 1)) {
        return std::nullopt;
    }
    placement.fullScreen = fullScreen == 1;
    return placement;
}

bool writeWindowPlacement(engine::SettingsStore& store, const WindowPlacement& placement) {
    store.setInteger(kX, placement.x);
    store.setInteger(kY, placement.y);
    store.setInteger(kWidth, placement.width);
    store.setInteger(kHeight, placement.height);
    store.setInteger(kFullScreen, placement.fullScreen ? 1 : 0);
    return store.flush();
}

WindowPlacement fitToDisplays(const WindowPlacement& remembered,
                              const std::vector<SDL_Rect>& displays) {
    if (displays.empty()) {
        return remembered;
    }
    WindowPlacement fitted = remembered;
    // The two limits are found separately and may come from different displays.
    int widest = 0;
    int tallest = 0;
    for (const SDL_Rect& display : displays) {
        widest = std::max(widest, display.w);
        tallest = std::max(tallest, display.h);
    }
    // The inner max keeps the bounds in order when even the widest display is narrower than
    // kSmallestWindowSide.
    fitted.width =
        std::clamp(fitted.width, kSmallestWindowSide, std::max(kSmallestWindowSide, widest));
    fitted.height =
        std::clamp(fitted.height, kSmallestWindowSide, std::max(kSmallestWindowSide, tallest));
    const SDL_Rect titleBar{fitted.x, fitted.y, fitted.width, kTitleBarHeight};
    const long long whole = static_cast<long long>(titleBar.w) * titleBar.h;
    // For an 800 wide window the bar covers 800 x 32 = 25600, so at least 12800 must lie on a
    // single display; parts on two displays are not added up.
    const bool reachable = std::any_of(displays.begin(), displays.end(), [&](const SDL_Rect& d) {
        return overlap(titleBar, d) * 2 >= whole;
    });
    if (!reachable) {
        const SDL_Rect& first = displays.front();
        fitted.x = first.x + (first.w - fitted.width) / 2;
        // A window taller than the display starts at its top edge, so the title bar is not pushed
        // above it.
        fitted.y = first.y + std::max(0, (first.h - fitted.height) / 2);
    }
    return fitted;
}

}  // namespace desktop
