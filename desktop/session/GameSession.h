#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/CommandLine.h"
#include "desktop/InputEvent.h"
#include "desktop/LaunchTimer.h"
#include "desktop/Recording.h"

namespace desktop {

class HostStandIn;
class PurchaseStandIn;

// What a program that runs the game for its own ends (a scripted player, a test) may add
// to a run: input from a script instead of the window, and a look at the game after each
// event it hears and after each frame.
struct SessionHooks {
    InputScript* script = nullptr;
    std::function<void(const InputEvent&)> afterEvent;
    // After each pass of the loop (its frame drawn); false ends the run after this pass.
    std::function<bool(long pass)> afterPass;
};

// One run of the game as the orchard-tiles command does it: the host and purchase
// stand-ins, the shell, and the game's application, with recording (--record) and
// replaying (--replay). In steps, so that a shell whose platform owns the loop (the
// browser's animation frames) runs the very same session as the desktop's loop.
class GameSession {
public:
    GameSession(const Options& options, const SessionHooks& hooks = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The stand-ins, to be fitted to the platform before start().
    HostStandIn& host();
    PurchaseStandIn& purchases();
    // Sets everything up and launches the game: nullopt when it runs, else the exit code
    // of a run that could not begin (after a message on standard error).
    std::optional<int> start();
    // One pass of input, update and draw; false when the run has ended.
    bool runPass();
    // The desktop's loop: passes at the frame rate until the run ends.
    void runToEnd();
    // Saves, ends a recording or compares a replay's end; the process's exit code.
    int finish();
    // How the run ended, when it was recorded or replayed.
    const std::optional<RecordingEnd>& endState() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    SessionHooks hooks_;
    LaunchTimer::Clock::time_point launchedAt_;
};

// Runs a GameSession to its end. Returns the process's exit code.
int runGame(const Options& options, const SessionHooks& hooks = {});

// The window's title in the host's language ("en" or "zh"), as the desktop's menu names
// the game.
std::string windowTitleFor(std::string_view language);

}  // namespace desktop
