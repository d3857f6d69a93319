// The game from launch: the first screen, the language and screen shape it launches with,
// the app's moves to the background and back, and a player's way from the main menu through
// the chooser to a won level and the next one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "platform/GlobalPlatform.h"
#include "platform/HostCalls.h"
#include "platform/HostEntryPoints.h"
#include "platform/PurchaseService.h"
#include "screens/ChooseLayer.h"
#include "screens/GameBuy.h"
#include "screens/GameDesc.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "screens/GameSign.h"
#include "screens/MainMenuLayer.h"
#include "screens/play/Game.h"
#include "state/GameEnvironment.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ManualCalendar.h"

namespace {

// A process as it starts, on the shipped content: the director on a manual clock, a
// frame of the given size, a settings file of its own, a host that speaks the given
// language, a calendar set by hand and sounds recorded. Nothing is drawn.
class LaunchTest : public ::testing::Test {
protected:
    // Tests that launch twice call TearDown and SetUp by hand in the middle, so this must work
    // again on a fixture already used once. It replaces the services and the folder, while host,
    // clock and installHost stay the same objects throughout.
    void SetUp() override {
        GameManage::resetForTests();
        engine::resetDirector();
        engine::director().setClock(&clock);
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for launches within one process. A second SetUp therefore starts with no saved
        // settings from the first.
        folder_ = std::filesystem::temp_directory_path() /
                  ("orchard-app-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
        engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
        auto silent = std::make_unique<engine::SilentAudio>();
        // The pointer is taken before the move, because silent is empty afterwards. It is good
        // only until audio is installed again: TearDown hands the engine nullptr, and the next
        // SetUp points it at a new recorder.
        sounds = silent.get();
        engine::installAudio(std::move(silent));
        engine::installSettings(
            std::make_unique<engine::SettingsStore>((folder_ / "settings.json").string()));
        auto manual = std::make_unique<testing_support::ManualCalendar>();
        // A fixed day makes whatever depends on the calendar come out the same whenever the tests
        // run.
        manual->set(2026, 12, 24);
        state::installCalendar(std::move(manual));
        host.addBridgeMethods();
    }

    // Undoes SetUp from the top down: the app first, then the scenes, then the services, and last
    // the caches and folders that the scenes drew from.
    void TearDown() override {
        // Destroying the app releases the animation cache, so it goes while the engine's services
        // are still installed. On an app already reset by a test this does nothing.
        app.reset();
        engine::armatureData().clear();
        engine::resetDirector();
        // Objects waiting in the pool outlive the director's reset until this drain, so it comes
        // before the frames and textures are dropped.
        engine::drainAutoreleasePool();
        GameManage::resetForTests();
        gEnv.inBackground = false;
        state::installCalendar(nullptr);
        engine::installAudio(nullptr);
        engine::installSettings(nullptr);
        engine::spriteFrames().removeSpriteFrames();
        engine::textures().removeAllTextures();
        engine::files().setSearchPaths({});
        engine::files().setAssetRoots({});
        // With an error code passed in, remove_all reports a failure instead of throwing, so a
        // folder that cannot be deleted does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Launches as the shell does: the frame in pixels, the host's language, then the app.
    bool launch(float width = 720, float height = 1280, bool chinese = false,
                GameApplication::LaunchChoice choice = {}) {
        // The frame size is set before the app starts, since the launch picks its resolution
        // policy from it.
        engine::director().screen().setFrameSize({width, height});
        // The signature "()I" means a call without arguments that returns an int, so the answer is
        // a 32-bit 1 or 0 and not a bool.
        host.answer("isZh", "()I", std::int32_t{chinese ? 1 : 0});
        app = std::make_unique<GameApplication>(choice);
        app->initSurfaceAttributes();
        const bool launched = app->applicationDidFinishLaunching();
        // Waiting for the loads and then running one turn of the loop lets callers look at the
        // running scene straight after launch. Both steps also happen when the launch was refused,
        // and the result is returned only afterwards.
        engine::armatureData().waitForBackgroundLoads();
        engine::director().mainLoop();
        return launched;
    }

    // Steps the game frame by frame without waiting in real time. Each step moves the clock, then
    // hands over the host's callbacks, then runs the loop, so a callback takes effect in the same
    // frame.
    void runSeconds(double seconds) {
        // Adding 0.5 before the cut rounds to the nearest whole frame. A quotient of 59.9999 gives
        // 60 frames, where a plain cast would lose one.
        const int frames = static_cast<int>(seconds / engine::ManualClock::kFrame + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock.advance(engine::ManualClock::kFrame);
            platform::deliverHostCallbacks();
            engine::director().mainLoop();
        }
    }

    // Looks the layer up afresh on each call. A pointer kept from an earlier call belongs to the
    // scene of that time, so tests ask again after a scene change.
    template <class Layer>
    static Layer* running() {
        return engine::firstChildOfKind<Layer>(engine::director().getRunningScene());
    }

    // Counts only direct children of the running scene, including objects of classes derived from
    // Panel. A panel nested deeper is not seen, and with no scene the count is 0.
    template <class Panel>
    static int panelsOnScreen() {
        engine::Scene* scene = engine::director().getRunningScene();
        if (scene == nullptr) {
            return 0;
        }
        return static_cast<int>(
            std::count_if(scene->getChildren().begin(), scene->getChildren().end(),
                          [](const engine::Node* child) {
                              return dynamic_cast<const Panel*>(child) != nullptr;
                          }));
    }

    // Presses and lifts one finger on the middle of the node, going through the dispatcher as a
    // real touch does. For a node of 100 by 40 that is the local point (50, 20), turned into world
    // coordinates. A failed ASSERT leaves only this helper, so the calling test runs on.
    static void tapNamed(const engine::Node* root, const std::string& name) {
        const engine::Node* node = engine::ui::findNodeByName(root, name);
        ASSERT_NE(node, nullptr) << name;
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace({size.width / 2, size.height / 2});
        engine::director().eventDispatcher().touchBegan(1, at);
        engine::director().eventDispatcher().touchEnded(1, at);
    }

    // Cell 5 is the child with tag kTileTagBase + 5. The tile's position is used as the touch
    // point unconverted, which holds as long as the game layer itself is not moved or scaled.
    static void tapCell(const Game& game, int index) {
        const engine::Node* tile = game.getChildByTag(index + Game::kTileTagBase);
        ASSERT_NE(tile, nullptr) << index;
        engine::director().eventDispatcher().touchBegan(1, tile->getPosition());
        engine::director().eventDispatcher().touchEnded(1, tile->getPosition());
    }

    // Plays the running level's stages to the end by tapping removable pairs.
    void playToTheEnd() {
        // The limit counts passes of the loop, not moves: a wait uses one up just as a tapped pair
        // does. It turns a level that can no longer end into a failure instead of a hang.
        for (int move = 0; move < 1000; ++move) {
            Game* game = running<Game>();
            ASSERT_NE(game, nullptr);
            // No play and no banner means the level is over, since the banner covers the pauses
            // between stages. The first pass is excepted, so the level cannot be taken for
            // finished before it was ever seen running.
            if (!game->isPlaying && !game->getChildByTag(Game::kBannerTag) && move > 0) {
                return;
            }
            if (!game->isPlaying) {
                runSeconds(0.5);
                continue;
            }
            game->timeLeft = game->timeLimit;  // a player who is never too slow
            const GridPoint pair = game->checkLink();
            // A negative x means that no pair can be removed at this moment. Some frames pass
            // before asking again, so that the game can move on by itself.
            if (pair.x < 0.0f) {
                runSeconds(0.4);
                continue;
            }
            // Here x and y are not coordinates: each holds the cell index of one tile of the pair.
            tapCell(*game, static_cast<int>(pair.x));
            tapCell(*game, static_cast<int>(pair.y));
            runSeconds(0.2);
        }
        FAIL() << "the level did not end";
    }

    engine::ManualClock clock;
    engine::SilentAudio* sounds = nullptr;
    testing_support::FakeHost host;
    // Members are destroyed in reverse order, so the installation ends before the host it refers
    // to, and the app declared below goes before both.
    platform::ScopedHostCalls installHost{host};
    std::unique_ptr<GameApplication> app;

private:
    std::filesystem::path folder_;
};

TEST_F(LaunchTest, OpensAtTheMainMenuWithTheLanguageFolderLast) {
    ASSERT_TRUE(launch());
    EXPECT_NE(running<MainMenuLayer>(), nullptr);
    // The whole list is compared, so an extra folder or a changed order fails too.
    EXPECT_EQ(engine::files().searchPaths(),
              (std::vector<std::string>{"data", "gameui", "sound", "effect", "new_ui", "game_en"}));
    EXPECT_DOUBLE_EQ(engine::director().getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(sounds->currentMusic(), "link_kais_bj1.mp3");
}

TEST_F(LaunchTest, ChineseHostOrOneThatCannotSayGetsTheChinesePictures) {
    ASSERT_TRUE(launch(720, 1280, true));
    EXPECT_EQ(engine::files().searchPaths().back(), "game_cn");
    TearDown();
    SetUp();
    // This has to follow SetUp, which adds the bridge methods again. The launch helper cannot be
    // used from here on either, because it would answer isZh once more, so its steps are repeated
    // by hand.
    host.removeMethod("isZh", "()I");
    app = std::make_unique<GameApplication>();
    engine::director().screen().setFrameSize({720, 1280});
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_EQ(engine::files().searchPaths().back(), "game_cn");
}

struct ShapeCase {
    float width, height;
    // The expected policy. The test does not read it from the engine but tells it from which side
    // of the visible area keeps its design length.
    engine::ResolutionPolicy policy;
    bool tallAfterLaunch;  // what the screens are told once the design resolution is set
};

class ScreenShape : public LaunchTest, public ::testing::WithParamInterface<ShapeCase> {};

INSTANTIATE_TEST_SUITE_P(
    Phones, ScreenShape,
    ::testing::Values(ShapeCase{1080, 2340, engine::ResolutionPolicy::FixedWidth, true},
                      ShapeCase{1080, 1920, engine::ResolutionPolicy::FixedHeight, false},
                      ShapeCase{720, 1280, engine::ResolutionPolicy::FixedHeight, false},
                      // Ratio 2.074: the policy is chosen while the window is still 1080
                      // pixels wide, so the height is kept; only then is it 617 units wide.
                      ShapeCase{1080, 2240, engine::ResolutionPolicy::FixedHeight, true}));

// At 1080 by 2340 the width becomes 720 units and the height 2340 × 720 / 1080 = 1560. At 1080 by
// 1920 the height becomes 1280 and the width comes out at 720 as well.
TEST_P(ScreenShape, TallPhonesKeepTheWidthOthersTheHeight) {
    ASSERT_TRUE(launch(GetParam().width, GetParam().height));
    const engine::Size visible = engine::director().getVisibleSize();
    if (GetParam().policy == engine::ResolutionPolicy::FixedWidth) {
        EXPECT_FLOAT_EQ(visible.width, 720.0f);
        EXPECT_GT(visible.height, 1280.0f);
    } else {
        // The width is left unchecked because it follows the phone: 720 units for two of these
        // cases, about 617 for the last.
        EXPECT_FLOAT_EQ(visible.height, 1280.0f);
    }
    EXPECT_EQ(GlobalPlatform::isIphoneX(), GetParam().tallAfterLaunch);
}

// What launch asks of the purchase service, and what the app's end gives back.
class CountingPurchases final : public platform::PurchaseService {
public:
    void initialise() override { ++initialised; }
    // The flag follows the latest call, so passing nullptr clears it again.
    void setListener(platform::PurchaseServiceListener* listener) override {
        listenerSet = listener != nullptr;
    }
    void refreshProducts() override {}
    void purchase(const std::string&) override {}
    void finishPurchase(const std::string&) override {}
    int initialised = 0;
    bool listenerSet = false;
};

TEST_F(LaunchTest, StartsThePurchaseServiceAndReleasesTheAnimationsAtTheEnd) {
    CountingPurchases purchases;
    // Installed before the launch so that the launch finds it. It ends with the test body, before
    // TearDown, which is one more reason why the test resets the app itself.
    const platform::ScopedPurchaseService installed(purchases);
    ASSERT_TRUE(launch());
    EXPECT_EQ(purchases.initialised, 1);
    EXPECT_TRUE(purchases.listenerSet);
    ASSERT_TRUE(engine::armatureData().isFileLoaded("xiaochutexiao.ExportJson"))
        << "launch preloads the effects";
    app.reset();
    EXPECT_FALSE(engine::armatureData().isFileLoaded("xiaochutexiao.ExportJson"))
        << "the animation cache outlived the application";
}

TEST_F(LaunchTest, LevelAskedForOpensAtOnceAndAMissingOneIsRefused) {
    ASSERT_TRUE(launch(720, 1280, false, {7, 3u}));
    Game* game = running<Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GameManage::gameLevel, 7);
    TearDown();
    SetUp();
    // Only the level differs from a launch that works, so the refusal comes from a level number
    // beyond the content.
    EXPECT_FALSE(launch(720, 1280, false, {100000, std::nullopt}));
}

// Stages are asked for counting from 1 but stored counting from 0, so stage 3 is stageIndex 2. In
// the same way levelJson[119][2] is the third stage of level 120. The two refusals lie just
// outside the range 1 to 3.
TEST_F(LaunchTest, AStageAskedForIsTheFirstPlayedAndOneTheLevelLacksIsRefused) {
    ASSERT_TRUE(launch(720, 1280, false, {120, 3u, 3}));
    Game* game = running<Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->stageIndex, 2);
    runSeconds(3.0);  // past the banner
    EXPECT_EQ(game->currentLayoutName(), GameManage::levelJson[119][2].asString())
        << "the third stage's layout is built";
    EXPECT_EQ(game->stageIndex, 2);
    TearDown();
    SetUp();
    EXPECT_FALSE(launch(720, 1280, false, {120, 3u, 4})) << "level 120 has three stages";
    TearDown();
    SetUp();
    EXPECT_FALSE(launch(720, 1280, false, {120, 3u, 0}));
}

// --- Going to the background and coming back ---

TEST_F(LaunchTest, BackgroundDuringLivePlayPausesBehindOnePanelAndFreezesTheClock) {
    ASSERT_TRUE(launch(720, 1280, false, {3, 1u}));
    // Long enough for the banner to be gone; the assertion on isPlaying guards that, since a panel
    // is expected only during live play.
    runSeconds(2.6);
    Game* game = running<Game>();
    ASSERT_TRUE(game->isPlaying);
    app->applicationDidEnterBackground();
    EXPECT_EQ(panelsOnScreen<GamePause>(), 1);
    EXPECT_FALSE(GameManage::GameState);
    EXPECT_FALSE(engine::director().isAnimating());
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Paused);
    app->applicationWillEnterForeground();
    EXPECT_TRUE(engine::director().isAnimating());
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Playing);
    // Read after the return, with the loop running again. From here only the pause panel holds the
    // clock, so the two seconds test the panel and not the stopped loop.
    const float left = game->timeLeft;
    runSeconds(2.0);
    EXPECT_FLOAT_EQ(game->timeLeft, left) << "the clock ran behind the pause panel";
    // A second trip adds no second panel.
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_EQ(panelsOnScreen<GamePause>(), 1);
}

// Covers the two states where no pause panel may appear: the banner, when play has not begun, and
// the shop, which is already a panel of its own.
TEST_F(LaunchTest, BackgroundElsewhereOnlyStopsTheLoopAndTheSound) {
    ASSERT_TRUE(launch(720, 1280, false, {3, 1u}));
    // During the banner.
    runSeconds(1.0);
    app->applicationDidEnterBackground();
    EXPECT_EQ(panelsOnScreen<GamePause>(), 0);
    EXPECT_FALSE(engine::director().isAnimating());
    app->applicationWillEnterForeground();
    // With the 1.0 second before the break this makes 3.0 seconds, more than the 2.6 after which
    // the test above finds play live. A banner that started over would have had only 2.0.
    runSeconds(2.0);
    ASSERT_TRUE(running<Game>()->isPlaying) << "the banner did not go on where it stopped";
    // With the shop open.
    running<Game>()->enterBuy(nullptr, engine::ui::Widget::TouchEventType::Ended);
    app->applicationDidEnterBackground();
    EXPECT_EQ(panelsOnScreen<GamePause>(), 0);
    app->applicationWillEnterForeground();
    EXPECT_EQ(panelsOnScreen<GameBuy>(), 1);
}

TEST_F(LaunchTest, ForegroundWhileAVideoShowsKeepsTheLoopStoppedUntilItEnds) {
    ASSERT_TRUE(launch());
    platform::setVideoEventHandler(&GameManage::onVideoEvent);
    // The entry point only queues the event, and deliverHostCallbacks passes it to the handler.
    // After event 4 the game counts a video as showing, and event 1 ends that.
    Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(nullptr, nullptr, 4);
    platform::deliverHostCallbacks();
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    // The return gives the sound back but not the loop, which waits for the end of the video.
    EXPECT_FALSE(engine::director().isAnimating());
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Playing) << "the sound did not resume";
    Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(nullptr, nullptr, 1);
    platform::deliverHostCallbacks();
    EXPECT_TRUE(engine::director().isAnimating());
}

TEST_F(LaunchTest, VideoEventsBeforeThePlayerStateExistsAreNotLost) {
    // The host answers the launch's video request at once, before anything else runs.
    Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(nullptr, nullptr, 4);
    ASSERT_TRUE(launch());
    // The launch helper does not deliver host callbacks, so the event waits in the queue until
    // these frames hand it over, by which time the game's state is there to take it.
    runSeconds(0.1);
    EXPECT_TRUE(GameManage::isShowingAds);
}

TEST_F(LaunchTest, SoundEffectsPauseInTheBackgroundAndResumeOnReturn) {
    ASSERT_TRUE(launch());
    // Counts the recorded calls of one kind since the last clear, so the numbers below add up: the
    // second return makes it 2, not 1 again.
    const auto asked = [this](engine::AudioOp op) {
        return std::count_if(sounds->calls().begin(), sounds->calls().end(),
                             [op](const engine::AudioCall& call) { return call.op == op; });
    };
    sounds->clear();
    app->applicationDidEnterBackground();
    EXPECT_EQ(asked(engine::AudioOp::PauseAllEffects), 1);
    EXPECT_EQ(asked(engine::AudioOp::ResumeAllEffects), 0);
    app->applicationWillEnterForeground();
    EXPECT_EQ(asked(engine::AudioOp::ResumeAllEffects), 1);
    // Even with the effects switched off: the switch decides what plays, not what resumes.
    GameManage::SoundOn = false;
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_EQ(asked(engine::AudioOp::ResumeAllEffects), 2);
}

TEST_F(LaunchTest, MusicSwitchedOffStaysPausedComingBack) {
    ASSERT_TRUE(launch());
    // Only the flag is changed. The pause itself comes from going to the background, and the flag
    // then keeps the return from lifting it.
    GameManage::MusicOn = false;
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Paused);
}

// --- A player's way through the game ---

TEST_F(LaunchTest, FromTheMenuThroughTheChooserToAWonLevelAndTheNext) {
    ASSERT_TRUE(launch());
    runSeconds(1.5);
    MainMenuLayer* menu = running<MainMenuLayer>();
    ASSERT_NE(menu, nullptr);
    // A first day: the gift comes first, and is taken.
    ASSERT_EQ(panelsOnScreen<GameSign>(), 1);
    for (engine::Node* child : engine::director().getRunningScene()->getChildren()) {
        if (auto* gift = dynamic_cast<GameSign*>(child)) {
            // The loop is left straight after this call, because closing a panel changes the list
            // of children being walked.
            gift->continueGame();
            break;
        }
    }
    // An exact match works because the settings file is new, so there is no gold from an earlier
    // run.
    EXPECT_EQ(GameManage::Gold, GameSign::kGiftGold);
    tapNamed(menu, "_mode1");
    runSeconds(1.2);
    ChooseLayer* chooser = running<ChooseLayer>();
    ASSERT_NE(chooser, nullptr);
    // The first visit explains the game once.
    ASSERT_EQ(panelsOnScreen<GameDesc>(), 1);
    // The visit is already stored while the help is still open, so leaving the game at this point
    // would not bring the help up again.
    EXPECT_EQ(engine::settings().getInteger(settings_keys::kFirstChoose, 0), 1);
    for (engine::Node* child : engine::director().getRunningScene()->getChildren()) {
        if (auto* help = dynamic_cast<GameDesc*>(child)) {
            help->continueGame();
            break;
        }
    }
    EXPECT_EQ(panelsOnScreen<GameDesc>(), 0);
    tapNamed(chooser, "level_1");
    runSeconds(1.2);
    Game* game = running<Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GameManage::gameLevel, 1);
    playToTheEnd();
    // The result panel does not come up in the frame in which play ends, so some time passes
    // before it is looked for.
    runSeconds(2.2);
    ASSERT_EQ(panelsOnScreen<GameOverLayer>(), 1);
    EXPECT_TRUE(GameManage::isWin);
    EXPECT_GE(GameManage::getInstance()->getStar(1), 1);
    runSeconds(4.0);  // the score counts up and the stars drop
    for (engine::Node* child : engine::director().getRunningScene()->getChildren()) {
        if (dynamic_cast<GameOverLayer*>(child) != nullptr) {
            tapNamed(child, "_next");
            break;
        }
    }
    runSeconds(1.2);
    EXPECT_EQ(GameManage::gameLevel, 2);
    Game* next = running<Game>();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, game);
    runSeconds(2.6);
    EXPECT_TRUE(next->isPlaying);
    // The score of the won level is not carried over into the next.
    EXPECT_EQ(GameManage::TotalScore, 0);
}

}  // namespace
