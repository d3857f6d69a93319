// Any text as names for the file lookup: the first line is the name looked for, the next
// ones the search paths, the last one an application name. A relative name must never be
// found outside the asset root (unless a search path is absolute), a refused name is
// never found, and what is read stays within the size asked for. Absolute names and
// search paths are moved under the scratch folder, so the lookup never opens the
// machine's own files (a device or a kernel log could block a read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/FileLookup.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

namespace {

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool hasDotDot(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The folder tree, made once: a root holding files at two depths, and a file beside it
// that a lookup through the root must never reach.
struct Tree {
    fuzzsupport::ScratchFolder folder{"lookup-fuzz"};
    std::string root = (folder.path() / "root").string();
    Tree() {
        fuzzsupport::writeFile(folder.path() / "root" / "a.txt", "alpha");
        fuzzsupport::writeFile(folder.path() / "root" / "sub" / "b.txt", "bravo bravo");
        fuzzsupport::writeFile(folder.path() / "root" / "sub" / "deeper" / "c.txt", "c");
        fuzzsupport::writeFile(folder.path() / "outside.txt", "secret");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    static Tree* tree = new Tree;  // kept to the end, shared by every input
    std::vector<std::string> parts =
        lines(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string scratch = tree->folder.path().string();
    bool absoluteSearchPath = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].empty() && parts[i].front() == '/') {
            parts[i] = scratch + parts[i];
            absoluteSearchPath = absoluteSearchPath || i > 0;
        }
    }
    const std::string& name = parts.front();
    std::vector<std::string> searchPaths(parts.begin() + 1, parts.end());

    engine::FileLookup lookup;
    lookup.setAssetRoots({tree->root});
    lookup.setSearchPaths(searchPaths);
    for (const std::string& kept : lookup.searchPaths()) {
        require(!hasDotDot(kept) && kept.find('\0') == std::string::npos);
    }

    const std::string found = lookup.fullPath(name);
    require(lookup.exists(name) == !found.empty());
    const bool refused = name.empty() || hasDotDot(name) || name.find('\0') != std::string::npos;
    if (refused) {
        require(found.empty());
    }
    if (!found.empty()) {
        require(found.compare(0, scratch.size() + 1, scratch + "/") == 0);
        if (name.front() != '/' && !absoluteSearchPath) {
            require(found.compare(0, tree->root.size() + 1, tree->root + "/") == 0);
            require(!hasDotDot(found));
        }
    }
    for (std::size_t limit : {std::size_t{0}, std::size_t{4}, std::size_t{64}}) {
        const auto text = lookup.readText(name, limit);
        require(!text || (text->size() <= limit && !found.empty()));
        const auto bytes = lookup.readBytes(name, limit);
        require(bytes.has_value() == text.has_value());
    }

    const std::string& appName = parts.back();
    lookup.setApplicationName(appName);
    const bool plain = !appName.empty() && appName != "." && appName != ".." &&
                       appName.find('/') == std::string::npos &&
                       appName.find('\0') == std::string::npos;
    require(lookup.applicationName() == (plain ? appName : std::string()));
    return 0;
}
