#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/CommandLine.h"
#include "desktop/InputEvent.h"
#include "desktop/session/GameSession.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "screens/play/Game.h"
#include "state/GameEnvironment.h"
#include "state/GameManage.h"
#include "tools/monkey/GameScreens.h"

namespace monkeytest {

namespace fs = std::filesystem;
using desktop::InputEvent;
using Kind = desktop::InputEvent::Kind;

// Input the test hands over as it goes: what it sends is heard at the next pass.
class QueuedInput final : public desktop::InputScript {
public:
    void send(InputEvent event) { queued_.push_back(event); }
    void eventsAt(long /*pass*/, std::vector<InputEvent>& out) override {
        out.insert(out.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }
    bool endsAfter(long /*pass*/) const override { return false; }

private:
    std::deque<InputEvent> queued_;
};

// The whole game as the orchard-tiles command runs it (the desktop session, offscreen, on
// the manual clock), in a fresh data folder of the test's own. The test's steps run in
// order, one call after each pass: each step until it answers true, the next from the pass
// after that. The run ends after the last step, or fails after kMostPasses.
class GameRunTest : public ::testing::Test {
protected:
    using Step = std::function<bool()>;
    static constexpr long kMostPasses = 30000;

    void SetUp() override {
        engine::setLogSink([](engine::LogLevel, std::string_view, std::string_view) {});
        GameManage::resetForTests();
        gEnv = GameEnvironment{};
        std::string pattern = (fs::temp_directory_path() / "orchard-monkey-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        options.offscreen = true;
        options.frames = -1;
        options.assetDir = ORCHARD_ASSET_DIR;
        options.dataDir = (folder_ / "data").string();
        options.language = "en";
        options.seed = 7;
        // A small phone: nothing here looks at pixels, and the sanitizer build draws slowly.
        options.frameWidth = 360;
        options.frameHeight = 640;
        options.frameGiven = true;
        // The monkey meets the host's advert too, as the monkey command runs the game.
        options.adverts = true;
    }

    void TearDown() override {
        GameManage::resetForTests();
        gEnv = GameEnvironment{};
        engine::setLogSink({});
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Runs the game through the steps; `afterEvent` hears every event the game heard.
    void play(std::vector<Step> steps, std::function<void(const InputEvent&)> afterEvent = {},
              desktop::InputScript* script = nullptr) {
        std::size_t next = 0;
        long passes = 0;
        desktop::SessionHooks hooks;
        hooks.script = script != nullptr ? script : &input;
        hooks.afterEvent = std::move(afterEvent);
        hooks.afterPass = [&](long) {
            // Nothing is drawn: the checks read the scene, not its pixels.
            engine::director().setFrameTarget(nullptr);
            ++passes;
            if (next < steps.size() && steps[next]()) {
                ++next;
            }
            return next < steps.size() && passes < kMostPasses;
        };
        const int code = desktop::runGame(options, hooks);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(next, steps.size())
            << "the game ran " << passes << " passes without getting past step " << next;
    }

    // Steps: passes to let go by; a condition to wait for; something to do.
    static Step frames(int count) {
        auto left = std::make_shared<int>(count);
        return [left] { return --*left <= 0; };
    }
    static Step until(std::function<bool()> condition) { return condition; }
    static Step now(std::function<void()> action) {
        return [action] {
            action();
            return true;
        };
    }
    fs::path folder() const { return folder_; }

    desktop::Options options;
    QueuedInput input;

private:
    fs::path folder_;
};

// The play scene's board takes touches and its clock runs.
inline bool boardLive() {
    const Game* game = monkey::currentPlayScene();
    return game != nullptr && game->isPlaying && GameManage::GameState &&
           !engine::director().isInTransition();
}

// The play scene, which the caller knows is there.
inline Game& game() {
    Game* game = monkey::currentPlayScene();
    EXPECT_NE(game, nullptr);
    return *game;
}

inline engine::Scene& scene() {
    return *engine::director().getRunningScene();
}

// Whether any of the lines holds `part`.
inline bool mentions(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text.empty() ? "(nothing)" : text;
}

}  // namespace monkeytest
