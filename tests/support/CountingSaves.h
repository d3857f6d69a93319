#pragma once

#include <string>

#include "engine/store/FileSystemOps.h"

namespace testsupport {

// Counts the saves of a settings store that reach the disk: each publishes its file with
// one rename.
class CountingSaves final : public engine::FileSystemOps {
public:
    int rename(const std::string& from, const std::string& to) override {
        ++saves;
        return engine::FileSystemOps::rename(from, to);
    }
    int saves = 0;
};

}  // namespace testsupport
