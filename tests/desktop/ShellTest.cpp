/*
 * Runs the desktop shell offscreen for a set number of frames and checks what is left behind:
 * calls made on the application, a picture file and stored settings. A test adjusts the fixture's
 * options, starts a shell, hands a probe application to its run and then reads the probe's
 * counters. Window events can be queued once the shell has started, but a listener needs a scene,
 * which exists only after run has launched the probe.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/Shell.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Image.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

// An application that paints the screen one colour, counts its frames and notes the
// moments the shell calls it at.
class ProbeApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
        auto* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create({200, 40, 90, 255}));
        // An interval of zero fires once per frame, so the count can be compared with the frame
        // budget.
        scene->schedule([this](float) { ++frames; }, 0.0f, "count");
        engine::director().runWithScene(scene);
        // Not flushed here, so finding it on disk later shows that the shell saved it.
        engine::settings().setInteger("launched", 1);
        moments.push_back("launch");
        return launches;
    }
    void applicationDidEnterBackground() override {
        moments.push_back("background");
        engine::settings().setInteger("backgrounded", 1);
    }
    void applicationWillEnterForeground() override { moments.push_back("foreground"); }

    bool launches = true;
    int frames = 0;
    std::vector<std::string> moments;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() /
            ("orchard-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name, so no old setting can
        // pass for a new one.
        fs::remove_all(folder);
        options.offscreen = true;
        options.frames = 120;
        options.dataDir = (folder / "data").string();
        options.screenshot = (folder / "frame.png").string();
        options.assetDir = ORCHARD_ASSET_DIR;
    }
    void TearDown() override {
        // Settings and file lookup are shared by the whole process, so both let go of the folder
        // before it is deleted.
        engine::installSettings(nullptr);
        engine::files().setWritableFolder("");
        fs::remove_all(folder);
    }

    // What a later run of the game would read back from the data folder.
    int storedInteger(const std::string& key) {
        // A fresh store sees only what reached the disk; -1 marks a missing key, which no probe
        // value equals.
        engine::SettingsStore store((folder / "data" / "settings.json").string());
        return store.getInteger(key, -1);
    }

    fs::path folder;
    desktop::Options options;
};

TEST_F(ShellTest, RunsTheFrameBudgetSavesTheLastFrameAndTheSettings) {
    ProbeApplication app;
    {
        // The block destroys the shell before the files are read.
        desktop::Shell shell(options);
        ASSERT_TRUE(shell.start());
        EXPECT_EQ(shell.run(app), 0);
    }
    EXPECT_EQ(app.frames, 120);
    EXPECT_EQ(app.moments, std::vector<std::string>{"launch"});

    std::vector<unsigned char> bytes;
    {
        std::FILE* file = std::fopen(options.screenshot.c_str(), "rb");
        ASSERT_NE(file, nullptr) << "no screenshot written";
        // An int, because a 0xFF byte of the picture must stay distinct from EOF.
        int c;
        while ((c = std::fgetc(file)) != EOF) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        std::fclose(file);
    }
    std::string error;
    engine::SurfacePtr picture = engine::decodeImage(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->w, 720);
    EXPECT_EQ(picture->h, 1280);
    const engine::Color4B centre = engine::surfacePixel(picture.get(), 360, 640);
    EXPECT_EQ(centre, (engine::Color4B{200, 40, 90, 255}));

    EXPECT_EQ(storedInteger("launched"), 1) << "the shell flushes the settings at exit";
}

TEST_F(ShellTest, LosingFocusIsTheBackgroundOnceAndGainingItTheForeground) {
    ProbeApplication app;
    options.frames = 10;
    {
        desktop::Shell shell(options);
        ASSERT_TRUE(shell.start());
        // Queued before the loop starts: the first frame's input handles them in order.
        for (Uint8 moment : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED,
                             SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESTORED}) {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = moment;
            SDL_PushEvent(&event);
        }
        EXPECT_EQ(shell.run(app), 0);
    }
    // Four window events make two calls: minimising after the focus is lost and restoring after it
    // is regained add nothing.
    EXPECT_EQ(app.moments, (std::vector<std::string>{"launch", "background", "foreground"}));
    // Set by the probe's background handler, so a value stored while leaving is saved too.
    EXPECT_EQ(storedInteger("backgrounded"), 1);
}

TEST_F(ShellTest, AFailedLaunchEndsTheProcessWithAnError) {
    ProbeApplication app;
    app.launches = false;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    EXPECT_NE(shell.run(app), 0);
    // The probe has already set its scene when it returns false, so zero shows that no frame
    // ticked it afterwards.
    EXPECT_EQ(app.frames, 0);
}

TEST_F(ShellTest, ReleasingTheMouseOnTheSceneIsATouch) {
    ProbeApplication app;
    options.frames = 5;
    desktop::Shell shell(options);
    ASSERT_TRUE(shell.start());
    int began = 0;
    int ended = 0;
    engine::Vec2 where;
    bool registered = false;
    // Adds the listener and pushes the click on the first call that finds a scene. The flag stops
    // later calls from clicking again, which would push began past 1.
    shell.setIdleTask([&](double) {
        if (registered || engine::director().getRunningScene() == nullptr) {
            return;
        }
        registered = true;
        auto* listener = engine::TouchListener::create();
        listener->onTouchBegan = [&](engine::Touch* touch) {
            ++began;
            where = touch->getLocation();
            return true;
        };
        listener->onTouchEnded = [&](engine::Touch*) { ++ended; };
        engine::director().eventDispatcher().addListener(listener,
                                                         engine::director().getRunningScene());
        // A click at frame pixel (180, 320): a quarter across, a quarter down.
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = 180;
        down.button.y = 320;
        SDL_PushEvent(&down);
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&up);
    });
    EXPECT_EQ(shell.run(app), 0);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    // The frame has the design's size, so x stays 180, while y turns over: 1280 - 320 = 960.
    EXPECT_FLOAT_EQ(where.x, 180.0f);
    EXPECT_FLOAT_EQ(where.y, 960.0f) << "y grows upwards in the scene";
}

}  // namespace
