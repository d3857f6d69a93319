// Any bytes as a recording. Whatever they hold, reading them ends in a recording or in one
// line naming the faulty line; what is read writes back to a text that reads the same, and
// plays for a bounded number of passes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/Recording.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const desktop::RecordingParse parsed = desktop::parseRecording(text);
    if (!parsed.recording) {
        require(parsed.error.starts_with("line ") || parsed.error.starts_with("the recording"));
        return 0;
    }
    require(parsed.error.empty());
    const std::string again = desktop::formatRecording(*parsed.recording);
    const desktop::RecordingParse reread = desktop::parseRecording(again);
    require(reread.recording.has_value());
    require(desktop::formatRecording(*reread.recording) == again);
    // However it was cut, a replay of it ends within a day of passes and a second.
    const desktop::RecordingScript script(*reread.recording);
    require(script.passes() >= 0 && script.passes() <= 24L * 60 * 60 * 60 + 60);
    return 0;
}
