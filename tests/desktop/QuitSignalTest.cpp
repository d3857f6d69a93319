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
        scene->schedule([this](float) { ++frames; }, 0.0f, "count");
        engine::director().runWithScene(scene);
        engine::settings().setInteger("launched", 1);
        launched = true;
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

    int storedInteger(const std::string& key) {
        engine::SettingsStore store((folder / "data" / "settings.json").string());
        return store.getInteger(key, -1);
    }

    testsupport::TemporaryFolder folder{"orchard-quit"};
};

// A bound on the frames, so that a signal that went unnoticed fails the test instead of
// hanging it (a window's frames take real time).
constexpr int kFrameBound = 300;
constexpr int kSignalAtTick = 3;

TEST_P(QuitSignalTest, EndsPromptlyWithStatusZeroAfterSavingThePlayersData) {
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

TEST(QuitSignals, ASecondSignalEndsTheProcessAtOnce) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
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
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << "signal " << signal;
    }
}

// Reads the child's standard error until `wanted` shows up or it closes; false when the
// deadline passes first.
bool readUntil(int fd, const std::string& wanted, std::string& text,
               std::chrono::steady_clock::time_point deadline) {
    while (wanted.empty() || text.find(wanted) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return wanted.empty();  // closed: the child has gone
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

TEST(QuitSignals, TheShippedBinaryEndsOnSigtermWithStatusZero) {
    const testsupport::TemporaryFolder scratch("orchard-quit-binary");
    const fs::path data = scratch / "data";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("TMPDIR", scratch.string().c_str(), 1);
        // No frame budget: only the signal ends it.
        ::execl(ORCHARD_TILES_BINARY, ORCHARD_TILES_BINARY, "--offscreen", "--data-dir",
                data.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipeFds[1]);
    // Generous bounds: a loaded machine with sanitizers may take seconds to launch.
    std::string text;
    const auto launched = readUntil(pipeFds[0], "first frame in", text,
                                    std::chrono::steady_clock::now() + std::chrono::seconds(30));
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    const bool ended = readUntil(pipeFds[0], "", text,
                                 std::chrono::steady_clock::now() + std::chrono::seconds(10));
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(pipeFds[0]);
    EXPECT_TRUE(launched) << text;
    EXPECT_TRUE(ended) << "still running 10 s after SIGTERM\n" << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("ending on signal 15"), std::string::npos) << text;
}

}  // namespace
