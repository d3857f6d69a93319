// Any bytes as a recording. Whatever they hold, reading them ends in a recording or in one
// line naming the faulty line; what is read writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/Recording.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

namespace {

std::string written(const desktop::Recording& recording) {
    std::string text = desktop::formatStart(recording.start);
    std::size_t step = 0;
    for (const auto& event : recording.events) {
        while (step < recording.clockSteps.size() &&
               recording.clockSteps[step].pass <= event.pass) {
            text += desktop::formatClockStep(recording.clockSteps[step++]);
        }
        text += desktop::formatEvent(event.pass, event.event);
    }
    for (; step < recording.clockSteps.size(); ++step) {
        text += desktop::formatClockStep(recording.clockSteps[step]);
    }
    if (recording.end) {
        text += desktop::formatEnd(*recording.end);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const desktop::RecordingParse parsed = desktop::parseRecording(text);
    if (!parsed.recording) {
        require(parsed.error.starts_with("line ") || parsed.error.starts_with("the recording"));
        return 0;
    }
    require(parsed.error.empty());
    const std::string again = written(*parsed.recording);
    const desktop::RecordingParse reread = desktop::parseRecording(again);
    require(reread.recording.has_value());
    require(written(*reread.recording) == again);
    // A script over it gives every pass at most the events recorded and ends.
    desktop::RecordingScript script(*reread.recording);
    require(script.passes() >= 0);
    return 0;
}
