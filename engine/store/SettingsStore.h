#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/store/FileSystemOps.h"

namespace engine {

// The player's key-value settings: 32-bit integers and strings under string keys, kept in
// memory and saved to one file when asked. A key holds one type at a time; reading it as
// the other type, or reading a key never written, gives the caller's default.
//
// Saving never tears the file: the new content goes to "<file>.tmp" in the same folder,
// reaches the disk, and is renamed over the old file. Should "<file>.tmp" be a folder that
// is not empty (and so not ours to remove), "<file>.tmp-1" ... "<file>.tmp-8" stand in.
//
// Only a file that was read whole and is not a settings file counts as corrupt: it is
// moved aside to "<file>.corrupt-<n>" (never over an earlier one) and the store starts
// empty. Anything else that stops the file being read (it cannot be opened or read just
// now, it is a folder or a pipe, its folder is a file) may pass, so the file is left
// exactly as it is, the store starts empty, and it refuses to save over the file for the
// whole run. So does a corrupt file that cannot be moved aside.
//
// A value of the file read as the other type (a hand-edited "gold": "777") gives the
// default, and is said in one line naming the key and both types; before anything
// replaces it, the file as it was read is kept as "<file>.wrong-type-<n>". Should that
// copy fail, nothing is saved this run.
//
// Nothing here throws; every failure is logged once and answered with a default.
class SettingsStore {
public:
    // Anything larger was not written by us, and would not be read back.
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

    // A store with no file: values live in memory only, and flush has nothing to do.
    SettingsStore();
    // Loads the file at path (a missing file is an empty store). ops defaults to the
    // real file system.
    explicit SettingsStore(std::string path, std::shared_ptr<FileSystemOps> ops = nullptr);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int getInteger(const std::string& key, int defaultValue) const;
    void setInteger(const std::string& key, int value);
    std::string getString(const std::string& key, const std::string& defaultValue) const;
    void setString(const std::string& key, const std::string& value);

    // Saves when anything changed since the last save. False when the save failed or is
    // refused: the file then holds what it held before, and the values stay in memory,
    // still unsaved.
    bool flush();

    // The file this store saves to; empty for a memory-only store.
    const std::string& path() const { return path_; }
    // Something changed that is not yet on disk.
    bool isDirty() const { return dirty_; }
    // Where a corrupt file found at load was moved; empty when there was none.
    const std::string& setAsidePath() const { return setAsidePath_; }
    // Where the file as read was kept when a value in it had an unexpected type; empty
    // when there was none.
    const std::string& keptCopyPath() const { return typeFaults_.keptCopy; }

private:
    using Value = std::variant<int, std::string>;

    enum class ReadResult { Missing, Read, Unusable };

    void load();
    ReadResult readWhole(std::string& text, std::string& reason) const;
    // A value loaded from the file is read as another type, or replaced by one.
    void noteUnexpectedType(const std::string& key, const Value& held, const char* wanted,
                            bool replaced) const;
    // Writes the file's bytes as read to a new "<file>.wrong-type-<n>"; false with why.
    bool keepLoadedCopy(std::string& kept, std::string& why) const;
    void removeLeftoverTemporaries();
    void setAside(const std::string& reason);
    void blockSaving(const std::string& reason);
    std::string temporaryName(int alternate) const;
    int openTemporary(std::string& temporary, int& error);
    bool save();
    void set(const std::string& key, Value value);

    std::string path_;
    std::shared_ptr<FileSystemOps> ops_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    // A file that could not be read is still in place; saving would destroy it.
    bool savingBlocked_ = false;
    // What was wrong with it, for the refused save.
    std::string blockReason_;
    bool refusalLogged_ = false;
    std::string setAsidePath_;
    // The file's bytes as loaded, and the keys that still hold what it held.
    std::string loadedText_;
    std::set<std::string, std::less<>> fromFile_;
    struct TypeFaults {
        std::set<std::string, std::less<>> reported;
        std::string keptCopy;
        std::string copyFailure;  // the copy could not be made: saving would lose the file
    };
    mutable TypeFaults typeFaults_;
};

// The process-wide store the game reads and writes. Before one is installed, a
// memory-only store answers (and says so in the log, once).
SettingsStore& settings();
// Replaces the process-wide store; nullptr goes back to a fresh memory-only one. The
// replaced store is destroyed without saving: whoever installed it flushes it first.
void installSettings(std::unique_ptr<SettingsStore> store);

}  // namespace engine
