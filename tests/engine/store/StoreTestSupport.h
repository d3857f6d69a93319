/*
 * Gives the store tests a scratch folder on disk, whole-file byte reads and writes, and a
 * recording of the engine log. The folder and the recording are each tied to the lifetime of an
 * object: construction sets them up, destruction undoes them, and neither object can be copied, so
 * the undoing happens once.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace store_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string. path_ is set only on success and stays empty otherwise.
        std::string pattern = (std::filesystem::temp_directory_path() / "engine-store-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        // The overload taking an error code reports failure without throwing, which matters in a
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, std::string_view bytes) {
    // Creates missing parent folders first, since an ofstream creates the file but no folder. The
    // path therefore needs a parent part.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct LogLine {
    engine::LogLevel level;
    std::string tag;
    std::string message;
};

// Records the engine log for the lifetime of the object.
class LogCapture {
public:
    LogCapture() {
        engine::setLogSink(
            [this](engine::LogLevel level, std::string_view tag, std::string_view message) {
                // The views are copied into strings so that a recorded line doesn't depend on the
                // caller's buffers.
                lines_.push_back({level, std::string(tag), std::string(message)});
            });
    }
    // Installs an empty sink, not the previous one, so captures don't nest.
    ~LogCapture() { engine::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    bool anyMentions(std::string_view text) const {
        for (const LogLine& line : lines_) {
            if (line.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<LogLine> lines_;
};

}  // namespace store_test
