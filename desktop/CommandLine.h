#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// How a window is drawn. Automatic takes the GPU where there is a real one and the
// software renderer otherwise, including OpenGL drawn on the CPU (llvmpipe and the like),
// which the software renderer beats at launch, in memory and in CPU time.
enum class RendererChoice { Automatic, Software, Gpu };

// "auto", "software" or "gpu"; nothing for anything else.
std::optional<RendererChoice> rendererChoiceNamed(std::string_view name);
const char* nameOf(RendererChoice choice);

// The largest emulated frame: each side, and the pixels of the whole (4 bytes each, for
// the picture and again for a kept screenshot), so that no size asks for gigabytes.
inline constexpr int kMaxFrameSide = 4096;
inline constexpr long long kMaxFramePixels = 2160LL * 3840;

struct Options {
    // The emulated phone's frame in pixels; none means a default portrait frame.
    int frameWidth = 720;
    int frameHeight = 1280;
    bool frameGiven = false;
    std::string language;  // "en" or "zh"; empty means the locale decides
    std::string dataDir;   // empty means the XDG data folder
    std::string assetDir;  // empty means the shipped assets found beside the build
    bool offscreen = false;
    bool fullScreen = false;  // start full screen, whatever the last run left
    int frames = -1;          // frames to run before exiting; -1 runs until the window closes
    std::string screenshot;   // a .png, .jpg or .jpeg file
    RendererChoice renderer = RendererChoice::Automatic;
    bool rendererGiven = false;  // else ORCHARD_RENDERER may choose
    // Shows the host stand-in's full-screen advert where the game asks for one; without
    // it the request is only logged (a desktop has no advert network).
    bool adverts = false;
    // A level played at once instead of the menu, and the seed of its deal (the clock's
    // seconds when none is given).
    std::optional<int> level;
    // The stage of that level to start at, 1 for its first (level designers, the
    // figures of the largest stage).
    std::optional<int> stage;
    std::optional<unsigned> seed;
    // Writes what the player does to this file (--record), or plays a recording back
    // (--replay), taking its screen, language, level, seed, date and player's data.
    std::string record;
    std::string replay;
    // Draws one pass in this many (0, K, 2K, ...) and steps the others without drawing:
    // for programs that play the game and need no pictures. A recording keeps it.
    int drawEvery = 1;
    bool help = false;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // set when options is empty
};

ParseResult parseCommandLine(int argc, const char* const argv[]);
std::string usage(const std::string& program);

}  // namespace desktop
