// A settings file that cannot be read at start-up is not necessarily corrupt: the error
// may pass, or something else sits in its place. None of that may cost the player's
// progress: the file stays as it is, and nothing is saved over it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/store/SettingsStore.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace {

using engine::SettingsStore;
using store_test::LogCapture;
using store_test::readFile;
using store_test::TempFolder;
using store_test::writeFile;

// Compared byte for byte to show that a file was left alone. The level of 7 and the name are what
// a successful load must return, and both differ from the defaults the tests pass.
const std::string kSaved = "{\"version\":1,\"values\":{\"level\":7,\"name\":\"kept\"}}\n";

enum class Step { None, Open, Fstat, Read };

// Fails one step of reading the settings file, a number of times or every time.
class InjectingOps : public engine::FileSystemOps {
public:
    // Only calls for this exact path, or for the descriptor it was opened as, can fail. Everything
    // else goes to the real file system.
    std::string target;
    Step step = Step::None;
    int error = 0;
    int failures = -1;  // -1: every call
    int temporaryOpens = 0;

    // Counts temporaries before it decides on a failure, so an attempt to begin a save is seen
    // whatever becomes of it. The descriptor is remembered because fstat() and read() are given no
    // path by which to recognise the file.
    int open(const std::string& path, int flags, mode_t mode) override {
        if (path.find(".tmp") != std::string::npos) {
            ++temporaryOpens;
        }
        // The path is compared first: fails() uses up one of the failures, and opening another
        // file must not spend it.
        if (path == target && fails(Step::Open)) {
            return -1;
        }
        const int fd = FileSystemOps::open(path, flags, mode);
        if (path == target) {
            targetFd_ = fd;
        }
        return fd;
    }
    int fstat(int fd, struct stat& info) override {
        return fd == targetFd_ && fails(Step::Fstat) ? -1 : FileSystemOps::fstat(fd, info);
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        return fd == targetFd_ && fails(Step::Read) ? -1 : FileSystemOps::read(fd, buffer, size);
    }

private:
    // Tells whether this call must fail, and sets errno if so. With failures at 5, the first five
    // calls of the chosen step fail and count down to 0, and the sixth goes through. A negative
    // count is never lowered, so it fails for ever. Calls of other steps return before the count
    // is touched.
    bool fails(Step at) {
        if (at != step || failures == 0) {
            return false;
        }
        if (failures > 0) {
            --failures;
        }
        errno = error;
        return true;
    }

    // Stays -1 until the target has been opened, and no valid descriptor has that value.
    int targetFd_ = -1;
};

enum class Scene { RegularFile, Fifo, Folder, FolderIsAFile };

// One way for loading to go wrong. The last two fields choose the branch of the test: either the
// values are read after all and nothing is logged, or the store refuses to save and its log line
// contains the complaint.
struct LoadFault {
    const char* label;
    Scene scene;
    Step step;
    int error;
    int failures;           // -1: every try
    bool readsValues;       // the fault passes and the file is read after all
    const char* complaint;  // what the one log line must say is wrong
};

// GoogleTest finds this by argument type and prints the label in its messages in place of the raw
// bytes of the struct.
void PrintTo(const LoadFault& c, std::ostream* os) {
    *os << c.label;
}

// An interrupted call is worth repeating, so EINTR once or five times must end in a normal load,
// while EINTR without end must be given up and reported like any other error. The last three
// entries inject nothing: what stands at the path is itself the obstacle.
const LoadFault kLoadFaults[] = {
    {"EaccesAtOpen", Scene::RegularFile, Step::Open, EACCES, -1, false, "Permission denied"},
    {"EmfileAtOpen", Scene::RegularFile, Step::Open, EMFILE, -1, false, "Too many open files"},
    {"EioAtOpen", Scene::RegularFile, Step::Open, EIO, -1, false, "Input/output error"},
    {"EintrAtOpenForEver", Scene::RegularFile, Step::Open, EINTR, -1, false,
     "Interrupted system call"},
    {"EintrAtOpenOnce", Scene::RegularFile, Step::Open, EINTR, 1, true, ""},
    {"EintrAtOpenSeveralTimes", Scene::RegularFile, Step::Open, EINTR, 5, true, ""},
    {"EioAtFstat", Scene::RegularFile, Step::Fstat, EIO, -1, false, "Input/output error"},
    {"EaccesAtRead", Scene::RegularFile, Step::Read, EACCES, -1, false, "Permission denied"},
    {"EmfileAtRead", Scene::RegularFile, Step::Read, EMFILE, -1, false, "Too many open files"},
    {"EioAtRead", Scene::RegularFile, Step::Read, EIO, -1, false, "Input/output error"},
    {"EintrAtReadForEver", Scene::RegularFile, Step::Read, EINTR, -1, false,
     "Interrupted system call"},
    {"EintrAtReadOnce", Scene::RegularFile, Step::Read, EINTR, 1, true, ""},
    {"EintrAtReadSeveralTimes", Scene::RegularFile, Step::Read, EINTR, 5, true, ""},
    {"NamedPipeInItsPlace", Scene::Fifo, Step::None, 0, 0, false, "is a named pipe"},
    {"FolderInItsPlace", Scene::Folder, Step::None, 0, 0, false, "is a folder"},
    {"ItsFolderIsAFile", Scene::FolderIsAFile, Step::None, 0, 0, false, "is a file, not a folder"},
};

// Searches subfolders as well, since some scenes put a folder at the settings path or a file where
// its parent should be.
bool anySetAside(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

class SettingsLoadFaultTest : public ::testing::TestWithParam<LoadFault> {
protected:
    TempFolder folder;
    LogCapture logs;

    // Lays out the scene; returns the settings file's path and a check that whatever was
    // there is still exactly as it was.
    std::string arrange(Scene scene, std::function<bool()>& unchanged) {
        const std::string file = folder.file("settings.json");
        switch (scene) {
            case Scene::RegularFile:
                writeFile(file, kSaved);
                // The path is captured by value because the check is called after arrange() has
                // returned.
                unchanged = [file] { return readFile(file) == kSaved; };
                return file;
            case Scene::Fifo:
                // A fatal assertion needs a function that returns void, so a failure is recorded
                // here and the test goes on.
                EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
                unchanged = [file] {
                    struct stat info {};
                    // Looks at the type without opening the pipe. Opening a pipe for reading would
                    // normally block until somebody opened it for writing.
                    return ::lstat(file.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
                };
                return file;
            case Scene::Folder:
                // The file inside makes the folder non-empty and gives the check contents to
                // compare, beyond the folder merely being there.
                writeFile(file + "/inside", kSaved);
                unchanged = [file] {
                    return std::filesystem::is_directory(file) &&
                           readFile(file + "/inside") == kSaved;
                };
                return file;
            // The returned path runs through a regular file, so opening it fails with ENOTDIR.
            // There is no settings file to compare, and the check watches the file that stands in
            // the folder's place.
            case Scene::FolderIsAFile: {
                const std::string data = folder.file("data");
                writeFile(data, kSaved);
                unchanged = [data] {
                    return std::filesystem::is_regular_file(data) && readFile(data) == kSaved;
                };
                return data + "/settings.json";
            }
        }
        return file;
    }
};

// Loads once through the injected fault, then follows one of two paths. If the fault passes, the
// store must behave as if nothing had happened. If it does not, the store must run on defaults,
// say so once, and refuse each save without touching the disk.
TEST_P(SettingsLoadFaultTest, LeavesTheFileAloneAndNeverSavesOverIt) {
    const LoadFault& fault = GetParam();
    std::function<bool()> unchanged;
    const std::string file = arrange(fault.scene, unchanged);
    // Shared with the store, so the test can still read the counters after the store has used
    // them.
    auto ops = std::make_shared<InjectingOps>();
    ops->target = file;
    ops->step = fault.step;
    ops->error = fault.error;
    ops->failures = fault.failures;

    // The constructor does the loading, so the outcome can be checked at once.
    SettingsStore store(file, ops);
    EXPECT_TRUE(unchanged()) << "the file must be exactly as it was";
    EXPECT_FALSE(anySetAside(folder.path())) << "nothing here is corrupt";
    EXPECT_TRUE(store.setAsidePath().empty());

    if (fault.readsValues) {
        EXPECT_EQ(store.getInteger("level", 0), 7);
        EXPECT_EQ(store.getString("name", ""), "kept");
        EXPECT_TRUE(logs.lines().empty()) << logs.lines().front().message;
        // By now the limited failures are used up, and a store that did read its file must save as
        // usual. The fresh store on the next lines reads with the plain operations and so shows
        // what reached the disk.
        store.setInteger("level", 8);
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(SettingsStore(file).getInteger("level", 0), 8);
        return;
    }

    EXPECT_EQ(store.getInteger("level", 0), 0) << "the store starts from defaults";
    // Fatal, because the next line takes the first element.
    ASSERT_EQ(logs.lines().size(), 1u);
    const std::string& line = logs.lines()[0].message;
    EXPECT_NE(line.find(file), std::string::npos) << line;
    EXPECT_NE(line.find(fault.complaint), std::string::npos) << line;
    EXPECT_NE(line.find("will not be saved"), std::string::npos) << line;
    // The message must stay on a single line of the log, whatever error text is built into it.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;

    // The game plays on in memory, but never writes over what it could not read.
    store.setInteger("level", 1);
    EXPECT_EQ(store.getInteger("level", 0), 1);
    // A refused save must return false and add a log line, so the caller and the log both learn of
    // it. The second refusal below still returns false but adds nothing.
    EXPECT_FALSE(store.flush());
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_NE(logs.lines()[1].message.find(file), std::string::npos);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(logs.lines().size(), 2u) << "the refusal is said once a run";
    // The change stays pending, so a refusal is not mistaken for a save.
    EXPECT_TRUE(store.isDirty());
    // Counted over the whole life of the store: the refusal comes before any file with a temporary
    // name is opened.
    EXPECT_EQ(ops->temporaryOpens, 0) << "no save was even begun";
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(anySetAside(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsLoadFaultTest, ::testing::ValuesIn(kLoadFaults),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Something in the temporary file's place ---------------------------------------------

enum class Squatter { EmptyFolder, FullFolder, NamedPipe };

// One kind of obstacle at the temporary name, together with the moment it appears and whether
// start-up is expected to mention it.
struct TemporaryCase {
    const char* label;
    Squatter squatter;
    bool beforeStart;  // there at start-up, or appearing while the game runs
    bool logged;       // start-up says that the temporary name is taken
};

void PrintTo(const TemporaryCase& c, std::ostream* os) {
    *os << c.label;
}

// Only a folder with something in it is reported, and only when it is there at start-up. In the
// other cases the store stays silent and the saves must simply work.
const TemporaryCase kTemporaryCases[] = {
    {"EmptyFolderAtStartUp", Squatter::EmptyFolder, true, false},
    {"EmptyFolderDuringTheRun", Squatter::EmptyFolder, false, false},
    {"FullFolderAtStartUp", Squatter::FullFolder, true, true},
    {"FullFolderDuringTheRun", Squatter::FullFolder, false, false},
    {"NamedPipeDuringTheRun", Squatter::NamedPipe, false, false},
};

class SettingsTemporaryTest : public ::testing::TestWithParam<TemporaryCase> {
protected:
    // The order of these members matters: the settings path is built from the folder, and the
    // temporary path from the settings path.
    TempFolder folder;
    std::string file = folder.file("settings.json");
    std::string temporary = file + ".tmp";
    LogCapture logs;

    void occupy(Squatter squatter) {
        switch (squatter) {
            case Squatter::EmptyFolder:
                std::filesystem::create_directory(temporary);
                break;
            case Squatter::FullFolder:
                writeFile(temporary + "/someone-elses", "theirs");
                break;
            case Squatter::NamedPipe:
                ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
                break;
        }
    }
};

// The settings file is valid throughout, so loading must give level 7 whatever sits at the
// temporary name. What is tested is that saves find a way past it.
TEST_P(SettingsTemporaryTest, SavesStillSucceedAndNothingNotOursIsRemoved) {
    const TemporaryCase& c = GetParam();
    writeFile(file, kSaved);
    if (c.beforeStart) {
        occupy(c.squatter);
    }
    SettingsStore store(file);
    EXPECT_EQ(store.getInteger("level", 0), 7);
    ASSERT_EQ(logs.lines().size(), c.logged ? 1u : 0u);
    if (c.logged) {
        EXPECT_NE(logs.lines()[0].message.find(temporary), std::string::npos);
    }
    if (!c.beforeStart) {
        occupy(c.squatter);
    }
    // Drops the line start-up may have logged, so the loop sees only what the saves log.
    logs.clear();

    // Two rounds, because the second save meets whatever the first left behind. Both levels differ
    // from the stored 7 and from each other, so each flush has something to write.
    for (const int level : {8, 9}) {
        store.setInteger("level", level);
        ASSERT_TRUE(store.flush()) << (logs.lines().empty() ? "" : logs.lines()[0].message);
        EXPECT_TRUE(logs.lines().empty()) << "a save that went round the squatter is no fault";
        // Opening a second store repeats the start-up checks, which log again when the full folder
        // is there. That is why the log is cleared afterwards, before the next round.
        EXPECT_EQ(SettingsStore(file).getInteger("level", 0), level);
        logs.clear();
    }
    if (c.squatter == Squatter::FullFolder) {
        EXPECT_EQ(readFile(temporary + "/someone-elses"), "theirs");
    }
    // Only the settings file and whatever was not ours to remove are left.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().string();
        EXPECT_TRUE(name == file || (name == temporary && c.squatter != Squatter::EmptyFolder))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Squatters, SettingsTemporaryTest, ::testing::ValuesIn(kTemporaryCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Blocks the plain temporary name and the eight numbered ones. With all nine taken the save has to
// give up, report it once and leave the old file whole.
TEST(SettingsTemporary, EveryTemporaryNameTakenFailsTheSaveAndKeepsTheFile) {
    TempFolder folder;
    const std::string file = folder.file("settings.json");
    writeFile(file, kSaved);
    SettingsStore store(file);
    // Placed after the store has opened, so the start-up clean-up has no part in this. Each folder
    // holds a file and so cannot simply be removed as an empty one.
    writeFile(file + ".tmp/x", "theirs");
    for (int n = 1; n <= 8; ++n) {
        writeFile(file + ".tmp-" + std::to_string(n) + "/x", "theirs");
    }
    LogCapture logs;
    store.setInteger("level", 1);
    EXPECT_FALSE(store.flush());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].message.find(file + ".tmp"), std::string::npos);
    EXPECT_EQ(readFile(file), kSaved);
    EXPECT_TRUE(store.isDirty());
}

}  // namespace
