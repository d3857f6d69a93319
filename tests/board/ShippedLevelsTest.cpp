/*
 * Runs the validator over the real data folder and turns each failure line into a test failure, or
 * skips the test when the folder holds no catalogue.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/LevelValidator.h"

namespace {

TEST(ShippedLevelsTest, EveryShippedLevelFilePassesTheValidator) {
    const std::filesystem::path folder = std::filesystem::path(ORCHARD_ASSET_DIR) / "data";
    bool hasCatalogue = false;
    std::error_code error;
    // With an error code given, a missing folder yields an empty range instead of an exception, so
    // the test is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        hasCatalogue = hasCatalogue || (name.starts_with("llk_mode") && name.ends_with(".txt"));
    }
    if (!hasCatalogue) {
        GTEST_SKIP() << "no level catalogue shipped in " << folder << " yet";
    }
    const levelcheck::FolderReport report = levelcheck::validateFolder(folder);
    EXPECT_GT(report.layouts, 0);
    for (const std::string& failure : report.failures) {
        ADD_FAILURE() << failure;
    }
}

}  // namespace
