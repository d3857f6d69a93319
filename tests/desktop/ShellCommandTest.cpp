/*
 * Starts the built game, and once play.sh, as child processes and judges them from outside by exit
 * status, complaint lines and the files they leave. The fixture makes a temporary folder and hands
 * it to the child as its folder, so a relative name in the arguments is looked up afterwards under
 * that same folder. A test first puts what it needs in setup, then starts the child, then reads
 * the ChildResult. Cases looped inside one test share the folder and the environment, so what one
 * run writes is still there for the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/draw/Image.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

// The shipped binary as a player starts it: what it refuses, and what it writes where.
namespace {

namespace fs = std::filesystem;
using testsupport::ChildResult;
using testsupport::ChildSetup;
using testsupport::runChild;
using testsupport::TemporaryFolder;

// A file that cannot be opened gives an empty vector and no error, so callers find out from their
// size check or from the decoding.
std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using testsupport::describe;

class ShellCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup.folder = folder.string();
        // SDL's dummy driver plays to no device, so the runs need no sound hardware.
        setup.environment["SDL_AUDIODRIVER"] = "dummy";
    }

    ChildResult play(std::vector<std::string> args) {
        return runChild(ORCHARD_TILES_BINARY, args, setup);
    }

    TemporaryFolder folder{"orchard-command"};
    ChildSetup setup;
};

TEST_F(ShellCommandTest, WithoutADisplayAWindowedRunIsRefused) {
    struct Case {
        const char* name;
        std::optional<std::string> display;
        const char* says;
    };
    const Case cases[] = {
        {"no display at all", std::nullopt, "no display: set DISPLAY or use --offscreen"},
        {"a display nobody serves", ":8817",
         "no display (DISPLAY=:8817 cannot be opened): set DISPLAY or use --offscreen"},
    };
    for (const Case& c : cases) {
        // A video driver or a Wayland display left in the environment would give SDL another way
        // to open a window, and DISPLAY would no longer decide the outcome.
        setup.environment["SDL_VIDEODRIVER"] = std::nullopt;
        setup.environment["WAYLAND_DISPLAY"] = std::nullopt;
        setup.environment["DISPLAY"] = c.display;
        // Trying an X display leaves libdbus's buffer behind, which is not the game's.
        setup.environment["LSAN_OPTIONS"] =
            "print_suppressions=0:suppressions=" ORCHARD_SOURCE_DIR "/tests/desktop/lsan-dbus.supp";
        // A frame budget, so that a run that went on regardless still ends.
        const ChildResult run = play({"--frames", "30", "--data-dir", "data"});
        EXPECT_TRUE(run.exited && run.status != 0) << c.name << ": " << describe(run);
        // Compares the whole list: a second complaint, or a different wording, fails the case.
        EXPECT_EQ(run.complaints(), std::vector<std::string>{c.says}) << c.name;
    }
}

TEST_F(ShellCommandTest, AVideoDriverTheUserNamesIsRespected) {
    // With both display variables cleared and no --offscreen in the arguments, success has to come
    // from the driver named here.
    setup.environment["SDL_VIDEODRIVER"] = "offscreen";
    setup.environment["DISPLAY"] = std::nullopt;
    setup.environment["WAYLAND_DISPLAY"] = std::nullopt;
    const ChildResult run = play({"--frames", "2", "--data-dir", "data", "--renderer", "software"});
    EXPECT_TRUE(run.exited && run.status == 0) << describe(run);
}

TEST_F(ShellCommandTest, UnusableFoldersAndFilesEndTheRunWithOneLineAndAFailure) {
    std::ofstream(folder / "a-file") << "x";
    // On Linux /dev/full opens normally and fails each write with ENOSPC, so this case reaches the
    // failure while writing the picture, unlike the missing folder, where opening the file already
    // fails.
    fs::create_symlink("/dev/full", folder / "full.png");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"data folder in /proc", {"--data-dir", "/proc/orchard-none"}, "/proc/orchard-none"},
        {"data folder that is a file", {"--data-dir", "a-file"}, "a-file: it is not a folder"},
        {"assets folder missing", {"--assets", "no-such-assets"}, "no-such-assets"},
        {"screenshot on a full disk", {"--screenshot", "full.png"}, "No space left on device"},
        {"screenshot in a missing folder",
         {"--screenshot", "nowhere/shot.png"},
         "nowhere/shot.png"},
        {"recording in a missing folder",
         {"--record", "nowhere/game.replay"},
         "Cannot write the recording nowhere/game.replay: No such file or directory"},
        {"replay of a missing file",
         {"--replay", "nowhere/game.replay"},
         "Cannot read the recording nowhere/game.replay"},
        {"replay of a folder", {"--replay", "."}, "Cannot read the recording ."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--offscreen", "--frames", "2"};
        // Cases that name a data folder, and the replays, get no default one. The assets case, for
        // example, becomes --offscreen --frames 2 --data-dir data --assets no-such-assets.
        if (c.args.front() != "--data-dir" && c.args.front() != "--replay") {
            args.insert(args.end(), {"--data-dir", "data"});
        }
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildResult run = play(args);
        EXPECT_TRUE(run.exited && run.status != 0) << c.name << ": " << describe(run);
        const std::vector<std::string> complaints = run.complaints();
        // Stops here on an empty list, since the next line reads complaints[0].
        ASSERT_EQ(complaints.size(), 1u) << c.name << ": " << describe(run);
        EXPECT_NE(complaints[0].find(c.says), std::string::npos) << c.name << ": " << complaints[0];
    }
    struct stat device {};
    // full.png leads to this device. Its type is checked, and not just that it exists, because a
    // plain file made in its place would exist too.
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "a device written through is never removed";
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST_F(ShellCommandTest, OptionsThatCannotWorkAreRefusedBeforeAnythingRuns) {
    // Each case needs two entries or more, because extra[1] labels the messages. The sizes test
    // two separate limits: 4097x100 is just 409,700 pixels but has a side over 4096, while
    // 4096x4096 keeps to the side limit and comes to 16,777,216 pixels.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "0", "--screenshot", "blank.png"},  // nothing would be drawn
        {"--screenshot", "shot.gif"},
        {"--screenshot", "shot"},
        {"--screen", "16384x16384"},
        {"--screen", "4097x100"},
        {"--screen", "4096x4096"},  // each side allowed, the whole too large
        {"--record", "game.replay", "--replay", "game.replay"},
    };
    for (const auto& extra : cases) {
        // A frame budget, so that a run that went on regardless still ends.
        std::vector<std::string> args{"--offscreen", "--frames", "1", "--data-dir", "data"};
        // The case's options follow the defaults, so the first case passes --frames twice, first 1
        // and then 0.
        args.insert(args.end(), extra.begin(), extra.end());
        const ChildResult run = play(args);
        // Asks for status 2 exactly, where the test of unusable folders accepts any non-zero
        // status; this tells a refused option from a run that started and failed.
        EXPECT_TRUE(run.exited && run.status == 2) << extra[1] << ": " << describe(run);
        EXPECT_FALSE(fs::exists(folder / "data")) << extra[1] << ": refused before starting";
        EXPECT_FALSE(fs::exists(folder / "blank.png"));
    }
}

TEST_F(ShellCommandTest, TheScreenshotsFormatFollowsItsName) {
    struct Case {
        const char* name;
        std::vector<unsigned char> signature;
    };
    // The first bytes of the PNG and JPEG formats. The upper-case suffix checks that letter case
    // in the name makes no difference.
    const Case cases[] = {
        {"shot.png", {0x89, 'P', 'N', 'G'}},
        {"shot.jpg", {0xFF, 0xD8, 0xFF}},
        {"shot.JPEG", {0xFF, 0xD8, 0xFF}},
    };
    for (const Case& c : cases) {
        const ChildResult run =
            play({"--offscreen", "--frames", "2", "--data-dir", "data", "--screenshot", c.name});
        ASSERT_TRUE(run.exited && run.status == 0) << c.name << ": " << describe(run);
        const std::vector<unsigned char> bytes = readBytes(folder / c.name);
        // std::equal below reads as many bytes as the signature has, so a shorter file must stop
        // the test first.
        ASSERT_GE(bytes.size(), c.signature.size()) << c.name;
        EXPECT_TRUE(std::equal(c.signature.begin(), c.signature.end(), bytes.begin())) << c.name;
        std::string error;
        const engine::SurfacePtr picture = engine::decodeImage(bytes.data(), bytes.size(), error);
        ASSERT_TRUE(picture) << c.name << ": " << error;
        EXPECT_EQ(picture->w, 720) << c.name;
    }
}

TEST_F(ShellCommandTest, RelativePathsAreTheCallersEvenForTheAssets) {
    // A relative name for the shipped content, from the folder the game is started in.
    const fs::path assets = fs::relative(fs::canonical(ORCHARD_ASSET_DIR), fs::canonical(folder));
    // Both ends were made canonical first: the .. steps are taken from the real folder, and a
    // symbolic link in the temporary path would make them climb to the wrong place.
    ASSERT_TRUE(assets.is_relative());
    const ChildResult run =
        play({"--offscreen", "--frames", "3", "--level", "1", "--data-dir", "saved", "--assets",
              assets.string(), "--screenshot", "shot.png"});
    ASSERT_TRUE(run.exited && run.status == 0) << describe(run);
    EXPECT_TRUE(fs::is_regular_file(folder / "shot.png"));
    EXPECT_TRUE(fs::is_regular_file(folder / "saved" / "settings.json"));
    // Every picture found: no atlas or image missing.
    EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
}

TEST_F(ShellCommandTest, TheLanguageChangesTheFirstScreen) {
    std::vector<engine::SurfacePtr> pictures;
    // Each language gets its own data folder, so settings saved by the first run cannot reach the
    // second; level, seed and frame count are the same for both.
    for (const char* language : {"en", "zh"}) {
        const std::string shot = std::string("first-") + language + ".png";
        const ChildResult run =
            play({"--offscreen", "--frames", "3", "--level", "1", "--seed", "7", "--lang", language,
                  "--data-dir", std::string("data-") + language, "--screenshot", shot});
        ASSERT_TRUE(run.exited && run.status == 0) << language << ": " << describe(run);
        const std::vector<unsigned char> bytes = readBytes(folder / shot);
        std::string error;
        pictures.push_back(engine::decodeImage(bytes.data(), bytes.size(), error));
        ASSERT_TRUE(pictures.back()) << language << ": " << error;
    }
    // The top bar's words differ; the board, dealt from the same seed, does not.
    int differentInTheBar = 0;
    int differentBelow = 0;
    for (int y = 0; y < pictures[0]->h; ++y) {
        for (int x = 0; x < pictures[0]->w; ++x) {
            if (engine::surfacePixel(pictures[0].get(), x, y) !=
                engine::surfacePixel(pictures[1].get(), x, y)) {
                ++(y < 160 ? differentInTheBar : differentBelow);
            }
        }
    }
    EXPECT_GT(differentInTheBar, 500) << "--lang zh must show Chinese words";
    EXPECT_EQ(differentBelow, 0);
}

}  // namespace

namespace {

// play.sh builds in the repository; the game it starts must still see the player's folder.
TEST_F(ShellCommandTest, PlayShRunsTheGameInTheCallersFolder) {
    const fs::path repo = folder / "repo";
    fs::create_directories(repo / "scripts");
    fs::create_directories(repo / "build");
    fs::copy_file(fs::path(ORCHARD_SOURCE_DIR) / "play.sh", repo / "play.sh");
    // Stand-ins for the package check and the build, and a game that notes where it runs
    // in the file its first argument names.
    std::ofstream(repo / "scripts" / "packages.sh") << "ORCHARD_BUILD_PACKAGES=(none)\n"
                                                       "orchard_ensure_packages() { :; }\n";
    // Only the game itself is built: a newcomer's first window comes sooner.
    std::ofstream(repo / "scripts" / "setup.sh")
        << "orchard_build() { echo everything > built.txt; }\n"
           "orchard_build_game() { echo game > built.txt; }\n";
    const fs::path game = repo / "build" / "orchard-tiles";
    // The script opens "$1" relative to the folder the game runs in, so both the place of the file
    // and its content tell where that was.
    std::ofstream(game) << "#!/bin/sh\npwd > \"$1\"\n";
    fs::permissions(game, fs::perms::owner_all);
    const fs::path player = folder / "player";
    fs::create_directories(player);
    setup.folder = player.string();
    // play.sh is named by its full path because the child starts in the player's folder, while
    // where.txt stays relative, as its place is what the test follows.
    const ChildResult run =
        runChild("/bin/bash", {(repo / "play.sh").string(), "where.txt"}, setup);
    ASSERT_TRUE(run.exited && run.status == 0) << describe(run);
    EXPECT_FALSE(fs::exists(repo / "where.txt")) << "the relative name went to the repository";
    std::ifstream built(repo / "built.txt");
    std::string what;
    std::getline(built, what);
    EXPECT_EQ(what, "game");
    std::ifstream in(player / "where.txt");
    std::string where;
    std::getline(in, where);
    // pwd may print the path through symbolic links or without them, so both sides are resolved.
    EXPECT_EQ(fs::canonical(where), fs::canonical(player));
}

}  // namespace
