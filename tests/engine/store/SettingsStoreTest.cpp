/*
 * Exercises SettingsStore on files in a temporary folder: values are set, flushed and read back by
 * a second store opened on the same path. Log lines are captured, so the tests can also count how
 * often a problem is reported. The store reaches the disk through a replaceable FileSystemOps,
 * which some tests subclass to count opens or to make a rename or a copy fail. Tables of damaged
 * and mistyped files drive the parameterised tests, which check that the old bytes are kept in
 * another file before a save replaces them.
 */
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "tests/engine/store/StoreTestSupport.h"

namespace {

using namespace std::string_literals;
using engine::SettingsStore;
using store_test::LogCapture;
using store_test::readFile;
using store_test::TempFolder;
using store_test::writeFile;

// The member file is initialised from folder, so it has to stay declared after it. It is only a
// path: a test starts with no settings file on disk unless it writes one.
class SettingsStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string file = folder.file("settings.json");
    LogCapture logs;
};

TEST_F(SettingsStoreTest, ValuesSurviveARestartAfterFlush) {
    // The s suffix keeps what follows the embedded NUL; a plain literal turned into a std::string
    // would end there, and the key would be just "key".
    const std::string awkwardKey = "key\0with\"quote\\and\nnewline"s;
    // 0xff and 0xfe never occur in UTF-8, and 0xc3 needs a continuation byte where 0x28 follows.
    // The value is therefore not valid text and must still come back byte for byte.
    const std::string bytes = "\xff\xfe not UTF-8 \xc3\x28 and a NUL \0 here"s;
    {
        SettingsStore store(file);
        store.setInteger("zero", 0);
        store.setInteger("negative", -17);
        store.setInteger("smallest", INT_MIN);
        store.setInteger("largest", INT_MAX);
        store.setString("empty", "");
        store.setString("text", "\xe4\xb8\xad\xe6\x96\x87 and \"quotes\" \\ \t");
        store.setString("bytes", bytes);
        store.setInteger(awkwardKey, 5);
        store.setInteger("", 9);
        store.setString("digits", "12");
        EXPECT_TRUE(store.isDirty());
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.isDirty());
    }
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.getInteger("zero", 99), 0);
    EXPECT_EQ(reopened.getInteger("negative", 0), -17);
    EXPECT_EQ(reopened.getInteger("smallest", 0), INT_MIN);
    EXPECT_EQ(reopened.getInteger("largest", 0), INT_MAX);
    EXPECT_EQ(reopened.getString("empty", "default"), "");
    EXPECT_EQ(reopened.getString("text", ""), "\xe4\xb8\xad\xe6\x96\x87 and \"quotes\" \\ \t");
    EXPECT_EQ(reopened.getString("bytes", ""), bytes);
    EXPECT_EQ(reopened.getInteger(awkwardKey, 0), 5);
    EXPECT_EQ(reopened.getInteger("key", 0), 0) << "a key must not be cut at its NUL byte";
    EXPECT_EQ(reopened.getInteger("", 0), 9);
    // This has to stay ahead of the read of "digits" below, which adds the single line counted at
    // the end.
    EXPECT_TRUE(logs.lines().empty());
    // A string of digits stays a string, and reading it as a number is said.
    EXPECT_EQ(reopened.getInteger("digits", -1), -1);
    EXPECT_EQ(reopened.getString("digits", ""), "12");
    EXPECT_FALSE(reopened.isDirty());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.anyMentions("\"digits\" holds a string where a whole number was expected"));
}

TEST_F(SettingsStoreTest, ChangesWithoutFlushDoNotReachTheFile) {
    {
        SettingsStore store(file);
        store.setInteger("saved", 1);
        ASSERT_TRUE(store.flush());
        // These two changes are still pending when the store is destroyed at the end of the block,
        // so the values read afterwards also show that destruction does not save.
        store.setInteger("saved", 2);
        store.setInteger("unsaved", 3);
    }
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.getInteger("saved", 0), 1);
    EXPECT_EQ(reopened.getInteger("unsaved", 0), 0);
}

TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStoreWithoutComplaint) {
    SettingsStore store(file);
    EXPECT_EQ(store.getInteger("anything", 42), 42);
    EXPECT_EQ(store.getString("anything", "fallback"), "fallback");
    EXPECT_TRUE(store.setAsidePath().empty());
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(file)) << "opening must not create the file";
    store.setInteger("a", 1);
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(std::filesystem::exists(file));
    // A save goes through a .tmp file beside the settings, and none may be left once flush has
    // succeeded.
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST_F(SettingsStoreTest, ReadingAKeyAsTheOtherTypeGivesTheDefault) {
    SettingsStore store(file);
    store.setString("name", "seven");
    store.setInteger("count", 3);
    EXPECT_EQ(store.getInteger("name", 7), 7);
    EXPECT_EQ(store.getString("count", "none"), "none");

    // Writing the other type replaces the key's value and its type.
    store.setInteger("name", 4);
    EXPECT_EQ(store.getInteger("name", 0), 4);
    EXPECT_EQ(store.getString("name", "gone"), "gone");
    store.setString("count", "three");
    EXPECT_EQ(store.getInteger("count", -1), -1);

    // Saved and reopened because the replaced type has to reach the file too, not just the values
    // in memory.
    ASSERT_TRUE(store.flush());
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.getInteger("name", 0), 4);
    EXPECT_EQ(reopened.getString("name", "gone"), "gone");
    EXPECT_EQ(reopened.getString("count", ""), "three");
    EXPECT_EQ(reopened.getInteger("count", -1), -1);
}

// Counts how often a save starts, to tell whether flush wrote anything.
struct CountingOps : engine::FileSystemOps {
    int temporaryOpens = 0;
    int open(const std::string& path, int flags, mode_t mode) override {
        // A save opens the settings path with .tmp added, so counting such opens counts saves;
        // opening the settings file itself to read it does not match.
        if (path.ends_with(".tmp")) {
            ++temporaryOpens;
        }
        return FileSystemOps::open(path, flags, mode);
    }
};

// The expected count goes 0, 1, 1, 2. A clean store flushes successfully without opening anything,
// the first value costs one save, a repeated flush none, and turning the number 1 into the string
// "1" costs the second.
TEST_F(SettingsStoreTest, FlushWritesOnlyWhenSomethingChanged) {
    auto ops = std::make_shared<CountingOps>();
    SettingsStore store(file, ops);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(ops->temporaryOpens, 0) << "nothing changed yet";
    store.setInteger("a", 1);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(ops->temporaryOpens, 1);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(ops->temporaryOpens, 1) << "a second flush had nothing new";
    store.setInteger("a", 1);
    EXPECT_FALSE(store.isDirty()) << "writing the stored value again is no change";
    store.setString("a", "1");
    EXPECT_TRUE(store.isDirty()) << "the same digits as a string are a change of type";
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(ops->temporaryOpens, 2);
}

TEST_F(SettingsStoreTest, FailedSaveKeepsValuesAndRetries) {
    const std::string nested = folder.file("later/settings.json");
    SettingsStore store(nested);
    store.setInteger("a", 5);
    EXPECT_FALSE(store.flush()) << "the folder does not exist yet";
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].message.find(nested), std::string::npos);
    // The store has to stay dirty after a failed flush: that is what makes the second flush below
    // write the value without another set call.
    EXPECT_TRUE(store.isDirty());
    EXPECT_EQ(store.getInteger("a", 0), 5);

    std::filesystem::create_directories(folder.path() / "later");
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore(nested).getInteger("a", 0), 5);
}

TEST_F(SettingsStoreTest, LeftoverTemporaryIsRemovedAndIgnored) {
    {
        SettingsStore store(file);
        store.setInteger("a", 1);
        ASSERT_TRUE(store.flush());
    }
    // The leftover is well formed and holds a different value, so reading 1 and not 2 shows that
    // it was ignored for being a temporary, not for being damaged.
    writeFile(file + ".tmp", "{\"version\":1,\"values\":{\"a\":2}}");
    SettingsStore store(file);
    EXPECT_EQ(store.getInteger("a", 0), 1);
    // The second store never flushes, so the removal belongs to opening it and not to a later
    // save.
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST_F(SettingsStoreTest, SettingsTooLargeToReadBackAreNotSaved) {
    {
        SettingsStore store(file);
        store.setInteger("a", 1);
        ASSERT_TRUE(store.flush());
    }
    const std::string before = readFile(file);
    SettingsStore store(file);
    // The value alone is as long as the whole limit, so with its key and the JSON around it the
    // text to save must exceed kMaxFileBytes.
    store.setString("huge", std::string(SettingsStore::kMaxFileBytes, 'x'));
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(logs.lines().size(), 1u);
    // The size has to be refused before the settings file is replaced: the earlier save, with a =
    // 1, is still there in full.
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(store.isDirty());
}

TEST_F(SettingsStoreTest, MemoryOnlyStoreKeepsValuesAndHasNothingToSave) {
    SettingsStore store;
    store.setInteger("a", 3);
    EXPECT_EQ(store.getInteger("a", 0), 3);
    // With no path there is nowhere to save, and that counts as success, so callers need not treat
    // a memory-only store as a failure.
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(store.path().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A test name from a case's label.
std::string caseName(const char* label) {
    // gtest allows only letters, digits and underscores in the name of a parameterised case, so
    // every other character becomes an underscore: "not JSON" gives not_JSON. Labels within a
    // table must still differ after this, because duplicate names are rejected.
    std::string name;
    for (const char c : std::string(label)) {
        // The cast matters because std::isalnum is undefined for negative values other than EOF,
        // and a plain char may be signed.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// --- Files that cannot be read -----------------------------------------------------------

struct CorruptCase {
    const char* label;
    // Held as a std::string, not a char pointer, because the binary case contains NUL bytes that
    // would otherwise cut it short.
    std::string bytes;
};

// Brackets that balance, 100000 levels deep and 200000 bytes long. A parser that recursed once per
// level without a limit could run out of stack here instead of reporting an error.
std::string deepNesting() {
    return std::string(100000, '[') + std::string(100000, ']');
}

// The accepted form is an object with version 1 and a values object of strings and 32-bit whole
// numbers, nothing else. The range cases sit one step outside: 2147483648 is INT_MAX + 1 and
// -2147483649 is INT_MIN - 1. A real such as 2.0 is refused although it is whole, and a repeated
// key is refused rather than letting one of the two win. An existing empty file counts as corrupt,
// unlike a missing one.
const CorruptCase kCorruptCases[] = {
    {"empty", ""},
    {"not JSON", "coins=120\n"},
    {"truncated", "{\"version\":1,\"values\":{\"a\":1"},
    {"array root", "[1,2,3]"},
    {"number root", "7"},
    {"no version", "{\"values\":{}}"},
    {"unknown version", "{\"version\":2,\"values\":{}}"},
    {"version as text", "{\"version\":\"1\",\"values\":{}}"},
    {"huge version", "{\"version\":18446744073709551615,\"values\":{}}"},
    {"no values", "{\"version\":1}"},
    {"values is an array", "{\"version\":1,\"values\":[1]}"},
    {"unknown field", "{\"version\":1,\"values\":{},\"extra\":0}"},
    {"fraction", "{\"version\":1,\"values\":{\"a\":1.5}}"},
    {"integral real", "{\"version\":1,\"values\":{\"a\":2.0}}"},
    {"beyond int32", "{\"version\":1,\"values\":{\"a\":2147483648}}"},
    {"below int32", "{\"version\":1,\"values\":{\"a\":-2147483649}}"},
    {"boolean", "{\"version\":1,\"values\":{\"a\":true}}"},
    {"null", "{\"version\":1,\"values\":{\"a\":null}}"},
    {"nested object", "{\"version\":1,\"values\":{\"a\":{\"b\":1}}}"},
    {"duplicate key", "{\"version\":1,\"values\":{\"a\":1,\"a\":2}}"},
    {"trailing text", "{\"version\":1,\"values\":{}} x"},
    {"comment", "// note\n{\"version\":1,\"values\":{}}"},
    {"binary", "\x00\x01\x02\xff{\x00"s},
    {"deep nesting", deepNesting()},
    {"one byte over the limit", std::string(SettingsStore::kMaxFileBytes + 1, ' ')},
};

// gtest finds this overload by argument-dependent lookup and prints the label where it would
// otherwise dump the case's bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.label;
}

// SettingsStoreTest already derives from ::testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class CorruptFileTest : public SettingsStoreTest,
                        public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, IsKeptAsideAndTheStoreStartsFromDefaults) {
    const std::string& bytes = GetParam().bytes;
    writeFile(file, bytes);

    SettingsStore store(file);
    EXPECT_EQ(store.getInteger("a", 11), 11);
    EXPECT_EQ(store.getString("a", "d"), "d");
    EXPECT_EQ(store.setAsidePath(), file + ".corrupt-1");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both contents, which reach 200000
    // bytes in the deep nesting case.
    EXPECT_TRUE(readFile(file + ".corrupt-1") == bytes) << "the aside file must hold the old bytes";
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].message.find(file), std::string::npos) << logs.lines()[0].message;
    EXPECT_NE(logs.lines()[0].message.find(".corrupt-1"), std::string::npos);

    // The store works normally afterwards.
    store.setInteger("a", 3);
    EXPECT_TRUE(store.flush());
    // Reads through a fresh store, which shows that the new file is well formed and took the place
    // left by the one moved aside.
    EXPECT_EQ(SettingsStore(file).getInteger("a", 0), 3);
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptFileTest, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) { return caseName(info.param.label); });

TEST_F(SettingsStoreTest, AsideFilesNeverOverwriteEarlierOnes) {
    writeFile(file + ".corrupt-1", "first");
    writeFile(file + ".corrupt-2", "second");
    writeFile(file, "third");
    SettingsStore store(file);
    // Numbers 1 and 2 are taken, so the first free name is number 3. The checks below confirm that
    // the earlier files kept their contents and the new one was moved to its own name.
    EXPECT_EQ(store.setAsidePath(), file + ".corrupt-3");
    EXPECT_EQ(readFile(file + ".corrupt-1"), "first");
    EXPECT_EQ(readFile(file + ".corrupt-2"), "second");
    EXPECT_EQ(readFile(file + ".corrupt-3"), "third");
}

// A corrupt file that cannot be renamed aside. (Files that cannot be read at all are in
// SettingsLoadFaultTest: they are not corrupt and stay where they are.)
struct NoRenameOps : engine::FileSystemOps {
    // Only renames away from this path fail. A rename that moves another file onto it goes
    // through, so the refused flush in the test below is the store's own decision and not an
    // effect of this class.
    std::string target;
    int rename(const std::string& from, const std::string& to) override {
        if (from == target) {
            // Follows the convention of the POSIX call: -1 with the reason in errno. EXDEV is the
            // error for a move between file systems.
            errno = EXDEV;
            return -1;
        }
        return FileSystemOps::rename(from, to);
    }
};

TEST_F(SettingsStoreTest, UnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    writeFile(file, "not settings");
    auto ops = std::make_shared<NoRenameOps>();
    ops->target = file;
    SettingsStore store(file, ops);
    // An empty path means nothing was set aside, and the file is still where it was, so a caller
    // cannot take emptiness alone as a sign that the file was readable.
    EXPECT_TRUE(store.setAsidePath().empty());
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.anyMentions("cannot be moved to " + file + ".corrupt-1"));
    store.setInteger("a", 1);
    EXPECT_EQ(store.getInteger("a", 0), 1) << "the game still runs on the in-memory values";
    EXPECT_FALSE(store.flush());
    // One line came from the failed move and the second from the refused flush.
    EXPECT_EQ(logs.lines().size(), 2u);
    EXPECT_EQ(readFile(file), "not settings");
}

// --- Values of an unexpected type ---------------------------------------------------------

struct WrongTypeCase {
    const char* label;
    const char* values;  // the file's "values" object
    const char* key;
    // The type the test uses the key as, which is the opposite of the type the file holds.
    bool readAsInteger;
    // When true the test goes straight to the set call, so the write and not a read is the first
    // to meet the mistyped value.
    bool replaceWithoutReading;
    // The expected part of the log line. Its ending depends on the first use: a read says that the
    // default is used, a write that the value is replaced.
    const char* says;
};

const WrongTypeCase kWrongTypeCases[] = {
    {"gold as text", R"({"gold":"777","stars":"312"})", "gold", true, false,
     "\"gold\" holds a string where a whole number was expected; the default is used"},
    {"star record as a number", R"({"gold":5,"stars":312})", "stars", false, false,
     "\"stars\" holds a whole number where a string was expected; the default is used"},
    {"gold as text, written over unread", R"({"gold":"777"})", "gold", true, true,
     "\"gold\" holds a string where a whole number was expected; it is replaced"},
};

void PrintTo(const WrongTypeCase& c, std::ostream* os) {
    *os << c.label;
}

class WrongTypeTest : public SettingsStoreTest,
                      public ::testing::WithParamInterface<WrongTypeCase> {};

TEST_P(WrongTypeTest, IsSaidInOneLineAndTheFileIsKeptBeforeItIsSavedOver) {
    const WrongTypeCase& c = GetParam();
    // Builds the whole file around the values object; the last case becomes
    // {"version":1,"values":{"gold":"777"}}. The text is kept for comparison with the copy later.
    const std::string original = std::string(R"({"version":1,"values":)") + c.values + "}";
    writeFile(file, original);
    {
        SettingsStore store(file);
        EXPECT_TRUE(logs.lines().empty()) << "nothing is wrong until the key is used";
        if (!c.replaceWithoutReading) {
            if (c.readAsInteger) {
                EXPECT_EQ(store.getInteger(c.key, -5), -5);
                // The second read gives the default again but must not log again, which the count
                // of one line after the flush checks.
                EXPECT_EQ(store.getInteger(c.key, -5), -5);
            } else {
                EXPECT_EQ(store.getString(c.key, "none"), "none");
                EXPECT_EQ(store.getString(c.key, "none"), "none");
            }
        }
        // In the case that skips reading, this set is the first use of the key and so has to bring
        // about both the log line and the kept copy.
        if (c.readAsInteger) {
            store.setInteger(c.key, 0);
        } else {
            store.setString(c.key, "");
        }
        ASSERT_TRUE(store.flush());
        ASSERT_EQ(logs.lines().size(), 1u) << "once, however often it is used";
        const std::string& line = logs.lines()[0].message;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_NE(line.find("kept as " + file + ".wrong-type-1"), std::string::npos) << line;
        EXPECT_EQ(store.keptCopyPath(), file + ".wrong-type-1");
    }
    // The copy must equal the text as it stood on disk, before the set call above, and not a fresh
    // rendering of the store's values.
    EXPECT_EQ(readFile(file + ".wrong-type-1"), original) << "the file as it was read";
    EXPECT_NE(readFile(file), original) << "saved over afterwards";

    // The next run finds values of the right type: nothing more to say or keep.
    logs.clear();
    SettingsStore reopened(file);
    // The defaults here differ from the saved 0 and "", so a read that fell back to its default
    // would fail the check.
    if (c.readAsInteger) {
        EXPECT_EQ(reopened.getInteger(c.key, -1), 0);
    } else {
        EXPECT_EQ(reopened.getString(c.key, "none"), "");
    }
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_TRUE(reopened.keptCopyPath().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, WrongTypeTest, ::testing::ValuesIn(kWrongTypeCases),
                         [](const auto& info) { return caseName(info.param.label); });

TEST_F(SettingsStoreTest, ValuesOfTheRunItselfMayBeReadAsTheOtherTypeQuietly) {
    writeFile(file, R"({"version":1,"values":{"gold":3}})");
    SettingsStore store(file);
    store.setString("gold", "three");
    logs.clear();  // replacing the file's number with text is said; reading it back is not
    // The mismatch is now with a value set during this run, not one that came from the file, so
    // the default 1 is returned without a line and there is nothing to keep a copy of.
    EXPECT_EQ(store.getInteger("gold", 1), 1);
    EXPECT_TRUE(logs.lines().empty());
}

// A copy that cannot be made: the file is then never saved over.
struct NoCopyOps : engine::FileSystemOps {
    int open(const std::string& path, int flags, mode_t mode) override {
        // Matches a copy of whatever number, so moving on to the next free name cannot succeed
        // either.
        if (path.find(".wrong-type-") != std::string::npos) {
            errno = ENOSPC;
            return -1;
        }
        return FileSystemOps::open(path, flags, mode);
    }
};

TEST_F(SettingsStoreTest, AWrongTypeThatCannotBeKeptAsideStopsEverySave) {
    const std::string original = R"({"version":1,"values":{"gold":"777"}})";
    writeFile(file, original);
    SettingsStore store(file, std::make_shared<NoCopyOps>());
    EXPECT_EQ(store.getInteger("gold", 0), 0);
    store.setInteger("gold", 10);
    // Flushed twice on purpose: the refusal has to last for the whole run, while the log must
    // still hold a single line afterwards.
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].message.find("nothing is saved this run"), std::string::npos)
        << logs.lines()[0].message;
    EXPECT_EQ(readFile(file), original);
}

// --- What is read can be written back ----------------------------------------------------

TEST_F(SettingsStoreTest, AFileOfTheLargestSizeReadIsSavedBack) {
    // A file of the largest size read, with no layout at all: indented, it is larger.
    std::string text = R"({"version":1,"values":{)";
    // And one value of every byte a string may hold unescaped, and the two it may not.
    std::string every;
    // The string every is the JSON source, with a backslash before the quote and the backslash;
    // unescaped is what getString must return. The loop covers 224 byte values, so the two are 226
    // and 224 bytes long.
    std::string unescaped;
    // Starts at 0x20 because JSON does not allow raw control characters inside a string. The
    // counter is an int, since an 8-bit one could not reach 256 and the loop would not end.
    for (int c = 0x20; c < 256; ++c) {
        if (c == '"' || c == '\\') {
            every += '\\';
        }
        every += static_cast<char>(c);
        unescaped += static_cast<char>(c);
    }
    text += "\"every\":\"" + every + "\"";
    for (int n = 0; n < 100; ++n) {
        text += ",\"k" + std::to_string(n) + "\":" + std::to_string(n % 10);
    }
    text += ",\"pad\":\"";
    // The 3 stands for the closing quote and the two braces, so the finished text is exactly
    // kMaxFileBytes long. The subtraction is unsigned: if the limit were smaller than the text so
    // far plus 3, it would wrap to a huge length.
    text += std::string(SettingsStore::kMaxFileBytes - text.size() - 3, 'x') + "\"}}";
    ASSERT_EQ(text.size(), SettingsStore::kMaxFileBytes);
    writeFile(file, text);
    {
        SettingsStore store(file);
        // Nothing was set aside, so a file of exactly the limit is accepted, while the corrupt
        // case that is one byte longer is not. Bytes that do not form valid UTF-8 are no reason to
        // refuse it either.
        ASSERT_TRUE(store.setAsidePath().empty());
        EXPECT_EQ(store.getInteger("k7", -1), 7);
        // One digit replaces another, so the content does not grow; only layout or escaping added
        // by the save could push the file over the limit.
        store.setInteger("k7", 8);
        EXPECT_TRUE(store.flush()) << (logs.lines().empty() ? "" : logs.lines()[0].message);
    }
    EXPECT_LE(readFile(file).size(), SettingsStore::kMaxFileBytes);
    SettingsStore reopened(file);
    EXPECT_TRUE(reopened.setAsidePath().empty());
    EXPECT_EQ(reopened.getInteger("k7", -1), 8);
    EXPECT_EQ(reopened.getString("every", ""), unescaped) << "every byte as it was";
}

// --- The process-wide store --------------------------------------------------------------

TEST_F(SettingsStoreTest, ProcessWideStoreWorksBeforeAndAfterInstalling) {
    // Drops whatever store was installed before in this process, so the test starts from the
    // memory-only fallback.
    engine::installSettings(nullptr);
    engine::settings().setInteger("a", 2);
    EXPECT_EQ(engine::settings().getInteger("a", 0), 2);
    EXPECT_TRUE(engine::settings().flush());
    // The fallback has been used several times by now, so the count of one shows that the report
    // is not repeated on each call.
    EXPECT_EQ(logs.lines().size(), 1u) << "the memory-only fallback is reported once";

    engine::installSettings(std::make_unique<SettingsStore>(file));
    EXPECT_EQ(engine::settings().path(), file);
    // The fallback held 2 for this key; getting the default shows that installing a store carries
    // nothing over from it.
    EXPECT_EQ(engine::settings().getInteger("a", 0), 0);
    engine::settings().setInteger("a", 8);
    EXPECT_TRUE(engine::settings().flush());
    EXPECT_EQ(SettingsStore(file).getInteger("a", 0), 8);

    // Uninstalled again at the end, because the process outlives this test while the store's path
    // lies in the temporary folder.
    engine::installSettings(nullptr);
    EXPECT_TRUE(engine::settings().path().empty());
}

}  // namespace
