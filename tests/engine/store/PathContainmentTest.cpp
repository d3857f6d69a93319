/*
 * Checks engine::landsInFolder against a real tree of folders, symlinks and hard links. The
 * fixture builds the tree in a temporary folder and makes that folder the working directory, so
 * one table of relative paths can be asked twice: as a relative path against an absolute folder,
 * then as an absolute path against a relative one. The previous working directory comes back after
 * the test.
 */
#include "engine/store/PathContainment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/store/StoreTestSupport.h"

namespace {

namespace fs = std::filesystem;
using store_test::TempFolder;

class PathContainmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = folder.path() / "data";
        fs::create_directories(data / "sub");
        fs::create_directories(folder.path() / "data-other");
        std::ofstream(data / "settings.json") << "{}";
        fs::create_symlink(data / "settings.json", folder.path() / "to-settings");
        // A relative target is resolved from the link's own folder, so this points at
        // data/not-yet.replay, which does not exist: the link dangles.
        fs::create_symlink("data/not-yet.replay", folder.path() / "to-new");
        fs::create_symlink("to-new", folder.path() / "to-to-new");
        fs::create_symlink(data, folder.path() / "to-data");
        fs::create_hard_link(data / "settings.json", folder.path() / "hard");
        std::ofstream(folder.path() / "own") << "x";
        // Two names for one file, both outside data: having a second hard link must not by itself
        // count as being inside.
        fs::create_hard_link(folder.path() / "own", folder.path() / "own-twice");
        fs::current_path(folder.path(), error);
    }
    void TearDown() override { fs::current_path(previous, error); }

    TempFolder folder;
    fs::path data;
    // Read while the fixture is constructed, before SetUp changes the working directory, so
    // TearDown has the right place to return to.
    fs::path previous = fs::current_path();
    std::error_code error;
};

TEST_F(PathContainmentTest, AnyPathThatReachesTheFolderIsInItAndNoOther) {
    struct Case {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"data/settings.json", true},
        {"data/new.replay", true},
        {"data/sub/deep/new.png", true},
        {"data", true},
        {"data/", true},
        {"./data/../data/settings.json", true},
        {"data-other/../data/settings.json", true},
        {"to-settings", true},
        {"to-new", true},  // writing through it creates the file in the folder
        {"to-to-new", true},
        {"to-data/settings.json", true},
        {"hard", true},  // the same file under another name
        {"settings.json", false},
        {"data-other/settings.json", false},
        {"data/../settings.json", false},
        {"own", false},
        {"own-twice", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::landsInFolder(c.path, data.string()), c.inside) << c.path;
        EXPECT_EQ(engine::landsInFolder((folder.path() / c.path).string(), "data"), c.inside)
            << c.path << ", the folder named relatively";
    }
}

}  // namespace
