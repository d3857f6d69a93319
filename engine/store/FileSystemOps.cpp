/*
 * Forwards each file operation straight to the system call or library function of the same name,
 * adding only a check for whether a path is occupied and one shared instance for general use.
 */
#include "engine/store/FileSystemOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace engine {

int FileSystemOps::open(const std::string& path, int flags, mode_t mode) {
    return ::open(path.c_str(), flags, mode);
}

ssize_t FileSystemOps::read(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t FileSystemOps::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int FileSystemOps::fsync(int fd) {
    return ::fsync(fd);
}

int FileSystemOps::close(int fd) {
    return ::close(fd);
}

int FileSystemOps::rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
}

int FileSystemOps::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int FileSystemOps::rmdir(const std::string& path) {
    return ::rmdir(path.c_str());
}

int FileSystemOps::fstat(int fd, struct stat& info) {
    return ::fstat(fd, &info);
}

int FileSystemOps::lstat(const std::string& path, struct stat& info) {
    return ::lstat(path.c_str(), &info);
}

bool FileSystemOps::exists(const std::string& path) {
    // Anything but a clear "no such file" counts as occupied, so nothing is renamed over it.
    struct stat info {};
    // errno is read only after lstat has failed, so a stale value cannot matter. The call is
    // virtual, so a subclass that overrides lstat alone changes this answer too.
    return lstat(path, info) == 0 || errno != ENOENT;
}

// Built on the first call; later calls hand out the same object.
std::shared_ptr<FileSystemOps> systemFileSystemOps() {
    static const std::shared_ptr<FileSystemOps> ops = std::make_shared<FileSystemOps>();
    return ops;
}

}  // namespace engine
