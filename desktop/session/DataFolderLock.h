#pragma once

#include <string>

namespace desktop {

// One running copy of the game per data folder: an advisory lock on a file in the folder,
// held for the whole run and dropped by the kernel when the process ends, however it ends,
// so a crash never leaves a stale lock behind.
class DataFolderLock {
public:
    // The lock file's name in the folder.
    static constexpr const char* kFileName = "orchard-tiles.lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    enum class Result { Held, HeldElsewhere, Failed };
    // Takes the lock of the folder; the lock file is made locked, so that nobody can ever
    // take a fresh one for free (see isAbandoned). `error` says why on anything but Held.
    Result acquire(const std::string& folder, std::string& error);
    bool held() const { return fd_ >= 0; }

    // Whether the folder has a lock file that no process holds: whoever made it has ended.
    // The lock is then held until this object goes, so that the folder can be removed.
    bool takeAbandoned(const std::string& folder);

private:
    Result lockOpened(int fd, const std::string& folder, std::string& error);

    int fd_ = -1;
};

}  // namespace desktop
