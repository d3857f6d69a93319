#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Finds content files by name. A relative name is looked for under each search path in
// order (each search path tried under every asset root, roots in order), then directly
// under the roots; an absolute name is taken as it is. Names with a ".." component or a
// NUL byte are refused, so content lookups cannot leave the roots.
//
// Also knows the app's writable folder, where the player's data and saved pictures go.
class FileLookup {
public:
    static constexpr std::size_t kDefaultMaxReadBytes = std::size_t{64} << 20;

    // Folders the search paths are relative to; with none, the working folder.
    void setAssetRoots(std::vector<std::string> roots);
    const std::vector<std::string>& assetRoots() const { return roots_; }

    // Replaces the whole list. An absolute entry is used as it is; an entry with a ".."
    // component is dropped with a log line.
    void setSearchPaths(std::vector<std::string> paths);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    // The first existing file for name, or "" with one log line.
    std::string fullPath(const std::string& name) const;
    // Whether fullPath would find name; quiet, for files that may be absent.
    bool exists(const std::string& name) const;

    // The whole file found for name; nullopt with one log line naming it when it is
    // missing, unreadable or larger than maxBytes.
    std::optional<std::string> readText(const std::string& name,
                                        std::size_t maxBytes = kDefaultMaxReadBytes) const;
    std::optional<std::vector<unsigned char>> readBytes(
        const std::string& name, std::size_t maxBytes = kDefaultMaxReadBytes) const;

    // Names the app's folder inside the user's data folder. A name that is not a single
    // plain folder name is refused with a log line.
    void setApplicationName(std::string name);
    const std::string& applicationName() const { return applicationName_; }
    // An explicit writable folder (the shell's data-folder option); "" goes back to the
    // default, $XDG_DATA_HOME/<app> or ~/.local/share/<app>.
    void setWritableFolder(std::string folder);
    // The writable folder, ending in "/", created if it does not exist yet.
    std::string writableFolder() const;
    // The same folder without creating it, and without the final "/".
    std::string writableFolderPath() const;

private:
    std::string find(const std::string& name) const;
    bool readWhole(const std::string& name, std::size_t maxBytes, std::string& out) const;

    std::vector<std::string> roots_;
    std::vector<std::string> searchPaths_;
    std::string applicationName_;
    std::string writableFolder_;
    mutable bool emptyListLogged_ = false;
    mutable bool unnamedLogged_ = false;
    mutable bool homelessLogged_ = false;
    mutable std::string creationFailureLogged_;
};

// The process-wide lookup.
FileLookup& files();

}  // namespace engine
