/*
 * Starts the game and carries it through moves to the background and back. Launch connects the
 * host's video and quit callbacks to the game, sets the design size and the search paths, then
 * runs a first scene: the level and stage in choice_, or the main menu. The setup comes before the
 * level data and the scenes, and a level or stage out of range ends the launch with false. The two
 * background handlers share gEnv.inBackground and stop and restart the animation and the sound.
 */
#include "app/GameApplication.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/store/FileLookup.h"
#include "platform/GlobalPlatform.h"
#include "platform/HostEntryPoints.h"
#include "platform/PurchaseService.h"
#include "screens/MainMenuLayer.h"
#include "screens/play/Game.h"
#include "state/GameEnvironment.h"
#include "state/GameManage.h"

namespace {

constexpr engine::Size kDesignSize{720.0f, 1280.0f};

}  // namespace

GameApplication::~GameApplication() {
    // Launch installed both handlers. Emptying them keeps the host from calling into the game
    // after this object is gone.
    platform::setVideoEventHandler({});
    platform::setQuitHandler({});
    engine::armatureData().clear();
}

void GameApplication::initSurfaceAttributes() {
    setSurfaceAttributes({8, 8, 8, 8, 24, 8});
}

bool GameApplication::applicationDidFinishLaunching() {
    // The test is on the optional, so a seed of 0 counts as given. Seeding comes before any board
    // is built, because GameBoard::initData() draws its tiles with rand().
    srand(choice_.seed ? *choice_.seed : static_cast<unsigned>(std::time(nullptr)));
    // Before anything can ask the host for a video: the host may answer at once.
    platform::setVideoEventHandler(&GameManage::onVideoEvent);
    platform::setQuitHandler([] { engine::director().end(); });
    platform::purchaseService().initialise();
    engine::director().screen().setDesignResolution(
        kDesignSize, GlobalPlatform::isIphoneX() ? engine::ResolutionPolicy::FixedWidth
                                                 : engine::ResolutionPolicy::FixedHeight);
    engine::director().setAnimationInterval(1.0 / 60.0);
    setResourceSearchPath();
    GameManage::getInstance();

    engine::Scene* first = nullptr;
    if (choice_.level) {
        GameManage::loadLevelData();
        const int levels = static_cast<int>(GameManage::levelJson.size());
        // Levels count from 1 but levelJson from 0, so this check must stay ahead of the subscript
        // below.
        if (*choice_.level < 1 || *choice_.level > levels) {
            engine::log(engine::LogLevel::Error, "main",
                        "level " + std::to_string(*choice_.level) +
                            " does not exist (levels 1 to " + std::to_string(levels) + ")");
            return false;
        }
        GameManage::gameLevel = *choice_.level;
        const Json::Value& stages = GameManage::levelJson[*choice_.level - 1];
        // An entry that is not an array counts as no stages, so the range check below refuses it.
        const int stageCount = stages.isArray() ? static_cast<int>(stages.size()) : 0;
        const int stage = choice_.stage.value_or(1);
        if (stage < 1 || stage > stageCount) {
            engine::log(engine::LogLevel::Error, "main",
                        "level " + std::to_string(*choice_.level) + " has no stage " +
                            std::to_string(stage) + " (stages 1 to " + std::to_string(stageCount) +
                            ")");
            return false;
        }
        first = Game::scene();
        // startAtStage() takes a stage counted from 0: a choice of 3 passes 2.
        if (Game* game = stage > 1 ? Game::inScene(first) : nullptr) {
            game->startAtStage(stage - 1);
        }
    }
    // Also reached when Game::scene() returned null, so the menu is the fallback there too.
    if (first == nullptr) {
        first = MainMenuLayer::scene();
    }
    if (first == nullptr) {
        return false;
    }
    engine::director().runWithScene(first);
    return true;
}

void GameApplication::setResourceSearchPath() {
    std::vector<std::string> paths{"data", "gameui", "sound", "effect", "new_ui"};
    paths.emplace_back(GlobalPlatform::isZh() ? "game_cn" : "game_en");
    engine::files().setSearchPaths(paths);
}

void GameApplication::applicationDidEnterBackground() {
    // The null test must come first, since isBoardLive() is called through the pointer.
    if (gEnv.currentGame != nullptr && GameManage::GameState && gEnv.currentGame->isBoardLive()) {
        gEnv.currentGame->openPausePanel();
    }
    gEnv.inBackground = true;
    engine::director().stopAnimation();
    engine::audio().pauseMusic();
    engine::audio().pauseAllEffects();
}

void GameApplication::applicationWillEnterForeground() {
    gEnv.inBackground = false;
    // While isShowingAds is set, returning to the foreground leaves the animation stopped. The
    // sound below does not wait for it.
    if (!GameManage::isShowingAds) {
        engine::director().startAnimation();
    }
    if (GameManage::MusicOn) {
        engine::audio().resumeMusic();
    }
    engine::audio().resumeAllEffects();
}
