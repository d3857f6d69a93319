#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "desktop/CommandLine.h"
#include "desktop/InputEvent.h"

namespace desktop {

// What a program that runs the game for its own ends (a scripted player, a test) may add
// to a run: input from a script instead of the window, and a look at the game after each
// event it hears and after each frame.
struct SessionHooks {
    InputScript* script = nullptr;
    std::function<void(const InputEvent&)> afterEvent;
    // After each pass of the loop (its frame drawn); false ends the run after this pass.
    std::function<bool(long pass)> afterPass;
};

// Runs the game as the orchard-tiles command does: the host and purchase stand-ins, the
// shell, and the game's application, with recording (--record) and replaying (--replay).
// Returns the process's exit code.
int runGame(const Options& options, const SessionHooks& hooks = {});

// The window's title in the host's language ("en" or "zh"), as the desktop's menu names
// the game.
std::string windowTitleFor(std::string_view language);

}  // namespace desktop
