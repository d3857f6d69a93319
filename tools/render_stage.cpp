// render-stage: draws one stage of a shipped level offscreen, as the play scene builds it,
// and saves the frame as a PNG or JPEG. For looking at boards without playing to them.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace {

struct Options {
    int level = 0;
    int stage = 1;
    int width = 720;
    int height = 1280;
    unsigned seed = 1;
    int frames = 3;
    std::string assets = ORCHARD_ASSET_DIR;
    std::string out;
};

constexpr const char* kUsage =
    "usage: render-stage --level N [--stage K] [--screen WxH] [--seed S] [--frames F]\n"
    "                    [--assets DIR] --out FILE.png|FILE.jpg\n"
    "Draws stage K (1-based, default 1) of level N of game mode 1 on an emulated screen of\n"
    "W x H pixels (default 720x1280), dealt from random seed S (default 1), after F frames\n"
    "(default 3), and saves it as a PNG (.png) or JPEG (.jpg, .jpeg). Each side is at most\n"
    "4096 pixels, W x H at most 8294400 (2160x3840). DIR is the asset folder (default: the\n"
    "shipped one). Exits with 1 when the stage cannot be loaded (the picture then shows the\n"
    "message) or the file cannot be written whole (none is then left).\n";

// As the game's own frame limit: no size asks for gigabytes.
constexpr int kMaxSide = 4096;
constexpr long long kMaxPixels = 2160LL * 3840;

bool parseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

bool parseScreen(std::string_view text, int& width, int& height) {
    const auto x = text.find('x');
    return x != std::string_view::npos && parseInt(text.substr(0, x), width) &&
           parseInt(text.substr(x + 1), height) && width > 0 && height > 0 && width <= kMaxSide &&
           height <= kMaxSide && static_cast<long long>(width) * height <= kMaxPixels;
}

// Empty on success, else what is wrong.
std::string parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            return "missing value after " + std::string(arg);
        }
        const std::string_view value = argv[++i];
        int number = 0;
        if (arg == "--level" && parseInt(value, number) && number >= 1) {
            options.level = number;
        } else if (arg == "--stage" && parseInt(value, number) && number >= 1) {
            options.stage = number;
        } else if (arg == "--screen" && parseScreen(value, options.width, options.height)) {
        } else if (arg == "--seed" && parseInt(value, number) && number >= 0) {
            options.seed = static_cast<unsigned>(number);
        } else if (arg == "--frames" && parseInt(value, number) && number >= 1 && number <= 600) {
            options.frames = number;
        } else if (arg == "--assets" && !value.empty()) {
            options.assets = value;
        } else if (arg == "--out" && engine::imageFormatForName(value)) {
            options.out = value;
        } else {
            return "bad option " + std::string(arg) + " " + std::string(value);
        }
    }
    if (options.level == 0) {
        return "--level is required";
    }
    if (options.out.empty()) {
        return "--out is required";
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (const std::string error = parse(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "render-stage: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    engine::files().setAssetRoots({options.assets});
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "new_ui", "game_en"});
    // The player's stored data is neither read nor written.
    engine::installSettings(std::make_unique<engine::SettingsStore>());

    // As at launch: the screen's shape is asked before the design resolution is set.
    engine::ManualClock clock;
    engine::Director& director = engine::director();
    director.setClock(&clock);
    director.screen().setFrameSize(
        {static_cast<float>(options.width), static_cast<float>(options.height)});
    const bool tall = GlobalPlatform::isIphoneX();
    director.screen().setDesignResolution({720, 1280}, tall
                                                           ? engine::ResolutionPolicy::FixedWidth
                                                           : engine::ResolutionPolicy::FixedHeight);
    std::unique_ptr<engine::Renderer> renderer =
        engine::Renderer::createOffscreen(options.width, options.height);
    if (!renderer) {
        std::fprintf(stderr, "render-stage: cannot create a %dx%d offscreen surface\n",
                     options.width, options.height);
        return 1;
    }
    renderer->setClearColor({38, 84, 58, 255});
    director.setFrameTarget(renderer.get());
    engine::spriteFrames().addSpriteFramesWithFile("iconList.plist");

    GameManage::gameMode = 1;
    GameManage::gameLevel = options.level;
    GameManage::loadLevelData();

    srand(options.seed);
    engine::Scene* scene = engine::Scene::create();
    Game* game = Game::create();
    if (scene == nullptr || game == nullptr) {
        std::fprintf(stderr, "render-stage: cannot create the play scene\n");
        return 1;
    }
    scene->addChild(game);
    director.runWithScene(scene);
    game->stageIndex = options.stage - 1;
    game->GameLevelInit();

    director.mainLoop();  // the first frame only reads the clock
    for (int i = 0; i < options.frames; ++i) {
        clock.advance(engine::ManualClock::kFrame);
        director.mainLoop();
    }
    const bool saved =
        renderer->saveLastFrame(options.out, *engine::imageFormatForName(options.out));
    const bool loaded = game->isStageLoaded();
    std::printf("render-stage: level %d stage %d (%s), %d tiles, tileScale %.3f, %s screen%s%s\n",
                options.level, options.stage,
                loaded ? game->currentLayoutName().c_str() : "not loaded", game->stageTiles,
                static_cast<double>(game->tileScale), tall ? "tall" : "normal", saved ? " -> " : "",
                saved ? options.out.c_str() : "");
    director.setFrameTarget(nullptr);
    director.shutdownScenes();
    // A stage that cannot be loaded is drawn (with its message) but fails the command.
    return saved && loaded ? 0 : 1;
}
