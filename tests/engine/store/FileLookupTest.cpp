/*
 * Exercises engine::FileLookup against real files in a temporary folder: resolving names through
 * search paths and asset roots, reading whole files, and choosing the writable folder. Fixture
 * tests start with one asset root already set, then choose the search paths or folder settings
 * they need. The checks look at the returned path or content and often at the number of captured
 * log lines too, so a test that wants a fresh count calls logs.clear() first. Tests of the
 * writable folder swap environment variables for a scope, and the last test borrows the
 * process-wide lookup and puts its settings back.
 */
#include "engine/store/FileLookup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/store/StoreTestSupport.h"

namespace {

using namespace std::string_literals;
using engine::FileLookup;
using store_test::LogCapture;
using store_test::TempFolder;
using store_test::writeFile;

// One asset root with a file of the same name in two search-path folders, a file only
// directly under the root, and a secret beside the root that lookups must never reach.
class FileLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two copies of both.txt hold different text, so a read shows which folder won and not
        // merely that something was found.
        writeFile(root + "/data/both.txt", "from data");
        writeFile(root + "/gameui/both.txt", "from gameui");
        writeFile(root + "/gameui/ui.txt", "ui");
        writeFile(root + "/top.txt", "top");
        // Written into the parent of the root, so ../secret.txt names a file that really exists; a
        // lookup that followed the dots would find it instead of missing by chance.
        writeFile(folder.file("secret.txt"), "secret");
        lookup.setAssetRoots({root});
    }

    TempFolder folder;
    // Built from folder, so folder has to stay declared above it: members are initialised in
    // declaration order.
    std::string root = folder.file("assets");
    FileLookup lookup;
    LogCapture logs;
};

TEST_F(FileLookupTest, SearchPathsAreTriedInOrderThenTheRootItself) {
    lookup.setSearchPaths({"data", "gameui"});
    EXPECT_EQ(lookup.fullPath("both.txt"), root + "/data/both.txt");
    EXPECT_EQ(lookup.fullPath("ui.txt"), root + "/gameui/ui.txt");
    EXPECT_EQ(lookup.fullPath("top.txt"), root + "/top.txt");
    // The name carries its own folder. Neither data/gameui/ui.txt nor gameui/gameui/ui.txt exists,
    // so the root itself supplies the match after both search paths miss.
    EXPECT_EQ(lookup.fullPath("gameui/ui.txt"), root + "/gameui/ui.txt");
    EXPECT_EQ(lookup.readText("both.txt"), "from data");
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(FileLookupTest, SettingSearchPathsReplacesTheWholeList) {
    lookup.setSearchPaths({"data", "gameui"});
    lookup.setSearchPaths({"gameui"});
    EXPECT_EQ(lookup.searchPaths(), (std::vector<std::string>{"gameui"}));
    EXPECT_EQ(lookup.fullPath("both.txt"), root + "/gameui/both.txt");
    lookup.setSearchPaths({"data"});
    EXPECT_EQ(lookup.fullPath("ui.txt"), "") << "gameui is no longer searched";
}

TEST_F(FileLookupTest, EachSearchPathIsTriedUnderEveryRootBeforeTheNext) {
    const std::string second = folder.file("second");
    writeFile(second + "/data/both.txt", "second root's data");
    writeFile(second + "/top.txt", "second top");
    lookup.setAssetRoots({root, second});
    lookup.setSearchPaths({"gameui", "data"});
    EXPECT_EQ(lookup.fullPath("both.txt"), root + "/gameui/both.txt");
    lookup.setSearchPaths({"data"});
    EXPECT_EQ(lookup.fullPath("both.txt"), root + "/data/both.txt");
    // With data as the only search path, the first root's copy answered above. Once it is deleted,
    // the same name must resolve to the second root's copy, so an earlier result may not be handed
    // out after its file is gone.
    std::filesystem::remove(root + "/data/both.txt");
    EXPECT_EQ(lookup.fullPath("both.txt"), second + "/data/both.txt");
    // top.txt lies directly under both roots and in no data folder, so the order of the roots
    // decides.
    EXPECT_EQ(lookup.fullPath("top.txt"), root + "/top.txt");
}

TEST_F(FileLookupTest, AbsoluteNamesAndAbsoluteSearchPathsAreTakenAsTheyAre) {
    const std::string elsewhere = folder.file("elsewhere");
    writeFile(elsewhere + "/picture.png", "png");
    EXPECT_EQ(lookup.fullPath(elsewhere + "/picture.png"), elsewhere + "/picture.png");
    lookup.setSearchPaths({elsewhere, "data"});
    EXPECT_EQ(lookup.fullPath("picture.png"), elsewhere + "/picture.png");
    // both.txt is not in the absolute folder, so the search has to move on to the relative entry
    // after it.
    EXPECT_EQ(lookup.fullPath("both.txt"), root + "/data/both.txt");
}

TEST_F(FileLookupTest, MissingFileGivesNothingAndOneLogLineNamingIt) {
    lookup.setSearchPaths({"data"});
    EXPECT_EQ(lookup.fullPath("absent.txt"), "");
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].message.find("absent.txt"), std::string::npos);

    // The two readers return different optional types, so each is reduced to has_value(). Either
    // one must log a single line, not one for the failed lookup and another for the failed read.
    for (const bool bytes : {false, true}) {
        logs.clear();
        const bool found = bytes ? lookup.readBytes("absent.txt").has_value()
                                 : lookup.readText("absent.txt").has_value();
        EXPECT_FALSE(found);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].message.find("absent.txt"), std::string::npos);
    }
    logs.clear();
    EXPECT_FALSE(lookup.exists("absent.txt"));
    EXPECT_TRUE(lookup.exists("both.txt"));
    EXPECT_TRUE(logs.lines().empty()) << "exists is quiet";
    // root/data does exist, but as a directory, so a bare existence check would wrongly return it.
    EXPECT_EQ(lookup.fullPath("data"), "") << "a folder is not a file";
}

TEST_F(FileLookupTest, EmptySearchListStillFindsNamesUnderTheRootsAndSaysSoOnce) {
    lookup.setSearchPaths({});
    EXPECT_EQ(lookup.fullPath("top.txt"), root + "/top.txt");
    EXPECT_EQ(lookup.fullPath("data/both.txt"), root + "/data/both.txt");
    // both.txt lies only in data and gameui, and neither is searched now, so trying the bare root
    // misses it.
    EXPECT_EQ(lookup.fullPath("both.txt"), "");
    // One line for the empty list, one for the missing file.
    EXPECT_EQ(logs.lines().size(), 2u);
}

TEST_F(FileLookupTest, NamesThatCouldLeaveTheRootsAreRefused) {
    lookup.setSearchPaths({"data"});
    // Starts with the root's own text, so comparing prefixes without looking at the dots would
    // accept it.
    const std::string absoluteEscape = root + "/../secret.txt";
    // The s suffix keeps the NUL bytes inside the names; a plain literal would end at the first
    // NUL and become top.txt, which exists. A C file call would cut the name at the same place, so
    // these must be refused before the file system sees them.
    const std::vector<std::string> refused = {
        "../secret.txt",
        "../../secret.txt",
        "data/../../secret.txt",
        "..",
        "data/..",
        absoluteEscape,
        "top.txt\0/../secret.txt"s,
        "top.txt\0"s,
        "",
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        logs.clear();
        EXPECT_EQ(lookup.fullPath(name), "");
        EXPECT_EQ(logs.lines().size(), 1u);
        logs.clear();
        EXPECT_EQ(lookup.readText(name), std::nullopt);
        EXPECT_EQ(lookup.readBytes(name), std::nullopt);
        // One line from each of the two readers; the count was cleared after fullPath logged its
        // own.
        EXPECT_EQ(logs.lines().size(), 2u);
        EXPECT_FALSE(lookup.exists(name));
    }
    // Dots inside a name are nothing special.
    writeFile(root + "/data/..hidden", "h");
    writeFile(root + "/data/a..b", "ab");
    // Both names contain two dots in a row, so the refusal has to compare whole path parts with ..
    // and not search for the characters.
    EXPECT_EQ(lookup.readText("..hidden"), "h");
    EXPECT_EQ(lookup.readText("a..b"), "ab");
}

TEST_F(FileLookupTest, SearchPathsThatCouldLeaveTheRootsAreDropped) {
    // In data/../.. the first pair of dots cancels data and the second climbs out of the root. Bad
    // entries are dropped singly, one log line each, and the rest keep their order.
    lookup.setSearchPaths({"..", "data", "data/../..", "gameui"});
    EXPECT_EQ(lookup.searchPaths(), (std::vector<std::string>{"data", "gameui"}));
    EXPECT_EQ(logs.lines().size(), 2u);
    EXPECT_EQ(lookup.fullPath("secret.txt"), "");
}

TEST_F(FileLookupTest, ReadsWholeFilesByteForByteUpToTheLimit) {
    // Ten bytes chosen to expose damage: a leading NUL would end a C string at once, and the
    // carriage return and newline would change under text-mode translation.
    const std::string binary = "\x00\x01\xff\r\n\x00tail"s;
    writeFile(root + "/data/blob.bin", binary);
    lookup.setSearchPaths({"data"});
    const auto bytes = lookup.readBytes("blob.bin");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), binary);
    EXPECT_EQ(lookup.readText("blob.bin"), binary);
    EXPECT_EQ(lookup.readText("blob.bin", binary.size()), binary);
    EXPECT_TRUE(logs.lines().empty());

    // The limit is inclusive: ten bytes pass with a limit of 10, as above. With 9 the read is
    // refused outright, not cut to nine bytes.
    EXPECT_EQ(lookup.readText("blob.bin", binary.size() - 1), std::nullopt);
    EXPECT_EQ(lookup.readBytes("blob.bin", binary.size() - 1), std::nullopt);
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_NE(logs.lines()[0].message.find("blob.bin"), std::string::npos);

    writeFile(root + "/data/empty.txt", "");
    // An empty file gives a present but empty string, which is different from the nullopt of a
    // failed read.
    EXPECT_EQ(lookup.readText("empty.txt"), "");
}

// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // A null value removes the variable, while an empty string leaves it set but empty; the
        // tests need both cases.
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty old_ means the variable was not set before, so it is removed again and not set to
    // an empty string.
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(FileLookupTest, WritableFolderFollowsTheDataHomeAndIsCreated) {
    const std::string dataHome = folder.file("xdg");
    const std::string home = folder.file("home");
    lookup.setApplicationName("some-app");
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", dataHome.c_str());
        EXPECT_EQ(lookup.writableFolder(), dataHome + "/some-app/");
        EXPECT_TRUE(std::filesystem::is_directory(dataHome + "/some-app"));
    }
    // An unset, an empty and a relative data home must all fall back to HOME/.local/share. The
    // cast gives the list a single element type, since a bare nullptr beside string literals would
    // not deduce.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        ScopedEnvironment xdg("XDG_DATA_HOME", unusable);
        ScopedEnvironment homeVariable("HOME", home.c_str());
        EXPECT_EQ(lookup.writableFolder(), home + "/.local/share/some-app/");
        EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/some-app"));
    }
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(FileLookupTest, ExplicitWritableFolderWinsUntilCleared) {
    const std::string chosen = folder.file("chosen/deeper");
    // setenv copies the value, so the temporary string may die at the end of this statement.
    ScopedEnvironment xdg("XDG_DATA_HOME", folder.file("xdg").c_str());
    lookup.setApplicationName("some-app");
    lookup.setWritableFolder(chosen);
    EXPECT_EQ(lookup.writableFolder(), chosen + "/");
    EXPECT_TRUE(std::filesystem::is_directory(chosen));
    // A slash already at the end must not be doubled in the result.
    lookup.setWritableFolder(chosen + "/");
    EXPECT_EQ(lookup.writableFolder(), chosen + "/");
    lookup.setWritableFolder("");
    EXPECT_EQ(lookup.writableFolder(), folder.file("xdg") + "/some-app/");
}

TEST_F(FileLookupTest, ApplicationNameMustBeOneFolderName) {
    ScopedEnvironment xdg("XDG_DATA_HOME", folder.file("xdg").c_str());
    lookup.setApplicationName("good");
    // Joined to the data home, these would name the data home itself, its parent, or a folder more
    // than one level away. Each is refused with one log line, and the last good name stays in
    // force.
    for (const std::string bad : {"", ".", "..", "a/b", "../up"}) {
        lookup.setApplicationName(bad);
    }
    EXPECT_EQ(logs.lines().size(), 5u);
    EXPECT_EQ(lookup.applicationName(), "good");
    EXPECT_EQ(lookup.writableFolder(), folder.file("xdg") + "/good/");
}

TEST_F(FileLookupTest, WritableFolderThatCannotBeCreatedIsReportedOnce) {
    // A regular file where a parent folder is needed makes creation fail whatever the user's
    // permissions are.
    writeFile(folder.file("occupied"), "a file, not a folder");
    lookup.setWritableFolder(folder.file("occupied/inside"));
    // The path is returned even though the folder could not be made, and asking again repeats the
    // answer without a second log line.
    EXPECT_EQ(lookup.writableFolder(), folder.file("occupied/inside") + "/");
    EXPECT_EQ(lookup.writableFolder(), folder.file("occupied/inside") + "/");
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST(FileLookupGlobal, ProcessWideLookupResolvesWhatTheShellConfigured) {
    TempFolder folder;
    writeFile(folder.file("lang/word.txt"), "word");
    // This lookup is shared by the whole process, so its settings are saved here and restored
    // below for other tests. The check in between is an EXPECT, which does not leave the test
    // early and skip the restoring.
    const std::vector<std::string> oldRoots = engine::files().assetRoots();
    const std::vector<std::string> oldPaths = engine::files().searchPaths();
    engine::files().setAssetRoots({folder.path().string()});
    engine::files().setSearchPaths({"lang"});
    EXPECT_EQ(engine::files().readText("word.txt"), "word");
    engine::files().setAssetRoots(oldRoots);
    engine::files().setSearchPaths(oldPaths);
}

}  // namespace
