#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace monkey {

// What the monkey command was asked for.
struct MonkeyOptions {
    long events = 10000;
    unsigned seed = 1;
    // The replay file of the run, kept when an invariant breaks; empty means
    // "monkey-<seed>.replay" in the current folder.
    std::string out;
    std::string language = "en";
    int frameWidth = 720;
    int frameHeight = 1280;
    bool frameGiven = false;
    // A kept replay file to play back under the same checks, instead of a new run.
    std::string replay;
    // Draws one frame in this many (1: every frame; the default is one a second of game
    // time). The checks need no pixels, and drawing is most of a frame's cost.
    int drawEvery = 60;
    // Fails the run when some screen or panel of the game was never seen.
    bool expectAll = false;
    bool help = false;
};

struct MonkeyParse {
    std::optional<MonkeyOptions> options;
    std::string error;  // set when options is empty
};

MonkeyParse parseMonkeyArguments(int argc, const char* const argv[]);
std::string monkeyUsage();

// How a run ended: the exit status (0 when nothing broke, 1 when something did, 2 when the
// run could not start), where and what broke first, and the recording kept.
struct MonkeyOutcome {
    int code = 0;
    std::optional<long> brokenAtPass;
    std::vector<std::string> broken;
    std::string recordingKept;
};

// More rules for a run, checked with the invariants (tests use it to break a run on
// purpose); the lines of those broken now.
using ExtraCheck = std::function<std::vector<std::string>()>;

// Runs the game offscreen under the monkey (or plays a kept replay back), checking every
// invariant after every event and frame, with a fresh data folder of its own that is
// removed at the end, and prints what happened.
MonkeyOutcome runMonkey(const MonkeyOptions& options, const ExtraCheck& extra = {});

}  // namespace monkey
