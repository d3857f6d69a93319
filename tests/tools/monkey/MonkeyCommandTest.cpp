// The monkey command: what it accepts, what it keeps of a run that breaks, that the kept
// recording breaks the same way at the same pass when played back, and that it leaves no
// data behind.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "screens/ChooseLayer.h"
#include "tests/support/ChildProcess.h"
#include "tests/tools/monkey/MonkeyTestSupport.h"
#include "tools/monkey/GameScreens.h"
#include "tools/monkey/MonkeyCommand.h"

namespace monkeytest {
namespace {

using monkey::MonkeyOptions;
using monkey::parseMonkeyArguments;

// Puts the program name in front, because the parser is handed a whole argv whose first entry is
// not an argument. The list is taken by value, so the insertion changes only this call's copy.
monkey::MonkeyParse parse(std::vector<const char*> args) {
    args.insert(args.begin(), "monkey");
    return parseMonkeyArguments(static_cast<int>(args.size()), args.data());
}

TEST(MonkeyArgumentsTest, ARunNeedsEventsAndASeedAndTakesTheRest) {
    const auto parsed = parse({"--events", "500", "--seed", "42", "--out", "x.replay", "--lang",
                               "zh", "--screen", "1080x2340", "--draw-every", "3"});
    // Stops the test here on a refusal, since the next line dereferences the optional.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const MonkeyOptions& options = *parsed.options;
    EXPECT_EQ(options.events, 500);
    EXPECT_EQ(options.seed, 42u);
    EXPECT_EQ(options.out, "x.replay");
    EXPECT_EQ(options.language, "zh");
    EXPECT_EQ(options.frameWidth, 1080);
    EXPECT_EQ(options.frameHeight, 2340);
    EXPECT_TRUE(options.frameGiven);
    EXPECT_EQ(options.drawEvery, 3);

    // A replay parses with neither --events nor --seed, though an empty command line is refused
    // for lacking them.
    const auto replay = parse({"--replay", "kept.replay"});
    ASSERT_TRUE(replay.options) << replay.error;
    EXPECT_EQ(replay.options->replay, "kept.replay");
    EXPECT_TRUE(parse({"--help"}).options->help);
}

TEST(MonkeyArgumentsTest, BadArgumentsAreRefusedSayingWhy) {
    // One refused command line and a fragment its message must contain.
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    // Edge values sit beside plain nonsense. 4294967296 is 2^32, one past the largest 32-bit
    // unsigned seed. 0x10 is no hexadecimal number here but a width of 0 and a height of 10. An
    // --out at the very end and an --out followed by an empty string must give the same message.
    const std::vector<Case> cases = {
        {{}, "--events and --seed are needed"},
        {{"--events", "10"}, "--events and --seed are needed"},
        {{"--events", "0", "--seed", "1"}, "--events takes a count"},
        {{"--events", "ten", "--seed", "1"}, "--events takes a count"},
        {{"--events", "-5", "--seed", "1"}, "--events takes a count"},
        {{"--events", "10", "--seed", "4294967296"}, "--seed takes a whole number"},
        {{"--events", "10", "--seed", "x"}, "--seed takes a whole number"},
        {{"--events", "10", "--seed", "1", "--lang", "fr"}, "--lang takes en or zh"},
        {{"--events", "10", "--seed", "1", "--screen", "1080"}, "--screen takes WIDTHxHEIGHT"},
        {{"--events", "10", "--seed", "1", "--screen", "0x10"}, "--screen takes WIDTHxHEIGHT"},
        {{"--events", "10", "--seed", "1", "--screen", "9000x9000"}, "--screen takes WIDTHxHEIGHT"},
        {{"--events", "10", "--seed", "1", "--draw-every", "0"}, "--draw-every takes"},
        {{"--events", "10", "--seed", "1", "--out"}, "--out needs a value"},
        {{"--events", "10", "--seed", "1", "--out", ""}, "--out needs a value"},
        {{"--events", "10", "--seed", "1", "--loud"}, "unknown argument \"--loud\""},
        {{"--replay", "a.replay", "--seed", "3"}, "--replay takes its events"},
    };
    for (const Case& each : cases) {
        const auto parsed = parse(each.args);
        EXPECT_FALSE(parsed.options) << each.says;
        // Searches for the fragment instead of comparing whole messages, so the text around it may
        // change freely.
        EXPECT_NE(parsed.error.find(each.says), std::string::npos)
            << "said \"" << parsed.error << "\", not \"" << each.says << "\"";
    }
}

// Runs of the command itself, in this process, with temporary files under a folder of the
// test's own (TMPDIR points there, so the data folder is made there too).
class MonkeyRunTest : public GameRunTest {
protected:
    // The base class goes first: it makes the folder that tmp is put in, and makes it while TMPDIR
    // still has its outside value.
    void SetUp() override {
        GameRunTest::SetUp();
        const char* before = std::getenv("TMPDIR");
        // Copied into a string, because the pointer from getenv may not survive the setenv below.
        // An empty optional means the variable was not set at all, which differs from set to an
        // empty value.
        savedTemp_ = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
        temporary_ = folder() / "tmp";
        fs::create_directories(temporary_);
        ::setenv("TMPDIR", temporary_.c_str(), 1);
    }
    // Puts TMPDIR back before the base class deletes the folder it points into. Left as it was,
    // the next test's SetUp would try to make its folder under a path that is gone.
    void TearDown() override {
        if (savedTemp_) {
            ::setenv("TMPDIR", savedTemp_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        GameRunTest::TearDown();
    }
    // Needs the folder to exist, since is_empty throws on a missing path; SetUp creates it.
    bool temporaryEmpty() const { return fs::is_empty(temporary_); }

    // Options for a recorded run on a 360 by 640 frame, with the recording inside the test's own
    // folder so that TearDown removes it whatever the run leaves.
    MonkeyOptions monkeyOptions(long events, unsigned seed) const {
        MonkeyOptions run;
        run.events = events;
        run.seed = seed;
        run.out = (folder() / "run.replay").string();
        run.frameWidth = 360;
        run.frameHeight = 640;
        run.frameGiven = true;
        run.drawEvery = 600;  // the sanitizer build draws slowly, and no check needs pixels
        return run;
    }

private:
    std::optional<std::string> savedTemp_;
    fs::path temporary_;
};

TEST_F(MonkeyRunTest, ACleanRunDeletesItsRecordingAndItsDataFolder) {
    const MonkeyOptions run = monkeyOptions(150, 3);
    const monkey::MonkeyOutcome outcome = monkey::runMonkey(run);
    EXPECT_EQ(outcome.code, 0);
    // An optional that holds a pass only for a broken run, so it must be empty here.
    EXPECT_FALSE(outcome.brokenAtPass);
    EXPECT_FALSE(fs::exists(run.out));
    EXPECT_TRUE(temporaryEmpty()) << "the data folder is left behind";
}

// A rule that breaks once the level chooser shows: the monkey gets there by its own taps.
std::vector<std::string> chooserShown() {
    // Looks at whichever scene is running at the moment of the call, so the answer can change from
    // one call to the next during a run.
    for (const monkey::FoundScreen& found :
         monkey::screensUnder(engine::director().getRunningScene())) {
        if (dynamic_cast<const ChooseLayer*>(found.node) != nullptr) {
            return {"test: the level chooser is showing"};
        }
    }
    // No lines means no rule is broken.
    return {};
}

TEST_F(MonkeyRunTest, ABrokenRunKeepsItsRecordingAndItsReplayBreaksAtTheSamePass) {
    // 2000 events are an upper limit that leaves time to reach the chooser; the run is expected to
    // stop early, at the first break.
    const MonkeyOptions run = monkeyOptions(2000, 5);
    const monkey::MonkeyOutcome broke = monkey::runMonkey(run, chooserShown);
    // The codes tell outcomes apart: 0 for a clean run, 1 for a broken rule and, in the last test,
    // 2 for a recording that cannot be read.
    ASSERT_EQ(broke.code, 1);
    ASSERT_TRUE(broke.brokenAtPass);
    EXPECT_EQ(broke.broken, std::vector<std::string>{"test: the level chooser is showing"});
    EXPECT_EQ(broke.recordingKept, fs::absolute(run.out).string());
    ASSERT_TRUE(fs::exists(run.out));
    EXPECT_TRUE(temporaryEmpty());

    // Both runs share this process, so the global state is put back as SetUp had it. Otherwise the
    // replay would start from what the first run left and could break at another pass.
    GameManage::resetForTests();
    gEnv = GameEnvironment{};
    // Only the path is set; events, seed and frame are left at their defaults.
    MonkeyOptions replay;
    replay.replay = run.out;
    const monkey::MonkeyOutcome again = monkey::runMonkey(replay, chooserShown);
    EXPECT_EQ(again.code, 1);
    ASSERT_TRUE(again.brokenAtPass);
    // The pass is compared as well as the message, because breaking the same rule at another
    // moment would not be the same run.
    EXPECT_EQ(*again.brokenAtPass, *broke.brokenAtPass);
    EXPECT_EQ(again.broken, broke.broken);
    EXPECT_TRUE(fs::exists(run.out)) << "a replay keeps the file it plays";
    EXPECT_TRUE(temporaryEmpty());

    // The bug report is the same file for the game itself: it ends where the monkey stopped,
    // with the monkey's drawing, in the same settings and on the same last frame.
    testsupport::ChildSetup child;
    // The game runs as a process of its own, so nothing this process holds in memory can help the
    // replay along. SDL's dummy audio driver spares it a sound device, and TMPDIR is the folder
    // temporaryEmpty looks into.
    child.folder = folder().string();
    child.environment["SDL_AUDIODRIVER"] = "dummy";
    child.environment["TMPDIR"] = (folder() / "tmp").string();
    const testsupport::ChildResult game =
        testsupport::runChild(ORCHARD_TILES_BINARY, {"--offscreen", "--replay", run.out}, child);
    EXPECT_TRUE(game.exited && game.status == 0) << game.out << game.err;
    EXPECT_NE(game.out.find("the same end as recorded (settings and last frame)"),
              std::string::npos)
        << game.out << game.err;
    EXPECT_TRUE(temporaryEmpty()) << "the game's replay left its data folder behind";
}

TEST_F(MonkeyRunTest, AReplayThatCannotBeReadIsAClearFailure) {
    MonkeyOptions replay;
    replay.replay = (folder() / "missing.replay").string();
    // Nothing has written this file, so the run fails at reading it, and must leave no data folder
    // on that path either.
    EXPECT_EQ(monkey::runMonkey(replay).code, 2);
    EXPECT_TRUE(temporaryEmpty());
}

}  // namespace
}  // namespace monkeytest
