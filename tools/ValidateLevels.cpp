// validate-levels DATA_FOLDER: checks the level catalogues and board layouts of a folder
// with the game's own loaders, and deals every stage the catalogues play to see how often it
// would start with no pair. Prints one line per failure; exits 1 when any is found.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/LevelValidator.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: validate-levels DATA_FOLDER\n"
                     "Checks llk_mode*.txt and *.json in DATA_FOLDER (e.g. assets/data), and\n"
                     "how often each stage of the catalogues would start with no pair.\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    std::string fault;
    if (status.type() == std::filesystem::file_type::not_found) {
        fault = "does not exist";
    } else if (error) {
        fault = "cannot be read (" + error.message() + ")";
    } else if (status.type() != std::filesystem::file_type::directory) {
        fault = "is not a folder";
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "validate-levels: %s %s\n", folder.string().c_str(), fault.c_str());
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
