/*
 * Claims a data folder by holding flock on a file inside it, for as long as the descriptor in fd_
 * stays open. acquire locks the existing file or puts a new, already locked one in place, while
 * takeAbandoned only takes over a file that is already there. Both try without waiting, so a lock
 * held elsewhere is reported at once.
 */
#include "desktop/session/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace desktop {
namespace {

// O_CLOEXEC keeps a program started by the game from inheriting the descriptor and so prolonging
// the lock; O_NOFOLLOW makes the open fail if the lock file's name is a symbolic link.
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;

// Returns 0 or the errno value; a signal's interruption is retried, not reported.
int lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

// Closing the descriptor gives up the lock; the file itself stays in the folder.
DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Takes over fd: it ends up in fd_ or is closed here.
DataFolderLock::Result DataFolderLock::lockOpened(int fd, const std::string& folder,
                                                  std::string& error) {
    const std::string path = folder + "/" + kFileName;
    if (fd < 0) {
        error = "cannot open " + path + " (" + std::strerror(errno) + ")";
        return Result::Failed;
    }
    const int lockError = lockNow(fd);
    if (lockError == 0) {
        fd_ = fd;
        return Result::Held;
    }
    ::close(fd);
    if (lockError == EWOULDBLOCK) {
        error = "the game is already running with the data folder " + folder;
        return Result::HeldElsewhere;
    }
    error = "cannot lock " + path + " (" + std::strerror(lockError) + ")";
    return Result::Failed;
}

DataFolderLock::Result DataFolderLock::acquire(const std::string& folder, std::string& error) {
    const std::string path = folder + "/" + kFileName;
    constexpr int kAttempts = 8;
    // Another round is needed only when the file was missing at the open but present at the link.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), kOpenFlags);
        if (fd >= 0 || errno != ENOENT) {
            return lockOpened(fd, folder, error);
        }
        // Made under another name, locked, and only then given its own: whoever opens the
        // lock file finds it locked for as long as this process lives.
        const std::string fresh = path + "." + std::to_string(::getpid());
        const int freshFd = ::open(fresh.c_str(), kOpenFlags | O_CREAT | O_TRUNC, 0600);
        if (freshFd < 0) {
            error = "cannot create " + fresh + " (" + std::strerror(errno) + ")";
            return Result::Failed;
        }
        // link fails with EEXIST when the name is taken, where a rename would replace the other
        // copy's locked file.
        if (lockNow(freshFd) == 0 && ::link(fresh.c_str(), path.c_str()) == 0) {
            ::unlink(fresh.c_str());
            fd_ = freshFd;
            return Result::Held;
        }
        // Saved first, since unlink and close may overwrite errno.
        const int linkError = errno;
        ::unlink(fresh.c_str());
        ::close(freshFd);
        if (linkError != EEXIST) {
            // A file system without hard links: the lock file is made in place.
            return lockOpened(::open(path.c_str(), kOpenFlags | O_CREAT, 0600), folder, error);
        }
        // Another copy named its own first: that one is tried.
    }
    error = "cannot lock " + path + ": it keeps being replaced";
    return Result::Failed;
}

bool DataFolderLock::takeAbandoned(const std::string& folder) {
    const std::string path = folder + "/" + kFileName;
    // Without O_CREAT, a folder with no lock file gives false and does not count as abandoned.
    const int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) {
        return false;
    }
    if (lockNow(fd) != 0) {
        ::close(fd);
        return false;
    }
    // An earlier lock is let go only once the new one is held, so a failed try leaves it as it
    // was.
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    return true;
}

}  // namespace desktop
