// Any bytes as a settings file: opening, reading, writing and flushing must never crash,
// and whatever is flushed must read back.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

namespace {

// A folder of its own for each input, gone when the input is done: libFuzzer may leave
// the process without running exit handlers.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;

    const ScratchFolder folder;
    const std::string file = folder.path() / "settings.json";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Keys and values taken from the input, so that odd bytes reach the writer too.
    const std::string key(bytes.substr(0, 12));
    const std::string text(bytes.substr(bytes.size() / 2));
    const int number = static_cast<int>(size * 2654435761u);

    engine::SettingsStore store(file);
    const bool wasValid = store.setAsidePath().empty();
    if (!wasValid) {
        require(std::filesystem::exists(store.setAsidePath()));
        require(!std::filesystem::exists(file));
    }
    store.getInteger(key, 0);
    store.getString(key, "");
    store.getInteger("version", 0);
    store.getString("values", "");

    store.setInteger(key, number);
    store.setString(key + "/text", text);
    require(store.flush());

    engine::SettingsStore reopened(file);
    require(reopened.setAsidePath().empty());
    require(reopened.getInteger(key, number ^ 1) == number);
    require(reopened.getString(key + "/text", text + "x") == text);
    require(!std::filesystem::exists(file + ".tmp"));
    return 0;
}
