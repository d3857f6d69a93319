/*
 * Prepares the process-wide engine for tools that draw the game without a window, and reads their
 * command lines. The option helpers report trouble as text, an empty string meaning success, and
 * answerCommandLine turns that text into an exit code. The OffscreenRun constructor hands the
 * shared director a clock and a renderer that the object itself owns, so the director must not use
 * them once the object is gone. run() moves that clock one step before each loop turn, and
 * finish() detaches the renderer before freeing it.
 */
#include "tools/OffscreenRun.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"

namespace offscreen {

// Help is recognised when it is the sole argument; next to other arguments "--help" goes to
// `parse` like any other name.
std::optional<int> answerCommandLine(const char* tool, const char* usage, int argc, char** argv,
                                     const std::function<std::string()>& parse) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (const std::string error = parse(); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", tool, error.c_str(), usage);
        return 2;
    }
    return std::nullopt;
}

std::string walkOptions(
    int argc, char** argv, std::initializer_list<std::string_view> flags,
    std::initializer_list<std::string_view> required,
    const std::function<std::string(std::string_view name, std::string_view value)>& take) {
    // A name is recorded after `take` has accepted it, so a required option counts as present once
    // its value was good.
    std::vector<std::string_view> taken;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        std::string_view value;
        if (std::find(flags.begin(), flags.end(), name) == flags.end()) {
            if (i + 1 >= argc) {
                return "missing value after " + std::string(name);
            }
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with dashes.
            value = argv[++i];
        }
        if (std::string error = take(name, value); !error.empty()) {
            return error;
        }
        taken.push_back(name);
    }
    for (std::string_view name : required) {
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) {
            return std::string(name) + " is required";
        }
    }
    return {};
}

std::string badOption(std::string_view name, std::string_view value) {
    return "bad option " + std::string(name) + " " + std::string(value);
}

// from_chars skips no spaces and takes no plus sign, and an empty or overflowing text gives an
// error. The end check refuses trailing text: "12px" parses 12 but stops at the "p".
bool parseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

// The product is widened before multiplying, since two sides that each fit an int, such as 65536 x
// 65536, can overflow one. The outputs may already be written when the size is refused.
bool parseSize(std::string_view text, int& width, int& height, int maxSide, long long maxPixels) {
    const auto x = text.find('x');
    return x != std::string_view::npos && parseInt(text.substr(0, x), width) &&
           parseInt(text.substr(x + 1), height) && width > 0 && height > 0 && width <= maxSide &&
           height <= maxSide && static_cast<long long>(width) * height <= maxPixels;
}

OffscreenRun::OffscreenRun(std::string tool, const std::string& assets,
                           const std::string& languageFolder, int width, int height)
    : tool_(std::move(tool)) {
    engine::files().setAssetRoots({assets});
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "new_ui", languageFolder});
    engine::installSettings(std::make_unique<engine::SettingsStore>());

    // As at launch: the screen's shape is asked before the design resolution is set.
    engine::Director& director = engine::director();
    director.setClock(&clock_);
    director.screen().setFrameSize({static_cast<float>(width), static_cast<float>(height)});
    tall_ = GlobalPlatform::isIphoneX();
    director.screen().setDesignResolution({720, 1280}, tall_
                                                           ? engine::ResolutionPolicy::FixedWidth
                                                           : engine::ResolutionPolicy::FixedHeight);
    renderer_ = engine::Renderer::createOffscreen(width, height);
    if (!renderer_) {
        std::fprintf(stderr, "%s: cannot create a %dx%d offscreen surface\n", tool_.c_str(), width,
                     height);
        return;
    }
    director.setFrameTarget(renderer_.get());
}

OffscreenRun::~OffscreenRun() {
    finish();
}

void OffscreenRun::run(int frames) {
    if (!started_) {
        started_ = true;
        engine::director().mainLoop();
    }
    for (int i = 0; i < frames; ++i) {
        clock_.advance(engine::ManualClock::kFrame);
        engine::director().mainLoop();
    }
}

void OffscreenRun::finish() {
    // The renderer doubles as the "still open" mark: after a failed constructor or an earlier
    // finish() there is nothing to undo, so the destructor may call this again.
    if (!renderer_) {
        return;
    }
    // The director holds a plain pointer to the renderer, so it is cleared first; the scenes then
    // close while the renderer still exists.
    engine::director().setFrameTarget(nullptr);
    engine::director().shutdownScenes();
    renderer_.reset();
}

}  // namespace offscreen
