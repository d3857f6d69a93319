/*
 * Runs the built game as child processes on a throwaway folder and judges it by exit status,
 * complaints and the files it leaves. The fixture lays out a player's data, a home and a temporary
 * folder; tests then start one copy that keeps playing, run others beside it and compare snapshots
 * of the folder taken before and after. A running copy must have shown its first frame before a
 * test relies on its lock, and it is ended by a signal. The last test uses the lock class
 * directly, within one process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "desktop/Recording.h"
#include "desktop/session/DataFolderLock.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

// The player's data folder as the shipped game guards it: one running copy per folder, no
// output of the game on its files, and a folder the game cannot save in refused at once.
namespace {

namespace fs = std::filesystem;
using desktop::DataFolderLock;
using testsupport::ChildResult;
using testsupport::ChildSetup;
using testsupport::runChild;
using testsupport::RunningChild;

// Tests compare this text byte for byte, and the gold of 4321 is looked for again in the copy a
// killed replay leaves.
constexpr const char* kProgress =
    R"({"values" : {"FirstPlay" : 1, "gold" : 4321, "bombNum" : 5}, "version" : 1})";
constexpr const char* kOpenPurchase =
    R"({"version":1,"purchases":[{"order":"dc42-1","product":"gold_pack_1","state":"paid"}]})";

using testsupport::readText;

using testsupport::describe;

// Every file of a folder with its bytes and its change time: what "untouched" means.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keyed and sorted by name, so two snapshots can be compared with == whatever order the
    // directory is read in. Subfolders are not entered.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // lstat describes a link itself and not its target, so a link swapped for a file would
        // show.
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        // The inode number reveals a file replaced by another with the same bytes, which the text
        // alone would hide.
        files[entry.path().filename().string()] =
            readText(entry.path()) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
            std::to_string(info.st_mtim.tv_nsec) + "/" + std::to_string(info.st_ino);
    }
    return files;
}

// Gives each test its own folder with data/ for the player's files, tmp/ for replays and home/ as
// the parent of the default data folder. Children get their surroundings through setup, so a test
// that changes it affects the children started afterwards.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test runs going on at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() /
                 ("orchard-data-folder-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder of the same name may remain from a run that was cut
        // off.
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "tmp");
        std::ofstream(folder / "data" / "settings.json") << kProgress;
        std::ofstream(folder / "data" / "store-purchases.json") << kOpenPurchase;
        // The tests pass relative paths such as data and long.replay, which count from this
        // folder.
        setup.folder = folder.string();
        setup.environment["SDL_AUDIODRIVER"] = "dummy";
        // Without --data-dir the game uses orchard-tiles under this path, so even the tests of the
        // default folder stay away from the real one of whoever runs them.
        setup.environment["XDG_DATA_HOME"] = (folder / "home").string();
        // Replays leave their folders here, not among other programs' files.
        setup.environment["TMPDIR"] = (folder / "tmp").string();
    }
    void TearDown() override {
        std::error_code ignored;
        // Not every test makes home, so the error is taken into a variable; the other overload
        // would throw on a missing path.
        fs::permissions(folder / "home", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder);
    }

    // Waits for the child to end, so the arguments must bring that about: a --frames limit, a
    // recording that finishes or a refusal.
    ChildResult play(const std::vector<std::string>& args) const {
        return runChild(ORCHARD_TILES_BINARY, args, setup);
    }
    // A copy of the game that plays until it is told to stop.
    std::unique_ptr<RunningChild> startPlaying(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"--offscreen"};
        all.insert(all.end(), args.begin(), args.end());
        auto game = std::make_unique<RunningChild>(ORCHARD_TILES_BINARY, all, setup);
        // Callers count on the folder being held once this returns; without the wait a second copy
        // could get to the lock first. EXPECT is used because ASSERT cannot leave a function that
        // returns a value.
        EXPECT_TRUE(game->waitFor("first frame in")) << game->err();
        return game;
    }
    // A recording of a run that goes on for a long time, from the stored progress.
    fs::path longRecording() const {
        const fs::path path = folder / "long.replay";
        // With no input and an end at pass 5000000, a replay of this outlasts the test and has to
        // be stopped by a signal. The file line carries the stored progress in base64. The stream
        // is a temporary, so the file is closed before the path is returned.
        std::ofstream(path) << "orchard-tiles recording 1\nscreen 72x128\nlanguage en\nseed 7\n"
                               "calendar 1798156800 3600\nfile settings.json "
                            << desktop::base64Encode(kProgress)
                            << "\nstart\nend 5000000 settings 0000000000000000 pixels "
                               "0000000000000000 72x128 offscreen\n";
        return path;
    }
    std::vector<fs::path> replayFolders() const {
        // The order is whatever the directory gives, so callers should compare counts or search
        // instead of relying on positions.
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "tmp")) {
            if (entry.path().filename().string().starts_with("orchard-replay-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path folder;
    ChildSetup setup;
};

TEST_F(DataFolderTest, ASecondCopyOnTheSameFolderIsRefusedAndTouchesNothing) {
    const fs::path home = folder / "home" / "orchard-tiles";
    fs::create_directories(home);
    std::ofstream(home / "settings.json") << kProgress;
    struct Case {
        const char* name;
        std::vector<std::string> first;   // how the running copy was started
        std::vector<std::string> second;  // and the second one
        fs::path data;
    };
    // The second copy may spell the folder differently: tmp/../data/ must be recognised as data
    // and also be named in that plain form in the complaint.
    const Case cases[] = {
        {"the same option", {"--data-dir", "data"}, {"--data-dir", "data"}, folder / "data"},
        {"another spelling of it",
         {"--data-dir", "data"},
         {"--data-dir", "tmp/../data/"},
         folder / "data"},
        {"the option naming the default folder", {}, {"--data-dir", home.string()}, home},
        {"both on the default folder", {}, {}, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = startPlaying(c.first);
        // Taken after the first copy is up, so that its own writes at the start are not blamed on
        // the second.
        const auto before = snapshot(c.data);
        // The limit of two frames ends a copy that is let in by mistake, so the test fails instead
        // of hanging.
        std::vector<std::string> args{"--offscreen", "--frames", "2"};
        args.insert(args.end(), c.second.begin(), c.second.end());
        const ChildResult second = play(args);
        EXPECT_TRUE(second.exited && second.status == 1) << describe(second);
        // ASSERT, because the next check reads the first complaint and an empty list would be read
        // out of bounds.
        ASSERT_EQ(second.complaints().size(), 1u) << describe(second);
        EXPECT_EQ(
            second.complaints()[0],
            "Cannot start: the game is already running with the data folder " + c.data.string());
        EXPECT_EQ(snapshot(c.data), before) << "not a file of the folder is touched";
        // The first copy must be gone before the next round, which may use the same folder again.
        // SIGTERM counts as a normal end with status 0.
        ASSERT_TRUE(first->signal(SIGTERM));
        const ChildResult end = first->finish();
        EXPECT_TRUE(end.exited && end.status == 0) << end.err;
    }
    // Once the first copy has ended, the folder is free again.
    const ChildResult after = play({"--offscreen", "--frames", "2", "--data-dir", "data"});
    EXPECT_TRUE(after.exited && after.status == 0) << describe(after);
}

TEST_F(DataFolderTest, ACrashedCopyLeavesNoLockBehind) {
    {
        const auto crashed = startPlaying({"--data-dir", "data"});
        // SIGKILL cannot be caught, so no clean-up code runs in the game. The next start succeeds
        // only if the lock ends with the process and does not rest on the lock file's mere
        // presence.
        ASSERT_TRUE(crashed->signal(SIGKILL));
        EXPECT_FALSE(crashed->finish().exited);
    }
    const ChildResult next = play({"--offscreen", "--frames", "2", "--data-dir", "data"});
    EXPECT_TRUE(next.exited && next.status == 0) << describe(next);
}

TEST_F(DataFolderTest, ReplaysAndToolsAreNotStoppedByARunningCopy) {
    const auto running = startPlaying({"--data-dir", "data"});
    const fs::path recording = folder / "short.replay";
    // There is no end line, so nothing recorded is compared at the end, and the replay still
    // finishes with status 0.
    std::ofstream(recording) << "orchard-tiles recording 1\nscreen 72x128\nlanguage en\nseed 7\n"
                                "calendar 1798156800 3600\nstart\n5 key back\n";
    const ChildResult replay = play({"--offscreen", "--replay", recording.string()});
    EXPECT_TRUE(replay.exited && replay.status == 0) << describe(replay);
    ASSERT_TRUE(running->signal(SIGTERM));
    EXPECT_EQ(running->finish().status, 0);
}

TEST_F(DataFolderTest, OutputsThatWouldLandOnThePlayersFilesAreRefusedBeforeAnythingIsWritten) {
    const fs::path data = folder / "data";
    fs::create_symlink(data / "settings.json", folder / "link.replay");
    // The target does not exist yet, but opening the link for writing would create it inside the
    // data folder.
    fs::create_symlink(data / "new.replay", folder / "dangling.replay");
    // Nothing in this path points to the data folder; the link can be recognised only by being the
    // same file as one in there.
    fs::create_hard_link(data / "store-purchases.json", folder / "hard.replay");
    const fs::path home = folder / "home" / "orchard-tiles";
    // The default folder has to exist before the loop, since snapshot throws on a missing one.
    fs::create_directories(home);
    std::ofstream(home / "settings.json") << kProgress;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path guarded;  // the data folder named in the refusal
    };
    const std::vector<std::string> dataDir{"--data-dir", "data"};
    const Case cases[] = {
        {"the settings", {"--data-dir", "data", "--record", "data/settings.json"}, data},
        {"the open purchases",
         {"--data-dir", "data", "--record", "data/store-purchases.json"},
         data},
        {"through a link", {"--data-dir", "data", "--record", "link.replay"}, data},
        {"through a link to a new file",
         {"--data-dir", "data", "--record", "dangling.replay"},
         data},
        {"through ..", {"--data-dir", "data", "--record", "tmp/../data/./settings.json"}, data},
        {"a hard link", {"--data-dir", "data", "--record", "hard.replay"}, data},
        {"a new file there", {"--data-dir", "data", "--record", "data/game.replay"}, data},
        {"the share picture", {"--data-dir", "data", "--screenshot", "data/share.jpg"}, data},
        {"the default folder", {"--record", (home / "settings.json").string()}, home},
        {"a screenshot of a replay on the player's folder",
         {"--replay", "long.replay", "--screenshot", (home / "share.jpg").string()},
         home},
    };
    // Has to come before the loop, because the last case replays this file.
    longRecording();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(c.guarded);
        std::vector<std::string> args{"--offscreen", "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildResult run = play(args);
        // Status 2 marks a refused command line here, while a folder that is locked or unusable
        // gives 1.
        EXPECT_TRUE(run.exited && run.status == 2) << describe(run);
        ASSERT_EQ(run.complaints().size(), 1u) << describe(run);
        // A search and not a full comparison, as the complaint may also carry other text around
        // this part.
        EXPECT_NE(run.complaints()[0].find("would land in the data folder " + c.guarded.string() +
                                           ", among the player's files"),
                  std::string::npos)
            << run.complaints()[0];
        EXPECT_EQ(snapshot(c.guarded), before) << "nothing there was opened for writing";
    }
    EXPECT_EQ(readText(data / "settings.json"), kProgress);
    EXPECT_EQ(readText(data / "store-purchases.json"), kOpenPurchase);
    // Outside the folder, with a name like its files', is fine.
    const ChildResult beside =
        play({"--offscreen", "--frames", "2", "--data-dir", "data", "--record", "settings.json"});
    EXPECT_TRUE(beside.exited && beside.status == 0) << describe(beside);
}

TEST_F(DataFolderTest, ADefaultFolderTheGameCannotSaveInIsRefusedLikeTheOption) {
    std::ofstream(folder / "a-file") << "x";
    // A plain file takes the name the data folder would have, so the folder can be neither made
    // nor opened.
    fs::create_directories(folder / "blocked");
    std::ofstream(folder / "blocked" / "orchard-tiles") << "x";
    struct Case {
        const char* name;
        std::string dataHome;  // XDG_DATA_HOME
        const char* says;
    };
    // Nothing can be created under /proc, not even by the superuser, so this case needs no
    // preparation.
    std::vector<Case> cases = {
        {"on a read-only file system", "/proc", "it cannot be created"},
        {"a file in the folder's place", (folder / "blocked").string(), "it is not a folder"},
    };
    if (::geteuid() != 0) {  // the superuser writes through permissions
        fs::create_directories(folder / "home" / "orchard-tiles");
        // The permissions are replaced, not added to: the owner may list and enter the folder but
        // not write in it.
        fs::permissions(folder / "home" / "orchard-tiles",
                        fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back(
            {"without write permission", (folder / "home").string(), "it cannot be written"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = c.dataHome + "/orchard-tiles";
        // Each round overwrites the last value. The same folder is then reached by default and by
        // option, and both must give the same complaint and status 1.
        setup.environment["XDG_DATA_HOME"] = c.dataHome;
        const ChildResult byDefault = play({"--offscreen", "--frames", "2"});
        const ChildResult byOption = play({"--offscreen", "--frames", "2", "--data-dir", data});
        // Pointers, because a list of the results themselves would copy them.
        for (const ChildResult* run : {&byDefault, &byOption}) {
            EXPECT_TRUE(run->exited && run->status == 1) << describe(*run);
            ASSERT_EQ(run->complaints().size(), 1u) << describe(*run);
            EXPECT_TRUE(run->complaints()[0].starts_with("Cannot use the data folder " + data +
                                                         ": " + c.says))
                << run->complaints()[0];
        }
    }
}

TEST_F(DataFolderTest, FoldersOfReplaysThatWereKilledAreRemovedAtTheNextStart) {
    longRecording();
    // A replay still running, and a folder that is not one of ours to judge.
    const auto running = startPlaying({"--replay", "long.replay"});
    // It has no lock file, so nothing tells whether its owner is gone, and the clean-up must leave
    // it alone.
    fs::create_directories(folder / "tmp" / "orchard-replay-unlocked");
    // Holds two folders: the running replay's and the unlocked one.
    const std::vector<fs::path> before = replayFolders();
    {
        const auto killed = startPlaying({"--replay", "long.replay"});
        ASSERT_TRUE(killed->signal(SIGKILL));
        killed->finish();
    }
    std::vector<fs::path> left;
    for (const fs::path& path : replayFolders()) {
        // The name of the killed replay's folder is not known in advance, so it is found as the
        // one that was not there before.
        if (std::find(before.begin(), before.end(), path) == before.end()) {
            left.push_back(path);
        }
    }
    ASSERT_EQ(left.size(), 1u) << "a killed replay leaves its folder";
    // The fallback of -1 keeps a missing entry from passing for the stored gold.
    EXPECT_EQ(engine::SettingsStore((left[0] / "settings.json").string()).getInteger("gold", -1),
              4321)
        << "a copy of a player's data";

    const ChildResult next = play({"--offscreen", "--frames", "2", "--data-dir", "data"});
    EXPECT_TRUE(next.exited && next.status == 0) << describe(next);
    // The count of 1 shows that neither the running replay's folder nor the unlocked one was taken
    // for abandoned.
    EXPECT_NE(next.err.find("removed 1 replay folder(s) left behind"), std::string::npos)
        << next.err;
    EXPECT_FALSE(fs::exists(left[0]));
    EXPECT_EQ(replayFolders().size(), 2u) << "the running replay's and the unlocked one stay";
    ASSERT_TRUE(running->signal(SIGTERM));
    running->finish();
    EXPECT_EQ(replayFolders(), std::vector<fs::path>{folder / "tmp" / "orchard-replay-unlocked"})
        << "a replay that ends removes its own";
}

TEST(DataFolderLockTest, OneHolderAtATimeAndAFolderIsAbandonedOnlyOnceItsHolderIsGone) {
    const fs::path folder =
        fs::temp_directory_path() / ("orchard-lock-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    DataFolderLock probe;
    EXPECT_FALSE(probe.takeAbandoned(folder.string())) << "no lock file: not judged";
    {
        DataFolderLock first;
        std::string error;
        ASSERT_EQ(first.acquire(folder.string(), error), DataFolderLock::Result::Held) << error;
        DataFolderLock second;
        // A second object in the same process is refused too, so the lock belongs to the object
        // that holds it and not to the process as a whole.
        EXPECT_EQ(second.acquire(folder.string(), error), DataFolderLock::Result::HeldElsewhere);
        EXPECT_EQ(error, "the game is already running with the data folder " + folder.string());
        EXPECT_FALSE(probe.takeAbandoned(folder.string()));
        // Counts the entries of the folder: the refused attempts have added none.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << "only the lock file";
    }
    // The first holder went out of scope above. Its lock is free but its lock file must remain,
    // since a folder without one is not judged. Success makes probe the new holder, which is why
    // the next attempt fails.
    EXPECT_TRUE(probe.takeAbandoned(folder.string()));
    DataFolderLock late;
    std::string error;
    EXPECT_EQ(late.acquire(folder.string(), error), DataFolderLock::Result::HeldElsewhere)
        << "the one who found it abandoned holds it";
    fs::remove_all(folder);
}

}  // namespace
