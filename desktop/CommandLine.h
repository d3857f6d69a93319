#pragma once

#include <optional>
#include <string>

namespace desktop {

struct Options {
    // The emulated phone's frame in pixels; none means a default portrait frame.
    int frameWidth = 720;
    int frameHeight = 1280;
    bool frameGiven = false;
    std::string language;  // "en" or "zh"; empty means the locale decides
    std::string dataDir;   // empty means the XDG data folder
    std::string assetDir;  // empty means the shipped assets found beside the build
    bool offscreen = false;
    int frames = -1;  // frames to run before exiting; -1 runs until the window closes
    std::string screenshot;
    bool help = false;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // set when options is empty
};

ParseResult parseCommandLine(int argc, const char* const argv[]);
std::string usage(const std::string& program);

}  // namespace desktop
