#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/LevelFiles.h"

// Checks the shipped level files with the game's own loaders and board model. Each failure
// is one line naming the file, the place (cell or catalogue entry) and the rule broken.
namespace levelcheck {

// A visible scene size the board must fit.
struct Screen {
    const char* name;
    float width;
    float height;
    bool tall;
};

// The design size with fixed height, and a 1080 × 2340 phone at fixed width.
inline constexpr Screen kScreens[] = {{"720x1280", 720, 1280, false},
                                      {"720x1560 tall", 720, 1560, true}};

// The rules a shipped layout keeps beyond loading: an even tile count, codes 0..5 only,
// footprints on the grid, no overlap within a layer, nothing resting on an open quarter
// cell of the layer below, and every tile inside the board area of each screen.
std::vector<std::string> validateLayout(const std::string& layoutName, const MapLayout& layout);

struct FolderReport {
    int catalogues = 0;
    int layouts = 0;
    std::vector<std::string> failures;
};

// Every "llk_mode*.txt" catalogue and every "*.json" layout of a folder; the catalogues may
// name only layouts that exist there and load.
FolderReport validateFolder(const std::filesystem::path& folder);

}  // namespace levelcheck
