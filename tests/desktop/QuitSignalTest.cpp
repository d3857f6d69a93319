#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/QuitSignals.h"
#include "desktop/Shell.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// Where the quit signal arrives.
enum class Moment {
    BeforeTheWindow,  // during SDL's start, before the shell has a window or surface
    DuringLaunch,     // while the game loads its content
    WhileRunning,     // frames running
    InBackground,     // frame loop stopped, the shell still turning over
};

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct Case {
    const char* name;
    Moment moment;
    bool offscreen;
};

// Counts its frames, writes a setting at each step (so the exit's save can be seen) and,
// like the game, stops its frame loop in the background.
class SignalledApplication : public engine::Application {
public:
    explicit SignalledApplication(Moment moment) : moment_(moment) {}

    bool applicationDidFinishLaunching() override {
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
        auto* scene = engine::Scene::create();
        // An interval of 0 asks for a call on every frame, so the count keeps step with the idle
        // ticks while the loop runs.
        scene->schedule([this](float) { ++frames; }, 0.0f, "count");
        engine::director().runWithScene(scene);
        engine::settings().setInteger("launched", 1);
        launched = true;
        // The handler only notes the signal, so the launch still returns true. The setting above
        // is written first, so that the exit has something to save.
        if (moment_ == Moment::DuringLaunch) {
            std::raise(SIGTERM);
        }
        return true;
    }
    void applicationDidEnterBackground() override { engine::director().stopAnimation(); }
    void applicationWillEnterForeground() override { engine::director().startAnimation(); }

    bool launched = false;
    int frames = 0;

private:
    Moment moment_;
};

class QuitSignalTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { desktop::installQuitSignals(); }
    void TearDown() override {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        desktop::clearQuitRequest();
        engine::installSettings(nullptr);
        engine::files().setWritableFolder("");
    }

    // Opens a fresh store on the file, so the answer comes from disk and not from settings still
    // in memory. No case stores -1, so that value means the key was not found.
    int storedInteger(const std::string& key) {
        engine::SettingsStore store((folder / "data" / "settings.json").string());
        return store.getInteger(key, -1);
    }

    testsupport::TemporaryFolder folder{"orchard-quit"};
};

// A bound on the frames, so that a signal that went unnoticed fails the test instead of
// hanging it (a window's frames take real time).
constexpr int kFrameBound = 300;
// Late enough that frames have already run when the signal comes while running.
constexpr int kSignalAtTick = 3;

TEST_P(QuitSignalTest, EndsWithStatusZeroAfterSavingThePlayersData) {
    const Case& c = GetParam();
    desktop::Options options;
    options.offscreen = c.offscreen;
    options.frames = kFrameBound;
    options.dataDir = (folder / "data").string();
    options.assetDir = ORCHARD_ASSET_DIR;
    options.renderer = desktop::RendererChoice::Software;
    options.rendererGiven = true;
    SignalledApplication app(c.moment);
    int ticks = 0;
    {
        desktop::Shell shell(options);
        if (c.moment == Moment::BeforeTheWindow) {
            std::raise(SIGTERM);
        }
        ASSERT_TRUE(shell.start());
        shell.setIdleTask([&](double) {
            ++ticks;
            if (ticks == kSignalAtTick &&
                (c.moment == Moment::WhileRunning || c.moment == Moment::InBackground)) {
                // Written after the background's save: only the exit's save keeps it.
                engine::settings().setInteger("late", ticks);
                std::raise(SIGTERM);
            }
        });
        if (c.moment == Moment::InBackground) {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&event);
        }
        EXPECT_EQ(shell.run(app), 0);
    }
    EXPECT_EQ(desktop::quitSignal(), SIGTERM);
    switch (c.moment) {
        case Moment::BeforeTheWindow:
            EXPECT_FALSE(app.launched) << "nothing is launched once asked to end";
            EXPECT_EQ(ticks, 0);
            break;
        case Moment::DuringLaunch:
            EXPECT_TRUE(app.launched);
            EXPECT_EQ(ticks, 0) << "no frame runs after a signal during the launch";
            EXPECT_EQ(storedInteger("launched"), 1) << "saved on the way out";
            break;
        case Moment::WhileRunning:
            EXPECT_EQ(ticks, kSignalAtTick);
            EXPECT_EQ(app.frames, kSignalAtTick) << "the frame under way finishes, no more";
            EXPECT_EQ(storedInteger("late"), kSignalAtTick) << "saved on the way out";
            break;
        case Moment::InBackground:
            EXPECT_EQ(ticks, kSignalAtTick);
            EXPECT_EQ(app.frames, 0) << "the loop was stopped from the first frame";
            EXPECT_EQ(storedInteger("late"), kSignalAtTick) << "saved on the way out";
            break;
    }
}

// Each of the four moments runs once offscreen and once with a window, which makes eight tests.
INSTANTIATE_TEST_SUITE_P(
    Shell, QuitSignalTest,
    ::testing::Values(Case{"OffscreenBeforeTheWindow", Moment::BeforeTheWindow, true},
                      Case{"OffscreenDuringLaunch", Moment::DuringLaunch, true},
                      Case{"OffscreenWhileRunning", Moment::WhileRunning, true},
                      Case{"OffscreenInBackground", Moment::InBackground, true},
                      Case{"WindowBeforeTheWindow", Moment::BeforeTheWindow, false},
                      Case{"WindowDuringLaunch", Moment::DuringLaunch, false},
                      Case{"WindowWhileRunning", Moment::WhileRunning, false},
                      Case{"WindowInBackground", Moment::InBackground, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The second signal must end the process with 128 plus its number: 143 for SIGTERM, 130 for
// SIGINT. The child's own codes 3 and 4 tell which half went wrong.
TEST(QuitSignals, ASecondSignalEndsTheProcessAtOnce) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        // The child leaves through _exit, so it neither flushes output buffers copied from the
        // parent nor goes on to run the remaining tests.
        if (child == 0) {
            desktop::installQuitSignals();
            std::raise(signal);
            if (desktop::quitSignal() != signal) {
                _exit(3);  // the first one must only be noted
            }
            std::raise(signal);
            _exit(4);  // still here: the second one did not end the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // False if the signal's default action killed the child, so this also proves that the
        // handler ended it.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << "signal " << signal;
    }
}

TEST(QuitSignals, TheShippedBinaryEndsOnSigtermWithStatusZero) {
    const testsupport::TemporaryFolder scratch("orchard-quit-binary");
    const fs::path data = scratch / "data";
    testsupport::ChildSetup setup;
    setup.environment["SDL_AUDIODRIVER"] = "dummy";
    setup.environment["TMPDIR"] = scratch.string();
    // No frame budget: only the signal ends it. A loaded machine with sanitizers may take
    // seconds to launch and as long to save and end: the waits fail only on a hang.
    testsupport::RunningChild game(ORCHARD_TILES_BINARY, {"--offscreen", "--data-dir", data},
                                   setup);
    const bool launched = game.waitFor("first frame in");
    ASSERT_TRUE(game.signal(SIGTERM));
    const testsupport::ChildResult end = game.finish();
    EXPECT_TRUE(launched) << end.err;
    EXPECT_FALSE(end.timedOut) << "hung after SIGTERM\n" << end.err;
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_NE(end.err.find("ending on signal 15"), std::string::npos) << end.err;
}

}  // namespace
