// render-stage: draws one stage of a shipped level offscreen, as the play scene builds it,
// and saves the frame as a PNG or JPEG. For looking at boards without playing to them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/DataFolder.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/store/FileLookup.h"
#include "engine/store/PathContainment.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"
#include "tools/OffscreenRun.h"

namespace {

// What the command line sets, with the defaults the usage text names. The stage is 1-based here,
// and level 0 stands for not given, as parse takes levels from 1 up.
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
    "message) or the file cannot be written whole (none is then left), and with 2 for a wrong\n"
    "option or a FILE in the game's data folder.\n";

// As the game's own frame limit: no size asks for gigabytes.
constexpr int kMaxSide = 4096;
// A second limit beside the side length: 4096 x 4096 keeps within kMaxSide but has 16777216
// pixels, twice what is allowed, while 4096 x 2025 is exactly at the limit.
constexpr long long kMaxPixels = 2160LL * 3840;

using offscreen::parseInt;

// Empty on success, else what is wrong.
std::string parse(int argc, char** argv, Options& options) {
    // The callback gets one option with its value and returns an empty text to accept it. Name and
    // range are tested in the same condition, so a known option with a bad value, such as --frames
    // 0, drops to badOption just like an unknown one.
    return offscreen::walkOptions(
        argc, argv, {}, {"--level", "--out"},
        [&options](std::string_view arg, std::string_view value) -> std::string {
            int number = 0;
            if (arg == "--level" && parseInt(value, number) && number >= 1) {
                options.level = number;
            } else if (arg == "--stage" && parseInt(value, number) && number >= 1) {
                options.stage = number;
            } else if (arg == "--screen" &&
                       offscreen::parseSize(value, options.width, options.height, kMaxSide,
                                            kMaxPixels)) {
            } else if (arg == "--seed" && parseInt(value, number) && number >= 0) {
                options.seed = static_cast<unsigned>(number);
            } else if (arg == "--frames" && parseInt(value, number) && number >= 1 &&
                       number <= 600) {
                options.frames = number;
            } else if (arg == "--assets" && !value.empty()) {
                options.assets = value;
            } else if (arg == "--out" && engine::imageFormatForName(value)) {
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
    // A value here means the command is already answered, and it is the exit status; otherwise the
    // options are filled in.
    if (const auto exit = offscreen::answerCommandLine(
            "render-stage", kUsage, argc, argv, [&] { return parse(argc, argv, options); })) {
        return *exit;
    }

    // The player's data is neither read nor written, and no picture may land on it.
    engine::files().setApplicationName(desktop::kApplicationName);
    // Checked before the offscreen run is set up, so a refused name costs no drawing and writes no
    // picture.
    if (const std::string data = engine::files().writableFolderPath();
        engine::landsInFolder(options.out, data)) {
        std::fprintf(stderr,
                     "render-stage: cannot write %s: it would land in the data folder %s, among "
                     "the player's files\n",
                     options.out.c_str(), data.c_str());
        return 2;
    }
    offscreen::OffscreenRun run("render-stage", options.assets, "game_en", options.width,
                                options.height);
    if (!run.ready()) {
        return 1;
    }
    run.renderer().setClearColor({38, 84, 58, 255});
    engine::spriteFrames().addSpriteFramesWithFile("iconList.plist");

    GameManage::gameMode = 1;
    // loadLevelData takes no arguments, so mode and level have to be in these statics before the
    // call.
    GameManage::gameLevel = options.level;
    GameManage::loadLevelData();

    // Seeded before the scene is made and the stage dealt, so the same seed gives the same board.
    // Any use of rand() put between here and GameLevelInit would change the deal.
    srand(options.seed);
    engine::Scene* scene = engine::Scene::create();
    Game* game = Game::create();
    if (scene == nullptr || game == nullptr) {
        std::fprintf(stderr, "render-stage: cannot create the play scene\n");
        return 1;
    }
    scene->addChild(game);
    engine::director().runWithScene(scene);
    // stageIndex counts from 0, so --stage 1 becomes 0. It is set before GameLevelInit, which is
    // given no stage and builds the one the game holds.
    game->stageIndex = options.stage - 1;
    game->GameLevelInit();

    // The parser lets through 1 to 600 frames, so at least one has been asked for before the last
    // frame is saved.
    run.run(options.frames);
    const bool saved =
        run.renderer().saveLastFrame(options.out, *engine::imageFormatForName(options.out));
    const bool loaded = game->isStageLoaded();
    // Printed whether or not the stage loaded or the file was saved: the layout name gives way to
    // "not loaded", and the arrow with the file name is left out. It reads the game and the run,
    // so it comes before finish().
    std::printf("render-stage: level %d stage %d (%s), %d tiles, tileScale %.3f, %s screen%s%s\n",
                options.level, options.stage,
                loaded ? game->currentLayoutName().c_str() : "not loaded", game->stageTiles,
                static_cast<double>(game->tileScale), run.tall() ? "tall" : "normal",
                saved ? " -> " : "", saved ? options.out.c_str() : "");
    run.finish();
    // A stage that cannot be loaded is drawn (with its message) but fails the command.
    return saved && loaded ? 0 : 1;
}
