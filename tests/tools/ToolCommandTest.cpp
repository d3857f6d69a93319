/*
 * Runs the level checker and the stage renderer as child processes and checks what a caller sees:
 * exit status, complaint lines and the files left behind. Each test gets a fresh folder from the
 * fixture, and the relative paths it hands a child resolve there, so the test can look for the
 * same names afterwards. A refused request is expected to exit with 2, a picture that could not be
 * written with 1. One test calls the validator in this process instead.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/draw/Image.h"
#include "tests/support/ChildProcess.h"
#include "tools/LevelValidator.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildResult;
using testsupport::ChildSetup;
using testsupport::runChild;

using testsupport::describe;

class ToolCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's
        // folders.
        folder = fs::temp_directory_path() /
                 ("orchard-tools-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was killed may have left a folder with the same name, as process ids
        // are reused.
        fs::remove_all(folder);
        fs::create_directories(folder);
        setup.folder = folder.string();
        // Links that lead nowhere the system can follow.
        fs::create_symlink("loop", folder / "loop");
        std::ofstream(folder / "a-file") << "x";
    }
    // Links are removed as links, so clearing the folder does not touch what they point at, such
    // as /dev/full.
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    // The fixture is built anew for each test, so a variable set in this environment does not
    // reach the next one.
    ChildSetup setup;
};

TEST_F(ToolCommandTest, ValidateLevelsOnAFolderItCannotReadSaysSoInOneLine) {
    struct Case {
        const char* path;
        const char* says;
    };
    // The self-pointing link is met both midway through a path and as its last part.
    for (const Case& c :
         {Case{"loop/data", "loop/data cannot be read (Too many levels of symbolic links)"},
          Case{"loop", "loop cannot be read (Too many levels of symbolic links)"},
          Case{"a-file", "a-file is not a folder"}, Case{"missing", "missing does not exist"}}) {
        const ChildResult run = runChild(VALIDATE_LEVELS_BINARY, {c.path}, setup);
        EXPECT_TRUE(run.exited && run.status == 2) << c.path << ": " << describe(run);
        EXPECT_EQ(run.complaints(),
                  std::vector<std::string>{std::string("validate-levels: ") + c.says})
            << c.path;
    }
}

TEST_F(ToolCommandTest, TheValidatorReportsAFolderThatCannotBeListedInsteadOfThrowing) {
    levelcheck::FolderReport report;
    ASSERT_NO_THROW(report = levelcheck::validateFolder(folder / "loop"));
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].find("cannot be listed"), std::string::npos) << report.failures[0];
}

TEST_F(ToolCommandTest, RenderStageLeavesNoPartialPictureAndFailsWhenItCannotWrite) {
    // Opening /dev/full succeeds and writing to it reports a full disk, so this reaches the write
    // failure under a name ending in .png.
    fs::create_symlink("/dev/full", folder / "full.png");
    struct Case {
        const char* out;
        int status;
        const char* says;  // in the one error line; nullptr for a refused option
    };
    for (const Case& c : {Case{"full.png", 1, "No space left on device"},
                          Case{"nowhere/stage.png", 1, "nowhere/stage.png"},
                          Case{"stage.gif", 2, nullptr}, Case{"stage", 2, nullptr}}) {
        const ChildResult run =
            runChild(RENDER_STAGE_BINARY, {"--level", "1", "--out", c.out}, setup);
        EXPECT_TRUE(run.exited && run.status == c.status) << c.out << ": " << describe(run);
        if (c.says != nullptr) {
            const std::vector<std::string> complaints = run.complaints();
            ASSERT_EQ(complaints.size(), 1u) << c.out << ": " << describe(run);
            EXPECT_NE(complaints[0].find(c.says), std::string::npos) << complaints[0];
            EXPECT_EQ(run.out.find(" -> "), std::string::npos) << "no picture is claimed";
        }
    }
    // Cleaning up after the failed write must not remove the link's target or put a plain file in
    // its place.
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_FALSE(fs::exists(folder / "stage.gif"));
}

TEST_F(ToolCommandTest, RenderStageWritesNoPictureOnTheGamesDataFolder) {
    const fs::path data = folder / "home" / "orchard-tiles";
    fs::create_directories(data);
    std::ofstream(data / "share.jpg") << "the player's share picture";
    fs::create_symlink(data / "share.jpg", folder / "link.jpg");
    setup.environment["XDG_DATA_HOME"] = (folder / "home").string();
    // Three spellings of one place: the direct path, a link whose own name looks harmless, and a
    // path with a ".." step to a file that does not exist yet.
    for (const std::string& out : {(data / "share.jpg").string(), std::string("link.jpg"),
                                   std::string("home/orchard-tiles/../orchard-tiles/new.png")}) {
        const ChildResult run =
            runChild(RENDER_STAGE_BINARY, {"--level", "1", "--out", out}, setup);
        EXPECT_TRUE(run.exited && run.status == 2) << out << ": " << describe(run);
        ASSERT_EQ(run.complaints().size(), 1u) << out << ": " << describe(run);
        EXPECT_NE(run.complaints()[0].find("would land in the data folder " + data.string()),
                  std::string::npos)
            << run.complaints()[0];
    }
    std::ifstream in(data / "share.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's share picture");
    EXPECT_FALSE(fs::exists(data / "new.png"));
    // The same file name outside the data folder is accepted, so the refusal hangs on where the
    // picture lands, not on its name.
    const ChildResult beside =
        runChild(RENDER_STAGE_BINARY, {"--level", "1", "--out", "share.jpg"}, setup);
    EXPECT_TRUE(beside.exited && beside.status == 0) << describe(beside);
}

TEST_F(ToolCommandTest, RenderStageWritesTheFormatItsNameAsksFor) {
    struct Case {
        const char* out;
        unsigned char first;
    };
    for (const Case& c : {Case{"stage.png", 0x89}, Case{"stage.jpg", 0xFF}}) {
        const ChildResult run =
            runChild(RENDER_STAGE_BINARY, {"--level", "1", "--out", c.out}, setup);
        ASSERT_TRUE(run.exited && run.status == 0) << c.out << ": " << describe(run);
        std::ifstream in(folder / c.out, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << c.out;
        // A PNG file starts with 0x89 and a JPEG with 0xFF; decoding then shows that more than the
        // first byte is right.
        EXPECT_EQ(bytes[0], c.first) << c.out;
        std::string error;
        EXPECT_TRUE(engine::decodeImage(bytes.data(), bytes.size(), error)) << c.out << error;
    }
}

TEST_F(ToolCommandTest, RenderStageRefusesFrameSizesBeyondTheLimit) {
    // 4097x10 has one long side but just 40,970 pixels, while 4096x4096 has shorter sides and
    // 16,777,216 pixels, so length and area are both tried.
    for (const char* screen : {"8192x8192", "4097x10", "4096x4096"}) {
        const ChildResult run = runChild(
            RENDER_STAGE_BINARY, {"--level", "1", "--screen", screen, "--out", "big.png"}, setup);
        EXPECT_TRUE(run.exited && run.status == 2) << screen << ": " << describe(run);
        EXPECT_FALSE(fs::exists(folder / "big.png")) << screen;
    }
}

}  // namespace
