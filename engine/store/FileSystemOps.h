#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

// The file-system calls the settings store makes, one virtual per step, so a test can
// fail any single step of a save (or pretend the machine stopped there) and check what
// is left on disk. Each member behaves like its POSIX namesake: -1 and errno on failure.
class FileSystemOps {
public:
    virtual ~FileSystemOps() = default;

    virtual int open(const std::string& path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);
    virtual int unlink(const std::string& path);
    // Removes a folder only when it is empty, like its namesake.
    virtual int rmdir(const std::string& path);
    virtual int fstat(int fd, struct stat& info);
    // Describes the path itself, not what a link there points to.
    virtual int lstat(const std::string& path, struct stat& info);
    // True when anything (even a dangling link) occupies the path, or when that cannot be told.
    virtual bool exists(const std::string& path);
};

// The real file system, shared by every store that is not given its own.
std::shared_ptr<FileSystemOps> systemFileSystemOps();

}  // namespace engine
