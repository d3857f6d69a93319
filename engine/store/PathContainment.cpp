#include "engine/store/PathContainment.h"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>

namespace engine {
namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before giving up (ELOOP).
constexpr int kMostLinks = 40;

// The path as opening it for writing would reach it: a link at its end is followed even
// when its target does not exist yet (the write would create the target).
fs::path reached(const fs::path& given) {
    std::error_code error;
    fs::path path = fs::absolute(given, error);
    if (error) {
        path = given;
    }
    for (int hop = 0; hop < kMostLinks; ++hop) {
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            break;
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path real = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : real;
}

bool isUnder(const fs::path& path, const fs::path& folder) {
    auto inside = path.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++inside) {
        if (part->empty() && std::next(part) == folder.end()) {
            return true;  // the folder's trailing "/"
        }
        if (inside == path.end() || *inside != *part) {
            return false;
        }
    }
    return true;
}

// Whether the existing file at path is one of the folder's own files by another name.
bool sameFileAsOneIn(const fs::path& path, const fs::path& folder) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_nlink < 2) {
        return false;
    }
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        struct stat own {};
        if (::lstat(entry.path().c_str(), &own) == 0 && own.st_dev == target.st_dev &&
            own.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool landsInFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) {
        return false;
    }
    const fs::path realFolder = reached(folder);
    const fs::path realPath = reached(path);
    return isUnder(realPath, realFolder) || sameFileAsOneIn(realPath, realFolder);
}

}  // namespace engine
