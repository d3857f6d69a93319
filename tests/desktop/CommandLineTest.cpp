/*
 * Checks the desktop program's option parser by giving it argument lists as main would receive
 * them. A parse ends in one of two ways: options that can be read, or no options and an error
 * text, so the tests assert that the options are there before they look inside. Besides single
 * values the tests cover rules between options, such as a stage needing a level, and a replay
 * refusing whatever its recording already settles. Two tables hold most of the limits, one of
 * refused lines and one of accepted lines just inside them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/CommandLine.h"

namespace {

desktop::ParseResult parse(std::vector<std::string> args) {
    // The parser expects the program's name in front, as in a real argv. It goes in before the
    // pointers are taken, because growing the vector may move the strings.
    args.insert(args.begin(), "orchard-tiles");
    std::vector<const char*> argv;
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    return desktop::parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, AutomationOptions) {
    const auto result = parse({"--offscreen", "--frames", "120", "--screenshot", "out.png",
                               "--screen", "1080x2340", "--lang", "zh", "--data-dir", "save"});
    ASSERT_TRUE(result.options) << result.error;
    const desktop::Options& o = *result.options;
    EXPECT_TRUE(o.offscreen);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.frameWidth, 1080);
    EXPECT_EQ(o.frameHeight, 2340);
    EXPECT_TRUE(o.frameGiven);
    EXPECT_EQ(o.language, "zh");
    EXPECT_EQ(o.dataDir, "save");
}

TEST(CommandLineTest, LevelAndSeedChooseTheFirstGame) {
    const auto result = parse({"--level", "67", "--seed", "4294967295"});
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_EQ(result.options->level, 67);
    // The largest 32-bit number; one more is refused in the table of bad options below.
    EXPECT_EQ(result.options->seed, 4294967295u);
}

TEST(CommandLineTest, AStageOfTheLevelToStartAt) {
    const auto result = parse({"--level", "120", "--stage", "3"});
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_EQ(result.options->level, 120);
    EXPECT_EQ(result.options->stage, 3);
    // Without the option the stage stays empty, so a caller can tell "not given" from a stage
    // number.
    EXPECT_FALSE(parse({"--level", "120"}).options->stage);
}

TEST(CommandLineTest, RecordAndReplayNameTheirFiles) {
    const auto recorded = parse({"--record", "bug.replay", "--level", "4", "--lang", "zh"});
    ASSERT_TRUE(recorded.options) << recorded.error;
    EXPECT_EQ(recorded.options->record, "bug.replay");
    const auto replayed =
        parse({"--replay", "bug.replay", "--offscreen", "--screenshot", "end.png"});
    ASSERT_TRUE(replayed.options) << replayed.error;
    // Replay goes together with options that only say how to run and what to save, such as the
    // screenshot here.
    EXPECT_EQ(replayed.options->replay, "bug.replay");
    EXPECT_TRUE(replayed.options->record.empty());
}

TEST(CommandLineTest, DefaultsWithoutOptions) {
    const auto result = parse({});
    ASSERT_TRUE(result.options);
    EXPECT_FALSE(result.options->level);
    EXPECT_FALSE(result.options->seed);
    EXPECT_FALSE(result.options->offscreen);
    // Minus one stands for no frame count given. Zero cannot serve for that, as it is a valid
    // count.
    EXPECT_EQ(result.options->frames, -1);
    EXPECT_FALSE(result.options->frameGiven);
    EXPECT_TRUE(result.options->language.empty());
    EXPECT_FALSE(result.options->adverts) << "a desktop shows no full-screen adverts";
}

TEST(CommandLineTest, AdvertsAreShownOnlyWhenAskedForAndNotBesideAReplay) {
    const auto asked = parse({"--adverts", "--level", "3"});
    ASSERT_TRUE(asked.options) << asked.error;
    EXPECT_TRUE(asked.options->adverts);
    const auto replayed = parse({"--replay", "bug.replay", "--adverts"});
    EXPECT_FALSE(replayed.options);
    // The error has to name the option that does not fit, not just refuse the line.
    EXPECT_NE(replayed.error.find("--adverts"), std::string::npos) << replayed.error;
}

TEST(CommandLineTest, BadOptionsAreRefusedWithAReason) {
    // One line per refusal: a missing value, trailing letters, a number out of range, or options
    // that exclude each other. The frame size has two limits: 4097 is too long for a side, while
    // 4096x4096 keeps both sides legal and fails on its area. The zero-frame screenshot stands in
    // both orders, since the rule must not depend on which option comes first. In "shots.png/last"
    // the ending belongs to the folder, so the picture has none.
    const std::vector<std::vector<std::string>> cases = {
        {"--screen"},
        {"--screen", "1080"},
        {"--screen", "0x100"},
        {"--screen", "axb"},
        {"--screen", "99999x10"},
        {"--frames", "-3"},
        {"--frames", "ten"},
        {"--lang", "fr"},
        {"--screenshot"},
        {"--data-dir", ""},
        {"--bogus"},
        {"--renderer"},
        {"--renderer", "vulkan"},
        {"--renderer", "Software"},
        {"--level"},
        {"--level", "0"},
        {"--level", "-2"},
        {"--level", "3x"},
        {"--stage", "2"},  // a stage is one of a level's
        {"--level", "3", "--stage"},
        {"--level", "3", "--stage", "0"},
        {"--level", "3", "--stage", "two"},
        {"--seed"},
        {"--seed", ""},
        {"--seed", "-1"},
        {"--seed", "4294967296"},
        {"--seed", "12ab"},
        {"--screen", "16384x16384"},
        {"--screen", "4097x100"},
        {"--screen", "100x4097"},
        {"--screen", "4096x4096"},
        {"--frames", "0", "--screenshot", "last.png"},
        {"--screenshot", "last.png", "--frames", "0"},
        {"--screenshot", "last.gif"},
        {"--screenshot", "last"},
        {"--screenshot", "shots.png/last"},
        {"--record"},
        {"--replay", ""},
        // A replay starts from what its recording says.
        {"--replay", "bug.replay", "--record", "again.replay"},
        {"--replay", "bug.replay", "--seed", "3"},
        {"--replay", "bug.replay", "--level", "3"},
        {"--replay", "bug.replay", "--stage", "3"},
        {"--replay", "bug.replay", "--lang", "zh"},
        {"--replay", "bug.replay", "--screen", "1080x2340"},
        {"--replay", "bug.replay", "--data-dir", "elsewhere"},
    };
    for (const auto& args : cases) {
        const auto result = parse(args);
        // Only the first argument is printed, as some lines have no second.
        EXPECT_FALSE(result.options) << args.front();
        EXPECT_FALSE(result.error.empty()) << args.front();
    }
}

TEST(CommandLineTest, FramesUpToTheLimitAndPicturesByTheirName) {
    // 4096x2025 and 2160x3840 both come to 8,294,400 pixels, so a long side is fine while the area
    // stays small enough. Picture endings may be in capitals, and a dot in a folder's name does no
    // harm.
    const std::vector<std::vector<std::string>> cases = {
        {"--screen", "4096x2025"},
        {"--screen", "2160x3840"},
        {"--screen", "1x4096"},
        {"--screenshot", "last.JPG"},
        {"--screenshot", "shots.d/last.jpeg"},
        {"--frames", "0"},
        {"--frames", "1", "--screenshot", "last.png"},
    };
    for (const auto& args : cases) {
        const auto result = parse(args);
        // Prints the second argument as well, so each line in this table needs at least two.
        EXPECT_TRUE(result.options) << args.front() << " " << args[1] << ": " << result.error;
    }
}

TEST(CommandLineTest, RendererIsChosenByName) {
    struct Case {
        const char* name;
        desktop::RendererChoice choice;
    };
    for (const Case& c : {Case{"auto", desktop::RendererChoice::Automatic},
                          Case{"software", desktop::RendererChoice::Software},
                          Case{"gpu", desktop::RendererChoice::Gpu}}) {
        const auto result = parse({"--renderer", c.name});
        ASSERT_TRUE(result.options) << c.name << ": " << result.error;
        EXPECT_EQ(result.options->renderer, c.choice) << c.name;
        // Set even for "auto", which is also the default; this flag is all that tells a chosen
        // "auto" from no choice.
        EXPECT_TRUE(result.options->rendererGiven) << c.name;
        // The names must work both ways, from text to choice and back.
        EXPECT_STREQ(desktop::nameOf(c.choice), c.name);
    }
    const auto none = parse({});
    ASSERT_TRUE(none.options);
    EXPECT_EQ(none.options->renderer, desktop::RendererChoice::Automatic);
    EXPECT_FALSE(none.options->rendererGiven) << "the environment may still choose";
}

TEST(CommandLineTest, UsageNamesEveryOption) {
    const std::string text = desktop::usage("orchard-tiles");
    // The names are written out by hand, so a new option is covered only once it is added here.
    for (const char* option :
         {"--screen", "--lang", "--data-dir", "--offscreen", "--frames", "--screenshot",
          "--renderer", "--level", "--stage", "--seed", "--adverts", "--help"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

}  // namespace
