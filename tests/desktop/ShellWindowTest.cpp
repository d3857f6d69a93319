/*
 * Runs desktop::Shell inside the test process and feeds it through SDL's event queue, with a small
 * application in place of the game that notes or shows what reaches it. The usual path is start(),
 * which opens the window, then resizing and pushed events, then run(), which handles the queue for
 * options.frames passes and returns; the tests then look at the application, the window's surface,
 * the files and endState(). Settings and file lookup are shared by the whole process, so the
 * fixture resets them after each test. The recording tests play back in a second shell what the
 * first one wrote.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Recording.h"
#include "desktop/Shell.h"
#include "desktop/WindowPlacement.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Image.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

// The three colour channels differ, so swapped channels would show, and full alpha lets the tests
// compare it with window pixels whose alpha they set to 255.
constexpr engine::Color4B kPaint{200, 40, 90, 255};

// Paints the scene one colour and notes the touches and keys that reach it.
class InputProbe : public engine::Application {
public:
    // Touches are noted in design units with y counted from the bottom of a 720 x 1280 frame: a
    // click 320 frame pixels below the picture's top edge is noted as y = 1280 - 320 = 960. The
    // listeners keep this, so the application has to outlive the run; the tests declare it before
    // the shell.
    bool applicationDidFinishLaunching() override {
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
        auto* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(kPaint));
        auto* touches = engine::TouchListener::create();
        touches->onTouchBegan = [this](engine::Touch* touch) {
            began.push_back(touch->getLocation());
            return true;
        };
        engine::director().eventDispatcher().addListener(touches, scene);
        auto* keyListener = engine::KeyListener::create();
        // Releases are noted, not presses, so a key that is pushed only as a key-down event leaves
        // no entry here.
        keyListener->onKeyReleased = [this](engine::KeyCode key) { keys.push_back(key); };
        engine::director().eventDispatcher().addListener(keyListener, scene);
        engine::director().runWithScene(scene);
        return true;
    }

    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    std::vector<engine::Vec2> began;
    std::vector<engine::KeyCode> keys;
};

// A still picture that takes another colour when touched.
class StillPicture : public engine::Application {
public:
    // The first touch changes the colour and a further touch sets the same one again, so one click
    // makes exactly one new picture, wherever on the picture it lands.
    bool applicationDidFinishLaunching() override {
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
        auto* scene = engine::Scene::create();
        auto* ground = engine::LayerColor::create(kPaint);
        scene->addChild(ground);
        auto* touches = engine::TouchListener::create();
        touches->onTouchBegan = [ground](engine::Touch*) {
            ground->setColor({20, 160, 70});
            return true;
        };
        engine::director().eventDispatcher().addListener(touches, scene);
        engine::director().runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class ShellWindowTest : public ::testing::Test {
protected:
    // The last argument of setenv is 0, so a video driver already named in the environment stays
    // in force.
    void SetUp() override {
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders; remove_all clears what an interrupted run with the same name left.
        folder = fs::temp_directory_path() /
                 ("orchard-shell-window-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A window without a display, as the test command runs everything.
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        options.frames = 4;
        options.dataDir = (folder / "data").string();
        options.assetDir = ORCHARD_ASSET_DIR;
        options.renderer = desktop::RendererChoice::Software;
        options.rendererGiven = true;
    }
    void TearDown() override {
        // The process-wide settings and writable folder are let go of before the folder is
        // deleted, so that no later test works on a folder that is gone.
        engine::installSettings(nullptr);
        engine::files().setWritableFolder("");
        fs::remove_all(folder);
    }

    fs::path folder;
    desktop::Options options;
};

// x and y are window pixels, not frame pixels. SDL_PushEvent copies the event into the queue, so
// the local ones may go; the release repeats the press with another type. The callers push after
// start(), when SDL is running.
void pushClick(int x, int y) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = x;
    down.button.y = y;
    SDL_PushEvent(&down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&up);
}

void pushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

TEST_F(ShellWindowTest, AWidenedWindowShowsThePictureBetweenBarsAndTouchesOnTheBarsGoNowhere) {
    options.screenshot = (folder / "frame.png").string();
    InputProbe app;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    ASSERT_NE(shell.window(), nullptr);
    // Twice as wide as the frame's shape: the picture is 720 x 1280 from x = 360.
    SDL_SetWindowSize(shell.window(), 1440, 1280);
    pushClick(100, 640);   // the left bar
    pushClick(1400, 640);  // the right bar
    // The picture starts at x = 360, so this is frame pixel (180, 320), and with y counted from
    // the bottom the touch is at (180, 960).
    pushClick(540, 320);   // a quarter across and down the picture
    EXPECT_EQ(shell.run(app), 0);

    ASSERT_EQ(app.began.size(), 1u) << "only the click on the picture is a touch";
    EXPECT_FLOAT_EQ(app.began[0].x, 180.0f);
    EXPECT_FLOAT_EQ(app.began[0].y, 960.0f);

    engine::SurfacePtr shown = engine::convertToArgb(SDL_GetWindowSurface(shell.window()));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->w, 1440);
    ASSERT_EQ(shown->h, 1280);
    struct Spot {
        int x, y;
        engine::Color4B colour;
    };
    // The pairs 359 and 360, 1079 and 1080 lie on either side of the picture's edges: it covers x
    // from 360 to 360 + 720 - 1 = 1079.
    for (const Spot& spot :
         {Spot{100, 640, {0, 0, 0, 255}}, Spot{1400, 640, {0, 0, 0, 255}},
          Spot{359, 10, {0, 0, 0, 255}}, Spot{360, 10, kPaint}, Spot{720, 640, kPaint},
          Spot{1079, 1270, kPaint}, Spot{1080, 1270, {0, 0, 0, 255}}}) {
        engine::Color4B got = engine::surfacePixel(shown.get(), spot.x, spot.y);
        got.a = 255;  // the window's pixels carry no alpha
        EXPECT_EQ(got, spot.colour) << "at " << spot.x << "," << spot.y;
    }

    // The screenshot is the picture, without the bars.
    std::ifstream in(options.screenshot, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    std::string error;
    const engine::SurfacePtr picture = engine::decodeImage(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->w, 720);
    EXPECT_EQ(picture->h, 1280);
    // In the window x = 5 lies in the left bar, so paint here shows that the bars were left out
    // and the picture was not just cut to size.
    EXPECT_EQ(engine::surfacePixel(picture.get(), 5, 640), kPaint);
}

// A finger at x, y of the window, as a touch screen's driver tells it (0 to 1 across).
void pushFinger(float x, float y, SDL_FingerID finger) {
    SDL_Event down{};
    down.type = SDL_FINGERDOWN;
    down.tfinger.touchId = 1;
    down.tfinger.fingerId = finger;
    down.tfinger.x = x;
    down.tfinger.y = y;
    down.tfinger.pressure = 1.0f;
    SDL_PushEvent(&down);
    SDL_Event up = down;
    up.type = SDL_FINGERUP;
    SDL_PushEvent(&up);
}

TEST_F(ShellWindowTest, AFingerOnAWidenedWindowTouchesThePictureWhereItShowsAndNothingOnTheBars) {
    InputProbe app;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    // Twice as wide as the frame's shape: the picture is 720 x 1280 from x = 360.
    SDL_SetWindowSize(shell.window(), 1440, 1280);
    // Once a frame has been drawn between the bars, as a player's fingers come.
    shell.setPassObserver([](long pass) {
        // Passes count from 0 and the observer is called after each one, so fingers pushed after
        // pass 1 can be handled from pass 2 on, with two of the four passes left.
        if (pass == 1) {
            pushFinger(100.0f / 1440, 0.5f, 1);   // the left bar
            pushFinger(1400.0f / 1440, 0.5f, 2);  // the right bar
            pushFinger(540.0f / 1440, 0.25f, 3);  // a quarter across and down the picture
        }
        return true;
    });
    EXPECT_EQ(shell.run(app), 0);
    ASSERT_EQ(app.began.size(), 1u) << "only the finger on the picture is a touch";
    EXPECT_NEAR(app.began[0].x, 180.0f, 0.5f);
    EXPECT_NEAR(app.began[0].y, 960.0f, 0.5f);
}

TEST_F(ShellWindowTest, ATallerWindowPutsTheBarsAboveAndBelow) {
    InputProbe app;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    // Half the frame's width: the picture is 360 x 640 from y = 320, at half scale.
    SDL_SetWindowSize(shell.window(), 360, 1280);
    pushClick(180, 100);   // the top bar
    pushClick(180, 1200);  // the bottom bar
    // At half scale (90, 400) is (90 / 0.5, (400 - 320) / 0.5) = (180, 160) in the frame, and 1280
    // - 160 gives a touch at y = 1120.
    pushClick(90, 400);    // frame pixel (180, 160)
    EXPECT_EQ(shell.run(app), 0);
    ASSERT_EQ(app.began.size(), 1u);
    EXPECT_FLOAT_EQ(app.began[0].x, 180.0f);
    EXPECT_FLOAT_EQ(app.began[0].y, 1120.0f);
}

TEST_F(ShellWindowTest, AnIdleWindowDrawsNoFrameUntilSomethingChanges) {
    options.frames = 12;
    StillPicture app;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    std::vector<std::uint64_t> drawn;  // frames drawn so far, after each pass
    shell.setPassObserver([&](long pass) {
        const auto* renderer =
            dynamic_cast<const engine::Renderer*>(engine::director().getFrameTarget());
        drawn.push_back(renderer != nullptr ? renderer->getFrameStats().drawn : 0);
        // The count for pass 6 has been noted by now, so the click takes effect in pass 7: the
        // counts are 1 for passes 0 to 6 and 2 for passes 7 to 11.
        if (pass == 6) {
            pushClick(360, 640);
        }
        return true;
    });
    EXPECT_EQ(shell.run(app), 0);
    ASSERT_EQ(drawn.size(), 12u);
    // The first frame, then nothing until the touch changes the colour, then nothing again.
    for (std::size_t pass = 0; pass < drawn.size(); ++pass) {
        EXPECT_EQ(drawn[pass], pass <= 6 ? 1u : 2u) << "after pass " << pass;
    }
    const engine::SurfacePtr shown = engine::convertToArgb(SDL_GetWindowSurface(shell.window()));
    ASSERT_TRUE(shown);
    // The middle is inside the picture whatever size the window opened at. The new colour there
    // shows that the idle passes left the last frame standing.
    engine::Color4B got = engine::surfacePixel(shown.get(), shown->w / 2, shown->h / 2);
    got.a = 255;
    EXPECT_EQ(got, engine::Color4B(20, 160, 70, 255));
}

TEST_F(ShellWindowTest, EscapeAndBackspaceReachTheGameAsTheBackKey) {
    InputProbe app;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_BACKSPACE);
    pushKey(SDLK_RETURN);
    pushKey(SDLK_F1);
    pushKey(SDLK_p);
    EXPECT_EQ(shell.run(app), 0);
    // The keys arrive in the order pushed: Escape and Backspace both become Back, and F1 gives the
    // application nothing at all.
    EXPECT_EQ(app.keys,
              (std::vector<engine::KeyCode>{engine::KeyCode::Back, engine::KeyCode::Back,
                                            engine::KeyCode::Return, engine::KeyCode::P}));
}

TEST_F(ShellWindowTest, TheWindowIsNamedAsTheShellIsTold) {
    InputProbe app;
    desktop::Shell shell(options);
    shell.setTitle("果园连连看");
    ASSERT_TRUE(shell.start());
    ASSERT_NE(shell.window(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(shell.window()), "果园连连看");
    EXPECT_EQ(shell.run(app), 0);
}

TEST_F(ShellWindowTest, TheMouseWheelPagesAsThePageKeysDo) {
    InputProbe app;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    // In SDL a negative y is the wheel turned towards the user. Two notches in one event give one
    // PageUp, not two.
    for (const int notches : {-1, 2}) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = notches;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&wheel);
    }
    EXPECT_EQ(shell.run(app), 0);
    EXPECT_EQ(app.keys,
              (std::vector<engine::KeyCode>{engine::KeyCode::PageDown, engine::KeyCode::PageUp}));
}

// A press without a release: this is enough for the shell to switch full screen, whereas pushKey()
// sends the key-up that InputProbe notes.
void pushKeyDown(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

struct WindowSeen {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullScreen = false;
};

// One run of the shell in a window, doing `during` to the window after it opens; what the
// window was like when the run began.
WindowSeen runOnce(const desktop::Options& options,
                   const std::function<void(desktop::Shell&)>& during = {}) {
    InputProbe app;
    desktop::Shell shell(options);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The null check below then keeps a failed start from reaching the window calls.
    EXPECT_TRUE(shell.start());
    WindowSeen seen;
    if (shell.window() == nullptr) {
        return seen;
    }
    // Noted before `during` acts, so the result tells what start() opened with; the effect of
    // `during` shows in the next call.
    SDL_GetWindowPosition(shell.window(), &seen.x, &seen.y);
    SDL_GetWindowSize(shell.window(), &seen.width, &seen.height);
    seen.fullScreen = shell.isFullScreen();
    if (during) {
        during(shell);
    }
    // The events that `during` pushed are handled here. The shell is destroyed at the end of the
    // function, so the next runOnce() has the data folder and not this object to go by.
    EXPECT_EQ(shell.run(app), 0);
    return seen;
}

TEST_F(ShellWindowTest, TheWindowOpensAsTheLastRunLeftItInAFileOfItsOwn) {
    const WindowSeen first = runOnce(options, [](desktop::Shell& shell) {
        SDL_SetWindowSize(shell.window(), 400, 700);
        SDL_SetWindowPosition(shell.window(), 40, 30);
    });
    const WindowSeen second = runOnce(options);
    EXPECT_EQ(second.width, 400);
    EXPECT_EQ(second.height, 700);
    EXPECT_EQ(second.x, 40);
    EXPECT_EQ(second.y, 30);
    EXPECT_FALSE(second.fullScreen);
    EXPECT_NE(first.width, 400) << "the first run opens at the size that fits the monitor";

    // The shell's file, not the player's settings, holds it.
    ASSERT_TRUE(fs::exists(folder / "data" / desktop::kWindowPlacementFile));
    EXPECT_FALSE(engine::settings().isDirty());
    std::ifstream settings(folder / "data" / "settings.json");
    const std::string game((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_EQ(game.find("width"), std::string::npos) << game;
}

TEST_F(ShellWindowTest, F11AndTheOptionSwitchFullScreenAndTheNextRunRemembersIt) {
    // The state seen lags one run behind the key: run one opens as a window and F11 makes it full
    // screen, run two opens full screen and F11 takes it back, run three opens as a window again.
    const WindowSeen windowed = runOnce(options, [](desktop::Shell&) { pushKeyDown(SDLK_F11); });
    EXPECT_FALSE(windowed.fullScreen);
    const WindowSeen full = runOnce(options, [](desktop::Shell&) { pushKeyDown(SDLK_F11); });
    EXPECT_TRUE(full.fullScreen) << "F11 in the last run left it full screen";
    const WindowSeen back = runOnce(options);
    EXPECT_FALSE(back.fullScreen) << "and F11 again took it back to a window";
    EXPECT_EQ(back.width, windowed.width) << "at the window's own size";
    EXPECT_EQ(back.height, windowed.height);

    // The last run left a window, so full screen here comes from the option.
    desktop::Options asked = options;
    asked.fullScreen = true;
    EXPECT_TRUE(runOnce(asked).fullScreen);
}

TEST_F(ShellWindowTest, ADamagedWindowFileOpensTheWindowAsOnAFirstRun) {
    const WindowSeen fresh = runOnce(options);
    const fs::path file = folder / "data" / desktop::kWindowPlacementFile;
    // One text cut off in the middle, one that is no JSON, and one that parses but holds a
    // negative width, a huge height and a number for fullscreen, so the test covers the values as
    // well as the syntax.
    for (const std::string& damaged :
         {std::string("{\"version\": 1, \"values\": {\"width\""), std::string("\x89PNG garbage"),
          std::string("{\"version\":1,\"values\":{\"x\":0,\"y\":0,\"width\":-5,"
                      "\"height\":99999999,\"fullscreen\":7}}")}) {
        {
            // The inner block closes the stream, so the text is in the file before the shell opens
            // it.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        const WindowSeen opened = runOnce(options);
        EXPECT_EQ(opened.width, fresh.width) << damaged;
        EXPECT_EQ(opened.height, fresh.height) << damaged;
        EXPECT_FALSE(opened.fullScreen) << damaged;
    }
    // A file that did not parse is kept aside, not lost.
    EXPECT_TRUE(
        fs::exists(folder / "data" / (std::string(desktop::kWindowPlacementFile) + ".corrupt-1")));
}

TEST_F(ShellWindowTest, AWindowRecordingReplaysTheSameInputWhateverTheWindowHearsThen) {
    const std::string path = (folder / "window.replay").string();
    InputProbe recordedApp;
    std::optional<desktop::RecordingEnd> recordedEnd;
    {
        // Made before the shell, which is given its address, and so destroyed after it. Leaving
        // the block ends both before the file is read back.
        desktop::RecordingWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, error)) << error;
        writer.writeStart({});
        options.frames = 6;
        desktop::Shell shell(options);
        shell.setRecorder(&writer);
        ASSERT_TRUE(shell.start());
        // 360 x 640 has the frame's shape, so there are no bars and the scale is one half: (90,
        // 160) becomes a touch at (180, 960), and (5, 630) one at (10, 20).
        SDL_SetWindowSize(shell.window(), 360, 640);
        pushClick(90, 160);
        pushClick(5, 630);
        pushKey(SDLK_ESCAPE);
        // A window event and not input, yet part of the recording: with two touches of two events
        // each and the key it makes 4 + 1 + 1 = 6 below. The resize is not among them.
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&focus);
        EXPECT_EQ(shell.run(recordedApp), 0);
        recordedEnd = shell.endState();
    }
    ASSERT_TRUE(recordedEnd);
    ASSERT_EQ(recordedApp.began.size(), 2u);

    const auto parsed = desktop::readRecording(path);
    ASSERT_TRUE(parsed.recording) << parsed.error;
    ASSERT_TRUE(parsed.recording->end);
    EXPECT_EQ(parsed.recording->end->passes, 6);
    EXPECT_EQ(parsed.recording->end->renderer, "software");
    // Two touches (down and up each), the key and the move to the background.
    EXPECT_EQ(parsed.recording->events.size(), 6u);

    InputProbe replayedApp;
    desktop::RecordingScript script(*parsed.recording);
    desktop::Shell shell(options);
    shell.setScript(&script);
    ASSERT_TRUE(shell.start());
    SDL_SetWindowSize(shell.window(), 360, 640);
    pushClick(300, 300);  // the window's own input is not the recording's
    pushKey(SDLK_RETURN);
    EXPECT_EQ(shell.run(replayedApp), 0);
    // InputProbe would have noted the window's own click at (300, 300) and the Return key, so
    // equal lists mean that neither got through.
    EXPECT_EQ(replayedApp.began, recordedApp.began);
    EXPECT_EQ(replayedApp.keys, recordedApp.keys);
    ASSERT_TRUE(shell.endState());
    EXPECT_EQ(shell.endState()->passes, recordedEnd->passes);
    EXPECT_EQ(shell.endState()->settingsHash, recordedEnd->settingsHash);
    EXPECT_EQ(shell.endState()->pixelsHash, recordedEnd->pixelsHash);
}

TEST_F(ShellWindowTest, AWindowReplayReadsBackOnlyTheFrameItsFingerprintIsTakenOf) {
    const std::string path = (folder / "still.replay").string();
    // Gives the running total of frames read back. It goes through the director and not through a
    // shell, so one lambda serves both runs.
    auto readBack = [] {
        const auto* renderer =
            dynamic_cast<const engine::Renderer*>(engine::director().getFrameTarget());
        return renderer != nullptr ? renderer->getFrameStats().readBack : 0u;
    };
    options.frames = 8;
    std::optional<desktop::RecordingEnd> recordedEnd;
    std::uint64_t recordedReads = 0;
    {
        desktop::RecordingWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, error)) << error;
        writer.writeStart({});
        StillPicture app;
        desktop::Shell shell(options);
        shell.setRecorder(&writer);
        ASSERT_TRUE(shell.start());
        shell.setPassObserver([&](long pass) {
            if (pass == 2) {
                pushClick(360, 640);  // one change of colour, then the picture stays
            }
            // Overwritten after each pass, so the total after the last one remains: the first
            // frame and the recoloured one, 2 in 8 passes.
            recordedReads = readBack();
            return true;
        });
        EXPECT_EQ(shell.run(app), 0);
        recordedEnd = shell.endState();
    }
    ASSERT_TRUE(recordedEnd);
    // A recording may end at any pass: every frame drawn is read back.
    EXPECT_EQ(recordedReads, 2u);

    const auto parsed = desktop::readRecording(path);
    ASSERT_TRUE(parsed.recording) << parsed.error;
    desktop::RecordingScript script(*parsed.recording);
    StillPicture app;
    desktop::Shell shell(options);
    shell.setScript(&script);
    ASSERT_TRUE(shell.start());
    std::vector<std::uint64_t> reads;
    shell.setPassObserver([&](long) {
        reads.push_back(readBack());
        return true;
    });
    EXPECT_EQ(shell.run(app), 0);
    // Nothing changed on the last pass, and yet its frame is drawn and read, once.
    ASSERT_EQ(reads.size(), 8u);
    // Passes 0 to 7 make eight entries: the total is still 0 after pass 6 and becomes 1 with pass
    // 7.
    EXPECT_EQ(reads.back(), 1u);
    EXPECT_EQ(reads[6], 0u);
    ASSERT_TRUE(shell.endState());
    EXPECT_EQ(shell.endState()->pixelsHash, recordedEnd->pixelsHash);
    EXPECT_EQ(shell.endState()->pixelsWidth, recordedEnd->pixelsWidth);
}

// Folders the player names that cannot be used end the launch with one line.
class ShellFolderTest : public ShellWindowTest {};

TEST_F(ShellFolderTest, AnUnusableDataOrAssetsFolderIsRefusedWithOneLine) {
    const fs::path aFile = folder / "a-file";
    std::ofstream(aFile) << "not a folder";
    struct Case {
        const char* name;
        std::string dataDir;
        std::string assetDir;
        const char* says;
    };
    // No folder can be made in /proc, even by root, and none below a plain file, so those two
    // cases fail at creation; the plain file itself exists and is refused for what it is.
    const Case cases[] = {
        {"data folder that cannot be made", "/proc/orchard-tiles-data", ORCHARD_ASSET_DIR,
         "Cannot use the data folder /proc/orchard-tiles-data: it cannot be created"},
        {"data folder that is a file", aFile.string(), ORCHARD_ASSET_DIR, "it is not a folder"},
        {"data folder under a file", (aFile / "data").string(), ORCHARD_ASSET_DIR,
         "Cannot use the data folder"},
        {"assets folder that does not exist", (folder / "data").string(),
         (folder / "no-assets").string(), "Cannot use the assets folder"},
        {"assets folder that is a file", (folder / "data").string(), aFile.string(),
         "it is not a folder"},
    };
    for (const Case& c : cases) {
        options.offscreen = true;
        options.dataDir = c.dataDir;
        options.assetDir = c.assetDir;
        ::testing::internal::CaptureStderr();
        // Lives outside the block so that the shell is destroyed while stderr is still captured;
        // anything said during its destruction counts towards the one line as well.
        bool started = false;
        {
            desktop::Shell shell(options);
            started = shell.start();
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(started) << c.name;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    }
    EXPECT_TRUE(fs::is_regular_file(aFile)) << "nothing is written over the file";
}

TEST_F(ShellFolderTest, ARelativeAssetsFolderStillFindsEveryAtlasPicture) {
    // The content seen through a relative name from a working folder of the test's own.
    fs::create_directory_symlink(ORCHARD_ASSET_DIR, folder / "content");
    // The working folder belongs to the whole process. It is put back before the last checks, so
    // that later tests and TearDown do not run from inside a folder that is being deleted.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    options.offscreen = true;
    options.assetDir = "content";
    options.dataDir = "data";
    bool loaded = false;
    {
        desktop::Shell shell(options);
        // A plain if with ADD_FAILURE and not ASSERT_TRUE, which would return from the test and
        // leave the working folder changed.
        if (shell.start()) {
            EXPECT_TRUE(fs::path(engine::files().assetRoots().at(0)).is_absolute());
            engine::files().setSearchPaths({"gameui"});
            // The atlas names its picture beside itself: found only from an absolute root.
            loaded = engine::spriteFrames().addSpriteFramesWithFile("iconList.plist") &&
                     engine::spriteFrames().findSpriteFrame("icon_01.png") != nullptr;
            // The sprite frames and the search paths are reached through process-wide functions,
            // so both are cleared for the tests that follow.
            engine::spriteFrames().removeSpriteFramesFromFile("iconList.plist");
            engine::files().setSearchPaths({});
        } else {
            ADD_FAILURE() << "the shell did not start";
        }
    }
    fs::current_path(before);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(fs::is_directory(folder / "data")) << "a relative data folder is the caller's";
}

}  // namespace
