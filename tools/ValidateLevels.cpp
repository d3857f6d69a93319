// validate-levels DATA_FOLDER: checks the level catalogues and board layouts of a folder
// with the game's own loaders. Prints one line per failure; exits 1 when any is found.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/LevelValidator.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: validate-levels DATA_FOLDER\n"
                     "Checks llk_mode*.txt and *.json in DATA_FOLDER (e.g. assets/data).\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "validate-levels: %s is not a folder\n", folder.string().c_str());
        return 2;
    }
    const levelcheck::FolderReport report = levelcheck::validateFolder(folder);
    for (const std::string& failure : report.failures) {
        std::printf("%s\n", failure.c_str());
    }
    std::printf("%d catalogue(s), %d layout(s): %s\n", report.catalogues, report.layouts,
                report.failures.empty()
                    ? "all good"
                    : (std::to_string(report.failures.size()) + " failure(s)").c_str());
    return report.failures.empty() ? 0 : 1;
}
