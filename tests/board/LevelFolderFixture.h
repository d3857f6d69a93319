/*
 * Builds a throwaway content folder on disk for each test and points the shared file lookup at it.
 * Setup writes the files first, then saves the lookup's roots and paths and replaces them;
 * teardown puts them back before it deletes the folder. The process id in the folder name keeps
 * test programs that run side by side apart.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/FileLookup.h"

// A small content folder of level files, searched in place of the shipped one.
namespace boardtest {

// Two layers of two rows make y × z = 4 rows of three cells: rows 0 and 1 are layer 0, rows 2 and
// 3 layer 1.
inline constexpr const char* kGoodLayout = R"({
  "mapSize": {"x": 3, "y": 2, "z": 2},
  "xGravityLine": 4, "yGravityLine": -2,
  "mapdata": [[1, 0, 2], [0, 3, 0], [0, 4, 0], [5, 0, 0]],
  "comment": "unknown keys are ignored"
})";

class LevelFileLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("orchard-levels-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "data");
        write("llk_mode1.txt", R"({"leveldata":[["7x6_0_1"]]})");
        write("llk_mode3.txt", R"({"leveldata":[]})");
        write("7x6_0_1.json", kGoodLayout);
        write("broken.json", "{");
        // Saved before the two calls below overwrite them, since teardown has no other source for
        // the old values.
        savedRoots_ = engine::files().assetRoots();
        savedPaths_ = engine::files().searchPaths();
        engine::files().setAssetRoots({folder_.string()});
        engine::files().setSearchPaths({"data"});
    }
    void TearDown() override {
        engine::files().setAssetRoots(savedRoots_);
        engine::files().setSearchPaths(savedPaths_);
        std::filesystem::remove_all(folder_);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / "data" / name) << text;
    }

    std::filesystem::path folder_;
    std::vector<std::string> savedRoots_;
    std::vector<std::string> savedPaths_;
};

}  // namespace boardtest
