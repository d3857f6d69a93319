// render-screen: draws the main menu or the level chooser offscreen, as the game builds
// them on a given screen in a given language, and saves the frame as a PNG. For looking at
// the screens on screen shapes and in languages the desk does not have.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/store/SettingsStore.h"
#include "platform/HostCalls.h"
#include "screens/ChooseLayer.h"
#include "screens/MainMenuLayer.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/support/FakeHost.h"
#include "tools/OffscreenRun.h"

namespace {

// The defaults stand for whatever the command line leaves out. screen and out start empty, since
// the usage text makes both mandatory.
struct Options {
    std::string screen;
    int width = 720;
    int height = 1280;
    bool chinese = false;
    int won = 0;
    int level = 1;
    bool prompts = false;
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

using offscreen::parseInt;

// No side asks for more than this much memory.
constexpr int kMaxSide = 8192;
// The cast makes the product long long. 8192 x 8192 is 67108864 pixels, which two sides within
// kMaxSide cannot exceed.
constexpr long long kMaxPixels = static_cast<long long>(kMaxSide) * kMaxSide;

// Empty on success, else what is wrong.
std::string parse(int argc, char** argv, Options& options) {
    // The callback takes one option with its value, stores it through the captured reference, and
    // answers with an empty string or with what is wrong.
    return offscreen::walkOptions(
        argc, argv, {"--prompts"}, {"--screen", "--out"},
        [&options](std::string_view arg, std::string_view value) -> std::string {
            // The branches test name and value together, so a known option with a bad value, such
            // as --lang fr, falls through to the last else and is reported there.
            int number = 0;
            if (arg == "--prompts") {
                options.prompts = true;
            } else if (arg == "--screen" && (value == "menu" || value == "chooser")) {
                options.screen = value;
            } else if (arg == "--size") {
                if (!offscreen::parseSize(value, options.width, options.height, kMaxSide,
                                          kMaxPixels)) {
                    return "bad size " + std::string(value);
                }
            } else if (arg == "--lang" && (value == "en" || value == "cn")) {
                options.chinese = value == "cn";
            } else if (arg == "--won" && parseInt(value, number) && number >= 0 && number <= 500) {
                // The range bounds the run of '3' characters that main builds from this count.
                options.won = number;
            } else if (arg == "--level" && parseInt(value, number) && number >= 1) {
                options.level = number;
            } else if (arg == "--seconds" && parseInt(value, number) && number >= 0 &&
                       number <= 60) {
                // The value is read as a whole number, so the half second is had by leaving the
                // option out.
                options.seconds = number;
            } else if (arg == "--assets" && !value.empty()) {
                options.assets = value;
            } else if (arg == "--out" && !value.empty()) {
                options.out = value;
            } else {
                return offscreen::badOption(arg, value);
            }
            return {};
        });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // A returned exit code ends the program here, before any host or renderer exists. Otherwise
    // the lambda has filled options and the run goes on.
    if (const auto exit = offscreen::answerCommandLine(
            "render-screen", kUsage, argc, argv, [&] { return parse(argc, argv, options); })) {
        return *exit;
    }

    // Declared ahead of installHost and run, so it is destroyed after both of them. Its isZh
    // answer and the picture folder given to run both come from options.chinese, which keeps the
    // language the screens ask for in step with the pictures.
    testing_support::FakeHost host;
    host.addBridgeMethods();
    host.answer("isZh", "()I", std::int32_t{options.chinese ? 1 : 0});
    const platform::ScopedHostCalls installHost(host);

    offscreen::OffscreenRun run("render-screen", options.assets,
                                options.chinese ? "game_cn" : "game_en", options.width,
                                options.height);
    if (!run.ready()) {
        return 1;
    }

    GameManage::getInstance();
    engine::armatureData().waitForBackgroundLoads();
    auto& store = engine::settings();
    // One '3' for each level won, then a full record of zeros: --won 3 stores "333" followed by
    // kStarRecordLength zeros, and --won 0 stores the zeros alone.
    store.setString(settings_keys::everyPlayedStarKey(1),
                    std::string(static_cast<std::size_t>(options.won), '3') +
                        std::string(settings_keys::kStarRecordLength, '0'));
    // Stamping the three daily panels with today's date makes them not due, so the screen comes up
    // without them. This has to happen before the scene is created and run.
    if (!options.prompts) {
        GameManage::writeSignInTime();
        GameManage::writeChoujiangTime();
        GameManage::writeJumpAdsTime();
        store.setInteger(settings_keys::kFirstChoose, 1);
    }
    // The mode comes first because loadLevelData picks the catalogue by it.
    GameManage::gameMode = 1;
    GameManage::loadLevelData();
    GameManage::gameLevel = options.level;

    // parse lets through just menu and chooser, so anything but menu is the chooser here.
    engine::Scene* scene = options.screen == "menu" ? MainMenuLayer::scene() : ChooseLayer::scene();
    if (scene == nullptr) {
        std::fprintf(stderr, "render-screen: cannot create the %s\n", options.screen.c_str());
        return 1;
    }
    engine::director().runWithScene(scene);
    // Seconds become frames at 60 a second: 0.5 gives 30. With --seconds 0 the product is 0, and
    // max raises it to 1 so that there is a frame to save.
    run.run(std::max(1, static_cast<int>(options.seconds * 60.0)));
    // A failed save does not stop the clean-up below. It drops the file name from the printed line
    // and turns the exit status into 1.
    const bool saved = run.renderer().saveLastFrame(options.out);
    std::printf("render-screen: %s, %dx%d %s screen, %s%s%s\n", options.screen.c_str(),
                options.width, options.height, run.tall() ? "tall" : "normal",
                options.chinese ? "Chinese" : "English", saved ? " -> " : "",
                saved ? options.out.c_str() : "");
    run.finish();
    engine::armatureData().clear();
    return saved ? 0 : 1;
}
