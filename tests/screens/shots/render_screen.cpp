// render-screen: draws the main menu or the level chooser offscreen, as the game builds
// them on a given screen in a given language, and saves the frame as a PNG. For looking at
// the screens on screen shapes and in languages the desk does not have.
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "screens/ChooseLayer.h"
#include "screens/MainMenuLayer.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/support/FakeHost.h"

namespace {

// The defaults stand for options left off the command line. The empty screen and out mean "not
// given", and parse refuses to finish while either is still empty.
struct Options {
    std::string screen;
    int width = 720;
    int height = 1280;
    bool chinese = false;
    int won = 0;
    int level = 1;
    bool prompts = false;
    // Half a second can be had only by leaving --seconds out, since parse takes whole numbers
    // there.
    double seconds = 0.5;
    std::string assets = ORCHARD_ASSET_DIR;
    std::string out;
};

constexpr const char* kUsage =
    "usage: render-screen --screen menu|chooser [--size WxH] [--lang en|cn] [--won N]\n"
    "                     [--level L] [--prompts] [--seconds S] [--assets DIR] --out FILE.png\n"
    "Draws the main menu or the level chooser on an emulated screen of W x H pixels\n"
    "(default 720x1280) in English or Chinese, with levels 1 to N won (default none) and L\n"
    "the last chosen level, S seconds after it appeared (default 0.5). The daily panels are\n"
    "left out unless --prompts is given.\n";

// True only when the whole text is one decimal int. For "12a" from_chars stops at the a, so last
// differs from end and the answer is false although value already holds 12; empty text and numbers
// too large for an int come back as errors. A caller must not use value after a false.
bool parseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

// Returns an empty string on success and otherwise the message for the user. Options are written
// as they are met, so a repeated one takes its last value and a failed parse leaves them partly
// filled.
std::string parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--prompts") {
            options.prompts = true;
            continue;
        }
        // Past this point each option needs a value, which is why the valueless --prompts is
        // handled above. Without this test the read below would run past the last argument.
        if (i + 1 >= argc) {
            return "missing value after " + std::string(arg);
        }
        const std::string_view value = argv[++i];
        int number = 0;
        // Each branch tests the name and the value together, so a known option with an
        // unacceptable value falls through to the "bad option" answer at the end.
        if (arg == "--screen" && (value == "menu" || value == "chooser")) {
            options.screen = value;
        } else if (arg == "--size") {
            // For "1080x2340" the x is at index 4, giving 1080 and 2340. A text without an x stops
            // at the first test, before substr is asked to start after it, and "10x20x30" fails
            // because "20x30" is not a whole number.
            const auto x = value.find('x');
            if (x == std::string_view::npos || !parseInt(value.substr(0, x), options.width) ||
                !parseInt(value.substr(x + 1), options.height) || options.width <= 0 ||
                options.height <= 0 || options.width > 8192 || options.height > 8192) {
                return "bad size " + std::string(value);
            }
        } else if (arg == "--lang" && (value == "en" || value == "cn")) {
            options.chinese = value == "cn";
        } else if (arg == "--won" && parseInt(value, number) && number >= 0 && number <= 500) {
            options.won = number;
        } else if (arg == "--level" && parseInt(value, number) && number >= 1) {
            options.level = number;
        } else if (arg == "--seconds" && parseInt(value, number) && number >= 0 && number <= 60) {
            options.seconds = number;
        } else if (arg == "--assets" && !value.empty()) {
            options.assets = value;
        } else if (arg == "--out" && !value.empty()) {
            options.out = value;
        } else {
            return "bad option " + std::string(arg) + " " + std::string(value);
        }
    }
    // Required options are checked after the loop because they may come in any order.
    if (options.screen.empty()) {
        return "--screen is required";
    }
    if (options.out.empty()) {
        return "--out is required";
    }
    return {};
}

}  // namespace

// Exits with 0 when the picture is saved or help is asked for, 2 for a bad command line, and 1
// when the surface, the scene or the file cannot be made.
int main(int argc, char** argv) {
    Options options;
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (const std::string error = parse(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "render-screen: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    // The host must answer before game code runs, because the language is asked of it. It is
    // declared before its installer, so it is still alive when the installer is destroyed.
    testing_support::FakeHost host;
    host.addBridgeMethods();
    host.answer("isZh", "()I", std::int32_t{options.chinese ? 1 : 0});
    const platform::ScopedHostCalls installHost(host);

    engine::files().setAssetRoots({options.assets});
    engine::files().setSearchPaths(
        {"data", "gameui", "sound", "effect", "new_ui", options.chinese ? "game_cn" : "game_en"});
    // The player's stored data is neither read nor written.
    engine::installSettings(std::make_unique<engine::SettingsStore>());

    // Time moves only by the advance calls below, so the same options step through the same
    // moments on a fast or a slow machine.
    engine::ManualClock clock;
    engine::Director& director = engine::director();
    director.setClock(&clock);
    director.screen().setFrameSize(
        {static_cast<float>(options.width), static_cast<float>(options.height)});
    // A tall screen keeps the 720 design width and gains height: 1080x2340 is scaled by 1.5 and
    // shows 1560 design units from bottom to top. Other screens keep the 1280 height.
    const bool tall = GlobalPlatform::isIphoneX();
    director.screen().setDesignResolution({720, 1280}, tall
                                                           ? engine::ResolutionPolicy::FixedWidth
                                                           : engine::ResolutionPolicy::FixedHeight);
    std::unique_ptr<engine::Renderer> renderer =
        engine::Renderer::createOffscreen(options.width, options.height);
    if (!renderer) {
        std::fprintf(stderr, "render-screen: cannot create a %dx%d offscreen surface\n",
                     options.width, options.height);
        return 1;
    }
    director.setFrameTarget(renderer.get());

    // Launch queues animations on a background loader. Waiting for it here keeps the drawn frames
    // from depending on how far the loader has got.
    GameManage::getInstance();
    engine::armatureData().waitForBackgroundLoads();
    auto& store = engine::settings();
    // One digit per level: with two levels won the record begins "33" and goes on in zeros. The
    // zeros are a full record's length, so the text is long enough for any N.
    store.setString(settings_keys::everyPlayedStarKey(1),
                    std::string(static_cast<std::size_t>(options.won), '3') +
                        std::string(settings_keys::kStarRecordLength, '0'));
    // Stamping today as done makes the daily checks answer "not due", so the panels stay away from
    // the picture.
    if (!options.prompts) {
        GameManage::writeSignInTime();
        GameManage::writeChoujiangTime();
        GameManage::writeJumpAdsTime();
        store.setInteger(settings_keys::kFirstChoose, 1);
    }
    GameManage::gameMode = 1;
    GameManage::loadLevelData();
    GameManage::gameLevel = options.level;

    // parse lets through just the two names, so anything but menu is the chooser here.
    engine::Scene* scene = options.screen == "menu" ? MainMenuLayer::scene() : ChooseLayer::scene();
    if (scene == nullptr) {
        std::fprintf(stderr, "render-screen: cannot create the %s\n", options.screen.c_str());
        return 1;
    }
    director.runWithScene(scene);
    director.mainLoop();  // the first frame only reads the clock
    // Sixty frames a second: the default 0.5 gives 30, and 0 seconds still gives one, so there is
    // a frame to save.
    const int frames = std::max(1, static_cast<int>(options.seconds * 60.0));
    for (int i = 0; i < frames; ++i) {
        clock.advance(engine::ManualClock::kFrame);
        director.mainLoop();
    }
    const bool saved = renderer->saveLastFrame(options.out);
    std::printf("render-screen: %s, %dx%d %s screen, %s%s%s\n", options.screen.c_str(),
                options.width, options.height, tall ? "tall" : "normal",
                options.chinese ? "Chinese" : "English", saved ? " -> " : "",
                saved ? options.out.c_str() : "");
    // The director holds a plain pointer to the renderer, so it is dropped before the renderer is
    // destroyed at the end of main. Scenes are shut down before the animation data they may be
    // using is cleared.
    director.setFrameTarget(nullptr);
    director.shutdownScenes();
    engine::armatureData().clear();
    return saved ? 0 : 1;
}
