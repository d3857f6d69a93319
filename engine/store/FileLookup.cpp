/*
 * Turns content names into paths by trying candidate locations until one is a regular file, reads
 * such files up to a size limit, and works out where the app may write. Lookups go through
 * refusal, which vets the name, and then find, which walks search paths and roots; fullPath adds
 * the logging, exists stays quiet, and both readers reach the disk through readWhole, which starts
 * from fullPath. Roots, search paths and folder names are plain state read at call time, so
 * setters affect only later calls. Mutable flags let const methods limit repeated warnings.
 */
#include "engine/store/FileLookup.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "files";
constexpr const char* kUnnamedApplication = "unnamed-app";

// Names in log lines may hold anything; the log gets a printable copy.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 200)) {
        out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return out;
}

// Why name cannot be looked up, or "" when it can.
std::string refusal(std::string_view name) {
    if (name.empty()) {
        return "the name is empty";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "the name holds a NUL byte";
    }
    // Walks the components between slashes and compares each one whole, so "a/../b" is refused
    // while "a..b" passes. The min turns a failed find into the end of the name, which makes the
    // last component get checked too; start then becomes size + 1 and ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") {
            return "the name has a \"..\" component";
        }
        start = end + 1;
    }
    return "";
}

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// An empty folder adds no slash, so the name stays relative to the working folder instead of
// turning into an absolute path.
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// stat follows links, so a link to a regular file counts. Folders, devices and paths that cannot
// be examined all give false.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// HOME wins when it is absolute; otherwise the password entry of the real user id is asked. That
// call can return 0 with found still null, meaning no such entry, hence both tests. pw_dir points
// into the local buffer, so it has to be copied into the returned string.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && isAbsolute(home)) {
        return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && isAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return "";
}

}  // namespace

void FileLookup::setAssetRoots(std::vector<std::string> roots) {
    roots_ = std::move(roots);
}

void FileLookup::setSearchPaths(std::vector<std::string> paths) {
    searchPaths_.clear();
    for (std::string& path : paths) {
        // An empty entry would mean the roots themselves, which are searched anyway.
        const std::string why = path.empty() ? "" : refusal(path);
        if (!why.empty()) {
            log(LogLevel::Error, kTag, "search path \"" + printable(path) + "\" dropped: " + why);
            continue;
        }
        searchPaths_.push_back(std::move(path));
    }
    // A new list earns a new warning if it is empty too.
    emptyListLogged_ = false;
}

// Expects a name that refusal has already accepted; both callers check first. With roots R1, R2
// and search paths "hd", "sd", the order for "x" is R1/hd/x, R2/hd/x, R1/sd/x, R2/sd/x, R1/x,
// R2/x.
std::string FileLookup::find(const std::string& name) const {
    if (isAbsolute(name)) {
        return isRegularFile(name) ? name : "";
    }
    // With no roots set, a single empty root makes join return the names unchanged, so the same
    // loops search the working folder.
    static const std::vector<std::string> workingFolder{""};
    const std::vector<std::string>& roots = roots_.empty() ? workingFolder : roots_;
    for (const std::string& searchPath : searchPaths_) {
        // An absolute search path does not depend on the roots, so it is tried once rather than
        // once per root.
        if (isAbsolute(searchPath)) {
            const std::string candidate = join(searchPath, name);
            if (isRegularFile(candidate)) {
                return candidate;
            }
            continue;
        }
        for (const std::string& root : roots) {
            const std::string candidate = join(join(root, searchPath), name);
            if (isRegularFile(candidate)) {
                return candidate;
            }
        }
    }
    for (const std::string& root : roots) {
        const std::string candidate = join(root, name);
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

bool FileLookup::exists(const std::string& name) const {
    return refusal(name).empty() && !find(name).empty();
}

std::string FileLookup::fullPath(const std::string& name) const {
    const std::string why = refusal(name);
    if (!why.empty()) {
        log(LogLevel::Error, kTag, "refusing to look up \"" + printable(name) + "\": " + why);
        return "";
    }
    // Absolute names never use the list, so they neither trigger the warning nor use up its single
    // appearance.
    if (searchPaths_.empty() && !isAbsolute(name) && !emptyListLogged_) {
        emptyListLogged_ = true;
        log(LogLevel::Warning, kTag,
            "the search-path list is empty; names are looked up directly under the asset roots");
    }
    std::string found = find(name);
    if (found.empty()) {
        log(LogLevel::Error, kTag, "file not found: " + printable(name));
    }
    return found;
}

// Gives false after exactly one log line, from fullPath or from failed. On a late failure out may
// hold part of the file, so callers must drop it.
bool FileLookup::readWhole(const std::string& name, std::size_t maxBytes, std::string& out) const {
    const std::string path = fullPath(name);
    if (path.empty()) {
        return false;
    }
    const auto failed = [&](const std::string& what) {
        log(LogLevel::Error, kTag, "cannot read " + printable(path) + ": " + what);
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failed(std::strerror(errno));
    }
    // Examines the opened descriptor, since the path may have come to name something else after
    // find looked at it.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed("not a regular file");
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return failed("larger than " + std::to_string(maxBytes) + " bytes");
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    // Reads one byte past the limit to notice a file that grew since fstat.
    while (out.size() <= maxBytes) {
        // With maxBytes 10 the first read asks for 11 bytes. A 10-byte file leaves room for one
        // more, and the next read returns 0 and ends the loop; an 11th byte ends it with the size
        // over the limit.
        const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - out.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return failed(std::strerror(error));
        }
        if (got == 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (out.size() > maxBytes) {
        return failed("larger than " + std::to_string(maxBytes) + " bytes");
    }
    return true;
}

std::optional<std::string> FileLookup::readText(const std::string& name,
                                                std::size_t maxBytes) const {
    std::string text;
    if (!readWhole(name, maxBytes, text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::vector<unsigned char>> FileLookup::readBytes(const std::string& name,
                                                                std::size_t maxBytes) const {
    std::string text;
    if (!readWhole(name, maxBytes, text)) {
        return std::nullopt;
    }
    return std::vector<unsigned char>(text.begin(), text.end());
}

void FileLookup::setApplicationName(std::string name) {
    // The name becomes one component under the data folder, so ".", ".." or a slash would move the
    // writable folder elsewhere. A refused name leaves the earlier one in force.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        log(LogLevel::Error, kTag,
            "application name \"" + printable(name) + "\" is not a plain folder name; ignored");
        return;
    }
    applicationName_ = std::move(name);
}

void FileLookup::setWritableFolder(std::string folder) {
    if (folder.find('\0') != std::string::npos) {
        log(LogLevel::Error, kTag, "writable folder name holds a NUL byte; ignored");
        return;
    }
    writableFolder_ = std::move(folder);
}

// An explicit folder is used as given, without the application name; otherwise the base is chosen
// afresh on each call, so environment changes take effect.
std::string FileLookup::writableFolderPath() const {
    std::string folder = writableFolder_;
    if (folder.empty()) {
        // Relative values are not meant to be honoured.
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        std::string base;
        if (dataHome != nullptr && isAbsolute(dataHome)) {
            base = dataHome;
        } else if (const std::string home = homeFolder(); !home.empty()) {
            base = join(home, ".local/share");
        } else {
            // No home at all (a bare service account): the system's temporary folder, or
            // failing that the working folder, rather than nothing.
            std::error_code error;
            // Chosen in one assignment: GCC 12 at -O3 reads a literal assigned over the
            // moved-in string as an overlapping copy.
            const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
            // On failure temp_directory_path gives an empty path here, and the base becomes ".".
            base = temporary.empty() ? std::string(".") : temporary.string();
            if (!homelessLogged_) {
                homelessLogged_ = true;
                log(LogLevel::Warning, kTag,
                    "neither XDG_DATA_HOME nor a home folder is known; the writable folder is "
                    "under " +
                        printable(base));
            }
        }
        if (applicationName_.empty() && !unnamedLogged_) {
            unnamedLogged_ = true;
            log(LogLevel::Warning, kTag,
                std::string("no application name set; the writable folder is named ") +
                    kUnnamedApplication);
        }
        folder = join(base, applicationName_.empty() ? kUnnamedApplication : applicationName_);
    }
    // "/data//" becomes "/data", while "/" alone is kept so the result is never empty.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string FileLookup::writableFolder() const {
    std::string folder = writableFolderPath();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Remembers the last folder that failed, so repeated calls log once but a different folder is
    // reported again. The path is returned even when creation failed.
    if (error && creationFailureLogged_ != folder) {
        creationFailureLogged_ = folder;
        log(LogLevel::Error, kTag,
            "cannot create the writable folder " + printable(folder) + ": " + error.message());
    }
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

// Built on the first call, so it is usable from other static initialisers whatever their order.
FileLookup& files() {
    static FileLookup lookup;
    return lookup;
}

}  // namespace engine
