// Breaks a save at each of its file-system steps in turn and checks that the settings
// file always holds either the complete old content or the complete new content.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/SettingsStore.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace {

using engine::SettingsStore;
using store_test::LogCapture;
using store_test::readFile;
using store_test::TempFolder;

enum class Fault {
    // The step reports an error; the process goes on and can clean up.
    Error,
    // The machine stops at the step: it and everything after it never happen (a write
    // that was under way leaves half its bytes in the temporary file).
    Crash,
};

// Numbers every file-system step of a save and breaks the one chosen.
class FaultyOps : public engine::FileSystemOps {
public:
    // A test sets these before a flush. The index in failAt counts from the last time the list of
    // steps was cleared.
    Fault fault = Fault::Error;
    int failAt = -1;  // -1: nothing fails
    // Caps each write and returns the smaller count, which is a legal short write. The caller then
    // has to loop until all the bytes are written.
    std::size_t maxWrite = SIZE_MAX;
    std::vector<std::string> steps;

    int open(const std::string& path, int flags, mode_t mode) override {
        // The path is part of the name, so a failure trace tells the temporary from the folder.
        if (breaks("open " + path)) {
            return -1;
        }
        return FileSystemOps::open(path, flags, mode);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        // The cap comes first, so a crash tears the piece that would really have been written:
        // with a cap of 16, 8 bytes reach the file.
        size = std::min(size, maxWrite);
        if (breaks("write")) {
            if (fault == Fault::Crash) {
                FileSystemOps::write(fd, data, size / 2);
            }
            return -1;
        }
        return FileSystemOps::write(fd, data, size);
    }
    int fsync(int fd) override { return breaks("fsync") ? -1 : FileSystemOps::fsync(fd); }
    int close(int fd) override {
        // Even a crashed process has its descriptors closed by the system.
        if (breaks("close")) {
            // The descriptor is closed even when the step reports failure. Otherwise the loop over
            // all the steps would leak one for each broken close.
            FileSystemOps::close(fd);
            return -1;
        }
        return FileSystemOps::close(fd);
    }
    int rename(const std::string& from, const std::string& to) override {
        return breaks("rename") ? -1 : FileSystemOps::rename(from, to);
    }
    int unlink(const std::string& path) override {
        return breaks("unlink") ? -1 : FileSystemOps::unlink(path);
    }

    bool crashed() const {
        return fault == Fault::Crash && failAt >= 0 && static_cast<int>(steps.size()) > failAt;
    }

private:
    // Records the step, then decides by its index. With failAt at 2, an error breaks only the
    // third step and lets the clean-up after it work, while a crash breaks the third and
    // everything that follows. Broken steps are recorded too, so the numbering stays continuous.
    bool breaks(const std::string& step) {
        const int index = static_cast<int>(steps.size());
        steps.push_back(step);
        if (index == failAt || (fault == Fault::Crash && failAt >= 0 && index > failAt)) {
            errno = EIO;
            return true;
        }
        return false;
    }
};

// Leaves the key "added" unset, so holdsOld() can tell by its default of 0 that nothing of the new
// content has come in.
void writeOld(SettingsStore& store) {
    store.setInteger("level", 3);
    store.setInteger("coins", 120);
    store.setString("name", "before");
}

// Changes a number, turns one negative, adds a key and lengthens a string, so the new content
// differs in size as well as in values.
void writeNew(SettingsStore& store) {
    store.setInteger("level", 4);
    store.setInteger("coins", -5);
    store.setInteger("added", 1);
    store.setString("name", "after, and somewhat longer than before");
}

bool holdsOld(const SettingsStore& store) {
    return store.getInteger("level", 0) == 3 && store.getInteger("coins", 0) == 120 &&
           store.getInteger("added", 0) == 0 && store.getString("name", "") == "before";
}

bool holdsNew(const SettingsStore& store) {
    return store.getInteger("level", 0) == 4 && store.getInteger("coins", 0) == -5 &&
           store.getInteger("added", 0) == 1 &&
           store.getString("name", "") == "after, and somewhat longer than before";
}

// Both contents and the step list come from real saves, so the fault test need not repeat the file
// format or the number of steps.
struct Reference {
    std::string oldBytes;
    std::string newBytes;
    std::vector<std::string> steps;  // of a save that succeeds
};

// What the file holds before and after a clean save, and the steps that save takes.
Reference cleanSave(std::size_t maxWrite) {
    TempFolder folder;
    const std::string file = folder.file("settings.json");
    Reference reference;
    {
        SettingsStore store(file);
        writeOld(store);
        EXPECT_TRUE(store.flush());
    }
    // Read before the second store saves over the same file.
    reference.oldBytes = readFile(file);
    auto ops = std::make_shared<FaultyOps>();
    ops->maxWrite = maxWrite;
    SettingsStore store(file, ops);
    writeNew(store);
    // Loading goes through the same operations, so its steps are dropped. Index 0 is then the
    // first step of the flush, as it is in the test.
    ops->steps.clear();
    EXPECT_TRUE(store.flush());
    reference.newBytes = readFile(file);
    reference.steps = ops->steps;
    return reference;
}

// Counts the entries only. The callers have already read the settings file, so a single entry
// means that no temporary is left.
bool onlyFileLeft(const TempFolder& folder) {
    return std::distance(std::filesystem::directory_iterator(folder.path()),
                         std::filesystem::directory_iterator()) == 1;
}

struct FaultCase {
    const char* label;
    Fault fault;
    std::size_t maxWrite;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.label;
}

class SettingsSaveFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Takes the step list of a clean save, then repeats that save once for each step with just that
// step broken, each time in a new folder. The position of the rename decides which content must be
// on disk.
TEST_P(SettingsSaveFaultTest, EveryStepLeavesOldOrNewContentNeverATornFile) {
    const FaultCase& param = GetParam();
    const Reference reference = cleanSave(param.maxWrite);
    ASSERT_NE(reference.oldBytes, reference.newBytes);
    const auto renameStep = std::find(reference.steps.begin(), reference.steps.end(), "rename") -
                            reference.steps.begin();
    // If the name is not found, the index equals the size and this fails, so the comparisons below
    // cannot rest on a rename that never took place.
    ASSERT_LT(renameStep, static_cast<long>(reference.steps.size()));
    // Creating, writing, syncing, closing and renaming the temporary, then the folder.
    ASSERT_GE(reference.steps.size(), 8u);
    // Makes sure the short-write cases do split the content into more than two writes. Otherwise
    // they would only repeat the uncapped ones.
    if (param.maxWrite != SIZE_MAX) {
        ASSERT_GT(std::count(reference.steps.begin(), reference.steps.end(), "write"), 2);
    }

    for (int step = 0; step < static_cast<int>(reference.steps.size()); ++step) {
        SCOPED_TRACE("breaking step " + std::to_string(step) + ": " + reference.steps[step]);
        TempFolder folder;
        const std::string file = folder.file("settings.json");
        {
            SettingsStore store(file);
            writeOld(store);
            ASSERT_TRUE(store.flush());
        }
        LogCapture logs;
        auto ops = std::make_shared<FaultyOps>();
        ops->fault = param.fault;
        ops->maxWrite = param.maxWrite;
        // Opened while failAt is still -1, so loading succeeds. The list is cleared and the fault
        // armed only just before the flush.
        SettingsStore store(file, ops);
        ASSERT_TRUE(holdsOld(store));
        writeNew(store);
        ops->steps.clear();
        ops->failAt = step;
        const bool saved = store.flush();

        const std::string onDisk = readFile(file);
        // When a single write is enough, the rename has index 4: breaking steps 0 to 4 keeps the
        // old bytes, and breaking 5 to 7, the folder steps, finds the new ones in place.
        if (step <= renameStep) {
            EXPECT_EQ(onDisk, reference.oldBytes) << "the rename never happened";
        } else {
            EXPECT_EQ(onDisk, reference.newBytes) << "the rename happened";
        }
        // Only closing the folder may fail unnoticed: nothing depends on it.
        const bool folderClose = step == static_cast<int>(reference.steps.size()) - 1;
        // Failing to open or sync the folder still makes flush() return false although the new
        // content is visible, because the rename is not yet known to be durable.
        EXPECT_EQ(saved, folderClose);
        EXPECT_EQ(logs.lines().size(), saved ? 0u : 1u);
        // Nothing is lost from memory: the next flush writes the new values.
        EXPECT_TRUE(holdsNew(store));
        EXPECT_EQ(store.isDirty(), !saved);

        if (param.fault == Fault::Error) {
            EXPECT_TRUE(onlyFileLeft(folder)) << "the temporary must be cleaned up";
            // The same store tries again with nothing broken. After a failed folder close there is
            // nothing left to save, and flush() must still return true.
            ops->failAt = -1;
            EXPECT_TRUE(store.flush());
            EXPECT_EQ(readFile(file), reference.newBytes);
        } else {
            // After the "reboot" the store opens whatever the disk holds: whole, and
            // without a leftover temporary.
            SettingsStore afterReboot(file);
            EXPECT_TRUE(afterReboot.setAsidePath().empty()) << "the file must not be torn";
            // Checks the values as well as the bytes: the surviving file must load as one complete
            // set, old or new.
            EXPECT_TRUE(step <= renameStep ? holdsOld(afterReboot) : holdsNew(afterReboot));
            EXPECT_TRUE(onlyFileLeft(folder));
        }
    }
}

// Each fault runs once with whole writes and once with writes of at most 16 bytes, which adds
// break points in the middle of the content.
INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsSaveFaultTest,
    ::testing::Values(FaultCase{"ErrorAtEachStep", Fault::Error, SIZE_MAX},
                      FaultCase{"ErrorAtEachStepWithShortWrites", Fault::Error, 16},
                      FaultCase{"CrashAtEachStep", Fault::Crash, SIZE_MAX},
                      FaultCase{"CrashAtEachStepWithShortWrites", Fault::Crash, 16}),
    [](const auto& info) { return std::string(info.param.label); });

// Names what each call of a save touches, so the order of the steps can be checked.
class RecordingOps : public engine::FileSystemOps {
public:
    RecordingOps(std::string file, std::string folder)
        : file_(std::move(file)), folder_(std::move(folder)) {}

    std::vector<std::string> calls;

    int open(const std::string& path, int flags, mode_t mode) override {
        const int fd = FileSystemOps::open(path, flags, mode);
        const std::string what = nameOf(path);
        calls.push_back("open " + what);
        // The system reuses descriptor numbers, so the folder may get the one the temporary just
        // gave up. Overwriting the entry at each open keeps the names right.
        names_[fd] = what;
        return fd;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        // Writes in a row to the same file count as one call, so the expected order does not
        // depend on how many pieces the content is written in.
        if (calls.empty() || calls.back() != "write " + names_[fd]) {
            calls.push_back("write " + names_[fd]);
        }
        return FileSystemOps::write(fd, data, size);
    }
    int fsync(int fd) override {
        calls.push_back("fsync " + names_[fd]);
        return FileSystemOps::fsync(fd);
    }
    int close(int fd) override {
        calls.push_back("close " + names_[fd]);
        return FileSystemOps::close(fd);
    }
    int rename(const std::string& from, const std::string& to) override {
        calls.push_back("rename " + nameOf(from) + " over " + nameOf(to));
        return FileSystemOps::rename(from, to);
    }

private:
    std::string nameOf(const std::string& path) const {
        if (path == file_) {
            return "file";
        }
        if (path == file_ + ".tmp") {
            return "temporary";
        }
        // A path that is none of the three known ones is returned as it is, so an unexpected file
        // shows up by name in the failed comparison.
        return path == folder_ ? "folder" : path;
    }

    std::string file_;
    std::string folder_;
    std::map<int, std::string> names_;
};

// The temporary is synced before the rename so that the settings name cannot come to point at
// content that is not on disk after a power cut. The folder is synced after it because the rename
// itself is a change to the folder.
TEST(SettingsSaveFault, SaveSyncsTheTemporaryBeforeTheRenameAndTheFolderAfterIt) {
    TempFolder folder;
    const std::string file = folder.file("settings.json");
    auto ops = std::make_shared<RecordingOps>(file, folder.path().string());
    SettingsStore store(file, ops);
    writeOld(store);
    // Drops the calls made by loading, so the list below is that of the save alone.
    ops->calls.clear();
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(ops->calls,
              (std::vector<std::string>{"open temporary", "write temporary", "fsync temporary",
                                        "close temporary", "rename temporary over file",
                                        "open folder", "fsync folder", "close folder"}));
}

TEST(SettingsSaveFault, FolderThatCannotBeSyncedIsNotAnErrorWhereUnsupported) {
    // Some file systems answer a folder sync with EINVAL; the save has still succeeded.
    struct NoFolderSync : engine::FileSystemOps {
        int folderFd = -1;
        int open(const std::string& path, int flags, mode_t mode) override {
            const int fd = FileSystemOps::open(path, flags, mode);
            // The folder is recognised by the flag it is opened with. The sync of the temporary
            // file must still go through to the real call.
            if ((flags & O_DIRECTORY) != 0) {
                folderFd = fd;
            }
            return fd;
        }
        int fsync(int fd) override {
            if (fd == folderFd) {
                errno = EINVAL;
                return -1;
            }
            return FileSystemOps::fsync(fd);
        }
    };
    TempFolder folder;
    const std::string file = folder.file("settings.json");
    LogCapture logs;
    SettingsStore store(file, std::make_shared<NoFolderSync>());
    store.setInteger("a", 1);
    // Success here means the whole of it: a true result, no pending change, no log line, and the
    // value readable by a new store.
    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(store.isDirty());
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_EQ(SettingsStore(file).getInteger("a", 0), 1);
}

}  // namespace
