/*
 * Turns the folder asked for, or the engine's own when none is given, into an absolute path the
 * game can write in. The folder is made first, then checked for being a folder, then for access,
 * and the first check that fails words the one line printed on standard error.
 */
#include "desktop/DataFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/store/FileLookup.h"

namespace desktop {

namespace {

std::optional<std::string> usableFolder(const std::string& given, std::string& fault) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder =
        given.empty() ? fs::path(engine::files().writableFolderPath()) : fs::absolute(given, error);
    if (!error) {
        folder = folder.lexically_normal();
        fs::create_directories(folder, error);
    }
    std::error_code statusError;
    // What stands on the disk decides, not what create_directories reported: its error only helps
    // to word the fault.
    if (!fs::is_directory(folder, statusError)) {
        fault = fs::exists(folder, statusError)
                    ? "it is not a folder"
                    : "it cannot be created (" + (error ? error : statusError).message() + ")";
        return std::nullopt;
    }
    // Making a file in a folder takes search permission as well as write.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        fault = std::string("it cannot be written (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::string path = folder.string();
    // lexically_normal keeps a trailing slash; the size test leaves the root "/" whole.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::optional<std::string> prepareDataFolder(const std::string& given) {
    std::string fault;
    std::optional<std::string> folder = usableFolder(given, fault);
    if (!folder) {
        std::fprintf(stderr, "Cannot use the data folder %s: %s\n",
                     given.empty() ? engine::files().writableFolderPath().c_str() : given.c_str(),
                     fault.c_str());
    }
    return folder;
}

}  // namespace desktop
