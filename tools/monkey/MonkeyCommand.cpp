/*
 * Runs the game offscreen under scripted or replayed input and turns what happened into a status
 * and a report. parseMonkeyArguments fills the options; runMonkey makes a data folder, hands the
 * game its settings and two hooks, and leaves the driving to desktop::runGame. The hooks check the
 * invariants and note the screens after each input event and each pass; the first breakage is
 * kept, and the pass hook answers false from then on. Once runGame returns, the outcomes are
 * judged in order: a breakage, a game that never started, a bad status, an early end, and last the
 * coverage.
 */
#include "tools/monkey/MonkeyCommand.h"

#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "desktop/CommandLine.h"
#include "desktop/Recording.h"
#include "desktop/session/GameSession.h"
#include "desktop/standins/HostStandIn.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "platform/HostCalls.h"
#include "tools/monkey/GameInvariants.h"
#include "tools/monkey/MonkeyScript.h"
#include "tools/monkey/ScreenCoverage.h"

#ifndef ORCHARD_ASSET_DIR
#define ORCHARD_ASSET_DIR "assets"
#endif

namespace monkey {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLogLinesKept = 30;
constexpr long kMostEvents = 100'000'000;

// The whole text must be the number: "12x" is refused because x is left over, and a number too
// large for T comes back as an error. A refused text may still have changed value, as "12x" stores
// 12 first, so callers must not use it after false.
template <class T>
bool parseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && last == end;
}

bool parseScreen(std::string_view text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    // The text splits at the first x: "800x600" gives 800 and 600, while "800x600x2" leaves
    // "600x2" as the height and fails. The product is taken in long long, so it cannot overflow an
    // int before it is compared, and two sides within the limit can still be refused for too many
    // pixels.
    return parseNumber(text.substr(0, x), width) && parseNumber(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= desktop::kMaxFrameSide &&
           height <= desktop::kMaxFrameSide &&
           static_cast<long long>(width) * height <= desktop::kMaxFramePixels;
}

// The game's log, kept quiet and short: its last lines are shown when something breaks.
class LogTail {
public:
    LogTail() {
        // The sink keeps a pointer to this object, which is why it can be neither copied nor
        // moved. The lock keeps a line logged on another thread from changing the deque while
        // lines() copies it.
        engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
            const std::lock_guard<std::mutex> hold(mutex_);
            lines_.push_back(std::string(tag) + ": " + std::string(text));
            // The 31st line pushes out the oldest, so 30 stay.
            if (lines_.size() > kLogLinesKept) {
                lines_.pop_front();
            }
        });
    }
    // The sink comes off before the deque it writes to is destroyed.
    ~LogTail() { engine::setLogSink({}); }
    LogTail(const LogTail&) = delete;
    LogTail& operator=(const LogTail&) = delete;

    std::deque<std::string> lines() {
        const std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::deque<std::string> lines_;
};

// A fresh folder for the player's data, removed with everything in it at the end.
class DataFolder {
public:
    DataFolder() {
        // With an error code the lookup reports failure instead of throwing. On this failure, or
        // when mkdtemp fails, path_ stays empty, and runMonkey takes that as its sign to give up.
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        if (error) {
            return;
        }
        std::string pattern = (base / "orchard-monkey-XXXXXX").string();
        // mkdtemp writes the real name over the six X in place, so the pattern has to be a
        // writable string and holds the folder's path afterwards.
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~DataFolder() {
        // An empty path means no folder was made, so nothing may be removed. Errors are dropped
        // because a destructor must not throw.
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string describe(const desktop::InputEvent& event) {
    using Kind = desktop::InputEvent::Kind;
    const auto touch = [&](const char* what) {
        char text[96];
        // A text too long for the buffer is cut, not written past its end.
        std::snprintf(text, sizeof text, "%s, finger %d at (%.1f, %.1f)", what, event.finger,
                      static_cast<double>(event.at.x), static_cast<double>(event.at.y));
        return std::string(text);
    };
    switch (event.kind) {
        case Kind::TouchBegan:
            return touch("touch began");
        case Kind::TouchMoved:
            return touch("touch moved");
        case Kind::TouchEnded:
            return touch("touch ended");
        case Kind::KeyReleased:
            return std::string(desktop::nameOfKey(event.key)) + " key released";
        case Kind::Hover:
            return touch("pointer at rest");
        case Kind::Background:
            return "to the background";
        case Kind::Foreground:
            return "back to the foreground";
        case Kind::Quit:
            return "quit";
    }
    // Reached only by a kind without a case above. With no default in the switch, a compiler that
    // warns about unhandled enum values can point out a new kind.
    return "event";
}

// The first broken invariant, where it broke.
struct Failure {
    long pass = 0;
    std::string where;
    std::vector<std::string> broken;
};

// The list of broken rules may be empty: fault passes its message as the place instead, and only
// the heading and the log are printed then.
void printFailure(const Failure& failure, LogTail& log) {
    std::fprintf(stderr, "monkey: broken at pass %ld, %s:\n", failure.pass, failure.where.c_str());
    for (const std::string& line : failure.broken) {
        std::fprintf(stderr, "  %s\n", line.c_str());
    }
    const std::deque<std::string> lines = log.lines();
    if (!lines.empty()) {
        std::fprintf(stderr, "the game's last log lines:\n");
        for (const std::string& line : lines) {
            std::fprintf(stderr, "  %s\n", line.c_str());
        }
    }
}

}  // namespace

std::string monkeyUsage() {
    return "usage: monkey --events N --seed S [--out FILE] [--lang en|zh] [--screen WxH]\n"
           "              [--draw-every K] [--expect-all]\n"
           "       monkey --replay FILE\n"
           "Plays the game offscreen with N monkey events chosen from seed S (the seed of the\n"
           "game's deals too), checking its invariants after every event and every frame.\n"
           "On the first broken invariant it stops, says what broke and where, keeps the\n"
           "recording in FILE (default monkey-S.replay here) and exits 1; otherwise it deletes\n"
           "the recording, prints the figures and what it saw, and exits 0. --replay plays a\n"
           "kept recording back under the same checks (and with the recording's own drawing).\n"
           "One frame in K is drawn (default 60).\n"
           "--expect-all fails a run that never saw some screen or panel. The player's data\n"
           "lives in a fresh temporary folder, removed at the end.\n";
}

// Answers either the options or a message with no options, and stops at the first bad argument. So
// "--help" excuses missing options but not a wrong one: "--help --bogus" still fails.
MonkeyParse parseMonkeyArguments(int argc, const char* const argv[]) {
    MonkeyOptions options;
    const auto fail = [](std::string message) { return MonkeyParse{std::nullopt, message}; };
    bool eventsGiven = false;
    bool seedGiven = false;
    bool drawEveryGiven = false;
    bool languageGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i onto the value, so the loop does not read it again as an argument. The next word
        // is taken as it stands, even one that begins with dashes.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--expect-all") {
            options.expectAll = true;
        } else if (arg == "--events" || arg == "--seed" || arg == "--out" || arg == "--lang" ||
                   arg == "--screen" || arg == "--replay" || arg == "--draw-every") {
            const auto given = value();
            // Empty values are refused here, so a non-empty replay or out later on means the
            // option was given.
            if (!given || given->empty()) {
                return fail(std::string(arg) + " needs a value");
            }
            const std::string text(*given);
            if (arg == "--events") {
                if (!parseNumber(*given, options.events) || options.events < 1 ||
                    options.events > kMostEvents) {
                    return fail("--events takes a count from 1 to " + std::to_string(kMostEvents) +
                                ", not \"" + text + "\"");
                }
                // These flags tell a value that was given from a default, which the options alone
                // cannot show. The checks after the loop need that.
                eventsGiven = true;
            } else if (arg == "--seed") {
                if (!parseNumber(*given, options.seed)) {
                    return fail("--seed takes a whole number from 0 to 4294967295, not \"" + text +
                                "\"");
                }
                seedGiven = true;
            } else if (arg == "--out") {
                options.out = text;
            } else if (arg == "--lang") {
                if (text != "en" && text != "zh") {
                    return fail("--lang takes en or zh, not \"" + text + "\"");
                }
                options.language = text;
                languageGiven = true;
            } else if (arg == "--screen") {
                if (!parseScreen(*given, options.frameWidth, options.frameHeight)) {
                    return fail("--screen takes WIDTHxHEIGHT in pixels (each 1 to " +
                                std::to_string(desktop::kMaxFrameSide) + "), not \"" + text + "\"");
                }
                options.frameGiven = true;
            } else if (arg == "--replay") {
                options.replay = text;
            } else {
                // Only --draw-every is left here, the other six names having their own branches. A
                // name added to the outer list needs a branch too, or its value is read as a frame
                // count.
                drawEveryGiven = true;
                if (!parseNumber(*given, options.drawEvery) || options.drawEvery < 1) {
                    return fail("--draw-every takes a count of frames from 1, not \"" + text +
                                "\"");
                }
            }
        } else {
            return fail("unknown argument \"" + std::string(arg) + "\"");
        }
    }
    if (options.help) {
        return {options, {}};
    }
    // A recording brings its own settings, so options that would compete with it are refused
    // rather than ignored.
    if (!options.replay.empty()) {
        if (eventsGiven || seedGiven || !options.out.empty() || options.frameGiven ||
            options.expectAll || drawEveryGiven || languageGiven) {
            return fail(
                "--replay takes its events, seed, screen, language and drawing from the file");
        }
        return {options, {}};
    }
    if (!eventsGiven || !seedGiven) {
        return fail("--events and --seed are needed");
    }
    return {options, {}};
}

// The status is 2 when the run could not be set up or started, 1 when something broke or a wanted
// screen was never seen, and 0 otherwise.
MonkeyOutcome runMonkey(const MonkeyOptions& options, const ExtraCheck& extra) {
    const bool replaying = !options.replay.empty();
    // Declared before the other locals, so it is destroyed after them and the folder is still
    // there when they go.
    const DataFolder data;
    if (data.path().empty()) {
        std::fprintf(stderr, "monkey: cannot create a temporary data folder\n");
        return {2, {}, {}, {}};
    }
    std::error_code error;
    // Without --out, seed 7 records to monkey-7.replay in the current folder. The path is made
    // absolute before the game runs, so the messages and the later removal name the same file even
    // if the working folder changes. A replay writes no recording, so an error here does not
    // matter to it.
    const fs::path recordTo = fs::absolute(
        options.out.empty() ? "monkey-" + std::to_string(options.seed) + ".replay" : options.out,
        error);
    if (!replaying && error) {
        std::fprintf(stderr, "monkey: no place for the recording: %s\n", error.message().c_str());
        return {2, {}, {}, {}};
    }

    desktop::Options game;
    game.offscreen = true;
    game.frames = -1;
    game.dataDir = data.path();
    game.assetDir = ORCHARD_ASSET_DIR;
    if (replaying) {
        game.replay = options.replay;
    } else {
        game.record = recordTo.string();
        game.seed = options.seed;
        game.language = options.language;
        game.frameWidth = options.frameWidth;
        game.frameHeight = options.frameHeight;
        game.frameGiven = options.frameGiven;
        game.drawEvery = options.drawEvery;
        // The monkey goes everywhere a player may meet, the host's advert included.
        game.adverts = true;
    }

    // The hooks hold these locals by reference, so they have to live until runGame has returned.
    LogTail log;
    GameInvariants invariants;
    ScreenCoverage coverage;
    MonkeyScript script(options.seed, options.events);
    std::optional<Failure> failure;
    long pass = 0;
    long heard = 0;
    double gameSeconds = 0.0;
    bool started = false;
    // Called by both hooks, and does its work on the first call only. The flag also tells, after
    // the run, whether the game ever got as far as an event or a pass.
    const auto start = [&] {
        if (started) {
            return;
        }
        started = true;
        // A tap on "rate" opens nothing outside the game.
        if (auto* host = dynamic_cast<desktop::HostStandIn*>(&platform::hostCalls())) {
            host->setUrlOpener([](const std::string&) { return true; });
            host->setClipboard([](const std::string&) { return true; });
        }
    };
    // Joins the extra check's lines to the invariants' own and keeps only the first breakage. An
    // event that breaks a rule does not stop the run by itself, so the same pass may report more;
    // those later lines are dropped because they may merely follow from the first.
    const auto note = [&](std::vector<std::string> broken, std::string where) {
        if (extra) {
            for (std::string& line : extra()) {
                broken.push_back(std::move(line));
            }
        }
        if (!broken.empty() && !failure) {
            failure = Failure{pass, std::move(where), std::move(broken)};
        }
    };

    desktop::SessionHooks hooks;
    // A replay takes its input from the recording, so the script built above is not handed over.
    hooks.script = replaying ? nullptr : &script;
    hooks.afterEvent = [&](const desktop::InputEvent& event) {
        start();
        heard += 1;
        note(invariants.afterEvent(event),
             "after input event " + std::to_string(heard) + " (" + describe(event) + ")");
        coverage.look();
    };
    hooks.afterPass = [&](long done) {
        start();
        // The frame's own check must report the pass just done. After it the number moves on, so
        // that events heard next count towards the coming pass: once pass 4 is done, an event that
        // breaks a rule is reported at pass 5.
        pass = done;
        note(invariants.afterFrame(), "after its frame");
        coverage.look();
        // Without a clock the last time read stands.
        if (const engine::Clock* clock = engine::director().getClock()) {
            gameSeconds = clock->now();
        }
        pass = done + 1;
        return !failure;
    };

    if (replaying) {
        std::printf("monkey: replaying %s\n", options.replay.c_str());
    } else {
        std::printf("monkey: seed %u, %ld events, recording to %s\n", options.seed, options.events,
                    recordTo.string().c_str());
    }
    // Pushes the seed and the recording's path out now, so they are not lost in a buffer if the
    // game crashes.
    std::fflush(stdout);
    // A steady clock keeps a change of the system time out of the figures.
    const auto wallStart = std::chrono::steady_clock::now();
    const int code = desktop::runGame(game, hooks);
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    const std::string kept = replaying ? std::string() : recordTo.string();
    // Comes before the look at the status, so a broken rule is reported as such whatever status
    // the game ended with.
    if (failure) {
        printFailure(*failure, log);
        if (replaying) {
            std::fprintf(stderr, "monkey: the replay of %s breaks at pass %ld\n",
                         options.replay.c_str(), failure->pass);
        } else {
            std::fprintf(stderr, "monkey: recording kept: %s (monkey --replay %s plays it back)\n",
                         kept.c_str(), kept.c_str());
        }
        return {1, failure->pass, failure->broken, kept};
    }
    // For runs that went wrong with no rule broken: the message serves both as the place printed
    // and as the one broken line in the outcome.
    const auto fault = [&](const std::string& what) {
        printFailure({pass, what, {}}, log);
        if (!replaying) {
            std::fprintf(stderr, "monkey: recording kept: %s\n", kept.c_str());
        }
        return MonkeyOutcome{1, pass, {what}, kept};
    };
    // Neither hook was ever called, so there is no pass to report.
    if (!started) {
        // The reason (a recording that cannot be read, a folder that cannot be used) is out.
        std::fprintf(stderr, "monkey: the game did not start (status %d)\n", code);
        return {2, {}, {"the game did not start"}, {}};
    }
    if (code != 0) {
        return fault("the game ended with status " + std::to_string(code));
    }
    // The figures further down come from the script, which a replay did not use, so it ends here.
    if (replaying) {
        std::printf("monkey: replayed %ld passes (%.1f game seconds), no invariant broken\n", pass,
                    gameSeconds);
        return {};
    }
    // The pass hook left the number one past the last pass done, and the script is asked about
    // that last one. If it did not mean to end there, the game stopped on its own, which counts as
    // a fault even with status 0.
    if (!script.endsAfter(pass - 1)) {
        return fault("the game ended by itself after " + std::to_string(script.eventsBegun()) +
                     " of " + std::to_string(options.events) + " events");
    }
    // The faults above have returned by now, so their recordings stay on disk. A run that fails
    // below for a missing screen has no recording, and its outcome names none.
    fs::remove(recordTo, error);

    const long events = script.eventsBegun();
    std::printf(
        "monkey: %ld events (%ld input events), %ld frames, %.1f game seconds, %.1f wall seconds, "
        "%.0f events per second\n",
        events, script.inputEventsSent(), pass, gameSeconds, wallSeconds,
        wallSeconds > 0.0 ? static_cast<double>(events) / wallSeconds : 0.0);
    std::printf("events sent, by kind:\n");
    // The cast relies on the action kinds being numbered from 0 to kActionKinds - 1 without a gap.
    for (std::size_t kind = 0; kind < kActionKinds; ++kind) {
        std::printf("  %9ld  %s\n", script.eventsByKind()[kind],
                    nameOf(static_cast<ActionKind>(kind)));
    }
    std::printf("  (%ld aimed taps found nothing to aim at)\n", script.aimlessTaps());
    std::printf("screens, panels and forms seen:\n");
    for (const auto& [name, count] : coverage.table()) {
        std::printf("  %9ld  %s\n", count, name.c_str());
    }
    const std::vector<std::string> missing = coverage.missing();
    // Missing screens matter only with --expect-all; without it they are not mentioned and the run
    // passes.
    if (options.expectAll && !missing.empty()) {
        std::string names;
        for (const std::string& name : missing) {
            // The separator goes before each name but the first, so A and B give "A, B".
            names += (names.empty() ? "" : ", ") + name;
        }
        std::fprintf(stderr, "monkey: never seen: %s\n", names.c_str());
        return {1, {}, {"never seen: " + names}, {}};
    }
    return {};
}

}  // namespace monkey
