#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/InputEvent.h"

namespace desktop {

// A run of the game as a text file: what it started from (screen, language, deal seed,
// date, the player's data) and everything the player did, pass by pass, so that playing it
// back ends in the same state and the same pixels. docs/formats.md describes the format.
inline constexpr int kRecordingVersion = 1;
// No recording is read beyond this; the player's data it carries is far smaller.
inline constexpr std::size_t kMaxRecordingBytes = 64u << 20;

// A file of the player's data folder as the run found it.
struct RecordedFile {
    std::string name;  // a plain file name, never a path
    std::string bytes;
};

struct RecordingStart {
    int frameWidth = 720;
    int frameHeight = 1280;
    std::string language = "en";
    unsigned seed = 0;
    std::optional<int> level;
    std::optional<int> stage;  // of the level, from 1
    // The calendar's moment at the first frame, and the local time's offset from UTC.
    long long calendarSeconds = 0;
    int utcOffsetSeconds = 0;
    std::string purchaseSession;  // the purchase stand-in's token, part of every order id
    int drawEvery = 1;            // passes drawn: one in this many
    bool adverts = false;         // the host showed full-screen adverts (--adverts)
    std::vector<RecordedFile> files;
};

struct RecordedEvent {
    long pass = 0;
    InputEvent event;
};

// A pass at which the clock did not move by one frame interval.
struct RecordedClockStep {
    long pass = 0;
    int steps = 1;
};

// How the run ended: passes run, and fingerprints of the stored settings and the last
// frame's pixels, which a replay compares with its own.
struct RecordingEnd {
    long passes = 0;
    std::uint64_t settingsHash = 0;
    std::uint64_t pixelsHash = 0;
    int pixelsWidth = 0;
    int pixelsHeight = 0;
    std::string renderer;  // who drew the pixels: "offscreen", "software", ...
};

struct Recording {
    RecordingStart start;
    std::vector<RecordedEvent> events;  // in pass order
    std::vector<RecordedClockStep> clockSteps;
    std::optional<RecordingEnd> end;  // none when the recorded run never finished (a crash)
};

struct RecordingParse {
    std::optional<Recording> recording;
    std::string error;  // "line N: what is wrong", when recording is empty
};

RecordingParse parseRecording(std::string_view text);
// Reads the file whole and parses it; the error names the file.
RecordingParse readRecording(const std::string& path);

// The names of keys and moments in the file.
std::string_view nameOfKey(engine::KeyCode key);
std::optional<engine::KeyCode> keyNamed(std::string_view name);

std::string formatStart(const RecordingStart& start);
std::string formatEvent(long pass, const InputEvent& event);
std::string formatClockStep(const RecordedClockStep& step);
std::string formatEnd(const RecordingEnd& end);
// A whole recording as the writer would have written it: clock steps and events in pass
// order, and the end when it has one.
std::string formatRecording(const Recording& recording);

std::uint64_t fingerprint(std::string_view bytes);
// The whole of a small file; nothing when it is missing, unreadable or over maxBytes.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes);
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// Writes a recording as the run goes: each pass's lines reach the file at the end of the
// pass, so a run that crashes still leaves everything up to its last frame.
class RecordingWriter {
public:
    RecordingWriter() = default;
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Creates (or replaces) the file; false with the reason in `error`.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    void writeStart(const RecordingStart& start);
    void writeEvent(long pass, const InputEvent& event);
    void writeClockStep(const RecordedClockStep& step);
    // Flushes what the pass wrote.
    void endPass();
    // Writes the end and closes the file; false when anything could not be written.
    bool finish(const RecordingEnd& end);

private:
    void write(const std::string& text);

    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
    bool dirty_ = false;
};

// Plays a recording's events and clock steps back at the passes they were recorded at.
class RecordingScript final : public InputScript {
public:
    explicit RecordingScript(const Recording& recording);
    void eventsAt(long pass, std::vector<InputEvent>& out) override;
    int clockStepsAt(long pass) override;
    bool endsAfter(long pass) const override;
    // Passes the replay runs: the recorded count, or (for a run that never finished) one
    // second past its last event.
    long passes() const { return passes_; }

private:
    const Recording& recording_;
    std::size_t nextEvent_ = 0;
    std::size_t nextStep_ = 0;
    long passes_ = 0;
};

}  // namespace desktop
