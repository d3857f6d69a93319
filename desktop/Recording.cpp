/*
 * Writes a session of the game as lines of text, reads such text back with every line checked, and
 * feeds the result to the shell again. RecordingWriter takes the start, then the events and clock
 * steps pass by pass, then the end, and gets its text from the format functions. parseRecording
 * goes the other way, into a Recording that RecordingScript plays. Writer and reader share one
 * grammar, so a change to a format function needs its match in RecordingParser. Events and clock
 * steps are each kept in ascending order of pass, which the playing and the formatting both rely
 * on.
 */
#include "desktop/Recording.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <set>
#include <sstream>

#include "desktop/CommandLine.h"

namespace desktop {
namespace {

// Two words, compared one by one by the parser, so the spacing between them is free there.
constexpr std::string_view kMagic = "orchard-tiles recording";
constexpr float kLargestCoordinate = 1.0e6f;
constexpr int kLargestClockSteps = 3600;  // a minute of frames at once
// A day of play at 60 passes a second: no session is longer, and a replay of it ends in
// hours, not in the weeks a pass number near the largest long would take.
constexpr long kLargestPass = 24L * 60 * 60 * 60;
// A little over 3,000 years to either side of 1970.
constexpr long long kLargestCalendarSeconds = 100'000'000'000LL;
constexpr int kLargestUtcOffset = 18 * 3600;
constexpr std::size_t kLongestFileName = 64;
// The data folder holds two files the game reads; each line becomes a file on replay.
constexpr std::size_t kMostFiles = 8;
// The most hex digits a purchase session may have.
constexpr std::size_t kLongestSession = 64;
// Bounds the stage as well as the level.
constexpr int kLargestLevel = 100'000;
constexpr int kLargestDrawEvery = 1'000'000;
// A second of passes past the last event, for a recording that never reached its end.
constexpr long kPassesAfterLastEvent = 60;

// A character's position is its value, so the same string serves both directions: 'A' is 0, 'a' is
// 26, '0' is 52 and '/' is 63.
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A carriage return is space too: a mail program may leave several at a line's end, and a
// word read with one would lose it when written back and read again.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words are views into the line, not copies, so they last only as long as the text behind it.
// A line of nothing but space gives an empty list.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isSpace(line[at])) {
            ++at;
        }
        const std::size_t begin = at;
        while (at < line.size() && !isSpace(line[at])) {
            ++at;
        }
        if (at > begin) {
            words.push_back(line.substr(begin, at - begin));
        }
    }
    return words;
}

// Reads a whole decimal number and nothing else. from_chars skips no space and takes no plus sign,
// and it reports a value too large for the type; comparing `stop` with the end refuses "12a". An
// unsigned type takes no minus sign either.
template <typename Number>
std::optional<Number> numberOf(std::string_view word) {
    Number value{};
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Not std::from_chars: not every standard library this builds with reads floats with it.
// The classic locale reads the "%.9g" the writer uses whatever the process's locale.
std::optional<float> floatOf(std::string_view word) {
    // Keeps out words some libraries read as numbers, such as "inf", "nan" or the hexadecimal
    // "0x10".
    if (word.empty() || word.find_first_not_of("0123456789+-.eE") != std::string_view::npos) {
        return std::nullopt;
    }
    std::istringstream in{std::string(word)};
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> value;
    // Anything left after the number makes the whole word invalid, as in numberOf.
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
        return std::nullopt;
    }
    return value;
}

// The bound holds on both sides of zero, so -1000000 is still accepted.
std::optional<float> coordinateOf(std::string_view word) {
    const auto value = floatOf(word);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > kLargestCoordinate) {
        return std::nullopt;
    }
    return value;
}

// Exactly 16 digits, as hex16 writes them. That many hex digits just fill 64 bits, so the value
// cannot overflow.
std::optional<std::uint64_t> hashOf(std::string_view word) {
    if (word.size() != 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (error != std::errc() || stop != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// Only takes the two numbers apart: zero and negative sides come through, and each caller sets its
// own range. The screen needs sides of at least 1, while the size in the end line may be 0x0.
std::optional<std::pair<int, int>> sizeOf(std::string_view word) {
    const std::size_t cross = word.find('x');
    if (cross == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = numberOf<int>(word.substr(0, cross));
    const auto height = numberOf<int>(word.substr(cross + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair{*width, *height};
}

// Only a plain name may come back out of a recording: it is written into a folder.
bool plainFileName(std::string_view name) {
    // A leading dot is refused, which rules out "." and ".." as well as hidden files; the
    // character set below has no slash, so a name cannot lead into another folder.
    if (name.empty() || name.size() > kLongestFileName || name.front() == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

bool lowerHex(std::string_view text) {
    return !text.empty() && text.size() <= kLongestSession &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The word in double quotes, built up plainly: GCC 12 at -O3 warns falsely (-Wrestrict) on
// a one-character literal added to a string.
std::string quoted(std::string_view word) {
    std::string text;
    text.reserve(word.size() + 2);
    text += '"';
    text += word;
    text += '"';
    return text;
}

// Padded with zeros because hashOf insists on 16 digits: 255 becomes "00000000000000ff". The
// buffer holds those and the terminator.
std::string hex16(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Nine significant digits are enough for any float to be read back as the same float, so 0.1f is
// written as 0.100000001. With fewer, a replayed touch could land at a slightly different point.
std::string coordinate(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Reads the lines of a recording, one at a time, and remembers where the first fault was.
class RecordingParser {
public:
    explicit RecordingParser(std::string_view text) : text_(text) {}

    // Goes through the text once: the first line, the block up to "start", then the passes. The
    // first fault ends it, and the caller gets that message and no recording.
    RecordingParse parse() {
        Recording recording;
        std::string_view line;
        const std::string expected = std::string(kMagic) + " " + std::to_string(kRecordingVersion);
        if (!nextLine(line)) {
            return fail(notARecording(expected));
        }
        // Taken apart by words, so that a first line cut short anywhere reads as what it is.
        const auto words = splitWords(line);
        // Split the same way as the line, so that the two words can be compared one to one.
        const auto magic = splitWords(kMagic);
        const bool ours = words.size() >= 2 && words[0] == magic[0] && words[1] == magic[1];
        if (!ours) {
            return fail(notARecording(expected));
        }
        if (words.size() == 2) {
            return fail("the first line names no version (it must be " +
                        quoted(std::string_view(expected)) + ")");
        }
        // The version is compared as text, so "01" is refused even where 1 would be right. The
        // message quotes the line from its third word to its end, so "2 beta" is shown in full.
        if (words.size() != 3 || words[2] != std::to_string(kRecordingVersion)) {
            return fail(
                "a recording of version " +
                std::string(line.substr(static_cast<std::size_t>(words[2].data() - line.data()))) +
                ", this game reads version " + std::to_string(kRecordingVersion));
        }
        if (!readStart(recording.start)) {
            return failure();
        }
        if (!readEvents(recording)) {
            return failure();
        }
        return {std::move(recording), {}};
    }

private:
    static std::string passTooLate(long pass) {
        return "pass " + std::to_string(pass) + " is past the longest session, " +
               std::to_string(kLargestPass) + " passes (a day at 60 a second)";
    }

    static std::string notARecording(const std::string& expected) {
        return "not an Orchard Tiles recording (the first line must be " +
               quoted(std::string_view(expected)) + ")";
    }

    // The next line that is neither blank nor a comment; false at the end of the text.
    bool nextLine(std::string_view& line) {
        // at_ moves one past the line break, and so past the end of a text whose last line has
        // none; the loop then stops.
        while (at_ < text_.size()) {
            std::size_t end = text_.find('\n', at_);
            if (end == std::string_view::npos) {
                end = text_.size();
            }
            line = text_.substr(at_, end - at_);
            at_ = end + 1;
            // Blank lines and comments count too, so that the number in a message is the one an
            // editor shows.
            ++lineNumber_;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            const auto words = splitWords(line);
            // A '#' makes a comment only where it begins the line's first word; further along it
            // is part of the line's content.
            if (!words.empty() && words.front().front() != '#') {
                return true;
            }
        }
        line = {};
        return false;
    }

    // Reads the settings up to "start". They may come in any order, and an optional one that is
    // missing leaves its field as RecordingStart set it.
    bool readStart(RecordingStart& start) {
        std::set<std::string, std::less<>> seen;
        std::string_view line;
        while (nextLine(line)) {
            const auto words = splitWords(line);
            const std::string_view key = words.front();
            if (key == "start") {
                if (words.size() != 1) {
                    return error("\"start\" stands alone on its line");
                }
                // These have no fallback: a replay must not take them from the machine it runs on.
                for (const char* required : {"screen", "language", "seed", "calendar"}) {
                    if (seen.count(required) == 0) {
                        return error(std::string("the recording names no ") + required +
                                     " before \"start\"");
                    }
                }
                return true;
            }
            // Only "file" may appear more than once; its names are checked for repeats in
            // readStartLine. An unknown key passes here the first time and is refused there.
            if (key != "file" && !seen.insert(std::string(key)).second) {
                return error(quoted(key) + " is given twice");
            }
            if (!readStartLine(start, words)) {
                return false;
            }
        }
        return error("the recording ends before \"start\"");
    }

    // Checks one setting and stores it. Each branch tests the number of words before it touches
    // words[1] or words[2], and stores only once the value has passed its checks.
    bool readStartLine(RecordingStart& start, const std::vector<std::string_view>& words) {
        const std::string_view key = words.front();
        // Returns what error returns, which is false, so a branch can leave at once with the
        // message already set.
        const auto expect = [&](std::size_t count, const char* form) {
            if (words.size() != count) {
                return error(quoted(key) + " takes the form " + quoted(form));
            }
            return true;
        };
        if (key == "screen") {
            if (!expect(2, "screen WIDTHxHEIGHT")) {
                return false;
            }
            // Both limits matter: 4096x4096 keeps to the side limit but has 16,777,216 pixels,
            // about twice the 8,294,400 allowed.
            const auto size = sizeOf(words[1]);
            if (!size || size->first < 1 || size->second < 1 || size->first > kMaxFrameSide ||
                size->second > kMaxFrameSide ||
                static_cast<long long>(size->first) * size->second > kMaxFramePixels) {
                return error("the screen " + std::string(words[1]) + " is not a usable size");
            }
            start.frameWidth = size->first;
            start.frameHeight = size->second;
        } else if (key == "language") {
            if (!expect(2, "language en|zh")) {
                return false;
            }
            if (words[1] != "en" && words[1] != "zh") {
                return error("the language must be en or zh, not " + std::string(words[1]));
            }
            start.language = std::string(words[1]);
        } else if (key == "seed") {
            if (!expect(2, "seed NUMBER")) {
                return false;
            }
            // The type does the range check: a minus sign or a value too large for unsigned fails
            // in numberOf.
            const auto seed = numberOf<unsigned>(words[1]);
            if (!seed) {
                return error("the seed must be a whole number from 0 to 4294967295");
            }
            start.seed = *seed;
        } else if (key == "level") {
            if (!expect(2, "level NUMBER")) {
                return false;
            }
            const auto level = numberOf<int>(words[1]);
            if (!level || *level < 1 || *level > kLargestLevel) {
                return error("the level must be a whole number from 1");
            }
            start.level = *level;
        } else if (key == "stage") {
            if (!expect(2, "stage NUMBER")) {
                return false;
            }
            const auto stage = numberOf<int>(words[1]);
            if (!stage || *stage < 1 || *stage > kLargestLevel) {
                return error("the stage must be a whole number from 1");
            }
            start.stage = *stage;
        } else if (key == "calendar") {
            if (!expect(3, "calendar SECONDS UTC-OFFSET-SECONDS")) {
                return false;
            }
            const auto seconds = numberOf<long long>(words[1]);
            const auto offset = numberOf<int>(words[2]);
            if (!seconds || std::llabs(*seconds) > kLargestCalendarSeconds || !offset ||
                std::abs(*offset) > kLargestUtcOffset) {
                return error(
                    "the calendar must be seconds since 1970 and an offset of at most "
                    "18 hours");
            }
            start.calendarSeconds = *seconds;
            start.utcOffsetSeconds = *offset;
        } else if (key == "draw-every") {
            if (!expect(2, "draw-every PASSES")) {
                return false;
            }
            const auto every = numberOf<int>(words[1]);
            if (!every || *every < 1 || *every > kLargestDrawEvery) {
                return error("draw-every must be a whole number from 1 to " +
                             std::to_string(kLargestDrawEvery));
            }
            start.drawEvery = *every;
        } else if (key == "adverts") {
            if (!expect(1, "adverts")) {
                return false;
            }
            start.adverts = true;
        } else if (key == "purchase-session") {
            if (!expect(2, "purchase-session HEX")) {
                return false;
            }
            if (!lowerHex(words[1])) {
                return error("the purchase session must be 1 to 64 lower-case hex digits");
            }
            start.purchaseSession = std::string(words[1]);
        } else if (key == "file") {
            // Two words mean an empty file, which is how formatStart writes one.
            if (words.size() != 2 && words.size() != 3) {
                return error("\"file\" takes the form \"file NAME BASE64\"");
            }
            if (!plainFileName(words[1])) {
                return error("the file name " + std::string(words[1]) +
                             " is not a plain name (letters, digits, '.', '_' and '-', not "
                             "starting with '.')");
            }
            // Checked before adding, so the ninth line is the first one refused.
            if (start.files.size() == kMostFiles) {
                return error("more than " + std::to_string(kMostFiles) + " \"file\" lines");
            }
            if (!fileNames_.emplace(words[1]).second) {
                return error("the file " + std::string(words[1]) + " is given twice");
            }
            // A missing third word decodes as empty text, which gives empty contents and not a
            // fault.
            auto bytes = base64Decode(words.size() == 3 ? words[2] : std::string_view());
            if (!bytes) {
                return error("the contents of " + std::string(words[1]) + " are not base64");
            }
            start.files.push_back({std::string(words[1]), std::move(*bytes)});
        } else {
            return error("unknown line \"" + std::string(key) + "\" before \"start\"");
        }
        return true;
    }

    // Reads the lines after "start". A pass may have several lines, but the numbers never go down,
    // and events and clock steps share the one count; both lists therefore come out in ascending
    // order without sorting.
    bool readEvents(Recording& recording) {
        std::string_view line;
        long lastPass = 0;
        while (nextLine(line)) {
            const auto words = splitWords(line);
            if (words.front() == "end") {
                if (!readEnd(recording, words, lastPass)) {
                    return false;
                }
                // Blank lines and comments may still follow, as nextLine steps over them.
                if (nextLine(line)) {
                    return error("nothing may follow \"end\"");
                }
                return true;
            }
            const auto pass = numberOf<long>(words.front());
            if (!pass || *pass < 0) {
                return error("a line after \"start\" begins with its pass number or is \"end\"");
            }
            if (*pass > kLargestPass) {
                return error(passTooLate(*pass));
            }
            if (*pass < lastPass) {
                return error("pass " + std::to_string(*pass) + " comes after pass " +
                             std::to_string(lastPass));
            }
            lastPass = *pass;
            if (words.size() < 2) {
                return error("pass " + std::to_string(*pass) + " names nothing that happened");
            }
            if (!readEvent(recording, *pass, words)) {
                return false;
            }
        }
        return true;  // a run that never ended: played to its last event
    }

    // Turns one line into an entry of recording.events or, for "clock", of recording.clockSteps.
    // The caller has made sure that words[1] exists and that the pass is in range and in order.
    bool readEvent(Recording& recording, long pass, const std::vector<std::string_view>& words) {
        using Kind = InputEvent::Kind;
        const std::string_view what = words[1];
        if (what == "down" || what == "move" || what == "up") {
            if (words.size() != 5) {
                return error("a touch takes the form \"PASS " + std::string(what) +
                             " FINGER X Y\"");
            }
            const auto finger = numberOf<int>(words[2]);
            const auto x = coordinateOf(words[3]);
            const auto y = coordinateOf(words[4]);
            if (!finger || !x || !y) {
                return error("a touch needs a whole finger number and two finite coordinates");
            }
            const Kind kind = what == "down"   ? Kind::TouchBegan
                              : what == "move" ? Kind::TouchMoved
                                               : Kind::TouchEnded;
            recording.events.push_back({pass, InputEvent::touch(kind, *finger, {*x, *y})});
        } else if (what == "hover") {
            // The word count is tested before the words are read, so a missing number and a bad
            // one end in the same message.
            const auto x = words.size() == 4 ? coordinateOf(words[2]) : std::nullopt;
            const auto y = words.size() == 4 ? coordinateOf(words[3]) : std::nullopt;
            if (!x || !y) {
                return error(
                    "a pointer at rest takes the form \"PASS hover X Y\", two finite "
                    "coordinates");
            }
            recording.events.push_back({pass, InputEvent::hover({*x, *y})});
        } else if (what == "key") {
            // keyNamed refuses "unknown", so a line must name a real key.
            const auto key = words.size() == 3 ? keyNamed(words[2]) : std::nullopt;
            if (!key) {
                return error(
                    "a key takes the form \"PASS key NAME\", NAME one of the keys "
                    "of the format (back, return, left, a ...)");
            }
            recording.events.push_back({pass, InputEvent::keyReleased(*key)});
        } else if (what == "background" || what == "foreground" || what == "quit") {
            if (words.size() != 2) {
                return error(quoted(what) + " stands alone after its pass");
            }
            const Kind kind = what == "background"   ? Kind::Background
                              : what == "foreground" ? Kind::Foreground
                                                     : Kind::Quit;
            recording.events.push_back({pass, InputEvent::moment(kind)});
        } else if (what == "clock") {
            // 0 holds the clock still for the pass and 1 is the normal step, which a pass with no
            // clock line gets from clockStepsAt.
            const auto steps = words.size() == 3 ? numberOf<int>(words[2]) : std::nullopt;
            if (!steps || *steps < 0 || *steps > kLargestClockSteps) {
                return error("a clock line takes the form \"PASS clock STEPS\", 0 to " +
                             std::to_string(kLargestClockSteps) + " steps");
            }
            // Looking at the last entry is enough, as passes never go down. A second line for the
            // pass would never be reached by clockStepsAt, which answers with the first.
            if (!recording.clockSteps.empty() && recording.clockSteps.back().pass == pass) {
                return error("pass " + std::to_string(pass) + " has two clock lines");
            }
            recording.clockSteps.push_back({pass, *steps});
        } else {
            return error("unknown event \"" + std::string(what) + "\"");
        }
        return true;
    }

    // Takes the line apart by position, for example "end 600 settings HASH pixels HASH 720x1280
    // software": eight words, with the two labels at places 2 and 4.
    bool readEnd(Recording& recording, const std::vector<std::string_view>& words, long lastPass) {
        // end PASSES settings HASH pixels HASH WxH RENDERER
        if (words.size() != 8 || words[2] != "settings" || words[4] != "pixels") {
            return error(
                "the end takes the form \"end PASSES settings HASH pixels HASH WIDTHxHEIGHT "
                "RENDERER\"");
        }
        RecordingEnd end;
        const auto passes = numberOf<long>(words[1]);
        const auto settings = hashOf(words[3]);
        const auto pixels = hashOf(words[5]);
        const auto size = sizeOf(words[6]);
        if (!passes || *passes < 0 || !settings || !pixels || !size || size->first < 0 ||
            size->second < 0) {
            return error("the end needs a pass count, two 16-digit hex fingerprints and a size");
        }
        if (*passes > kLargestPass) {
            return error(passTooLate(*passes));
        }
        // Passes count from 0, so a recording whose last line is at pass 9 needs an end of at
        // least 10. Without events the test is left out.
        if (*passes <= lastPass && !recording.events.empty()) {
            return error("the end comes at pass " + std::to_string(*passes) +
                         ", before the events of pass " + std::to_string(lastPass) + " ran");
        }
        end.passes = *passes;
        end.settingsHash = *settings;
        end.pixelsHash = *pixels;
        end.pixelsWidth = size->first;
        end.pixelsHeight = size->second;
        end.renderer = std::string(words[7]);
        recording.end = end;
        return true;
    }

    // Keeps the first message only, with the line being read at that moment. It returns false each
    // time, so that a reader can report and leave in one statement.
    bool error(const std::string& what) {
        if (error_.empty()) {
            error_ = "line " + std::to_string(lineNumber_) + ": " + what;
        }
        return false;
    }
    RecordingParse fail(const std::string& what) {
        error(what);
        return failure();
    }
    RecordingParse failure() const { return {std::nullopt, error_}; }

    // A view of the caller's text, which must stay in place until parse has returned.
    std::string_view text_;
    // Names from the "file" lines so far, kept apart from the setting names that readStart
    // collects.
    std::set<std::string, std::less<>> fileNames_;
    std::size_t at_ = 0;
    int lineNumber_ = 0;
    std::string error_;
};

}  // namespace

// Turns down text that is too large or holds a zero byte before any line is read; the shift by 20
// turns bytes into MiB for the message. These two faults carry no line number, unlike those from
// the parser.
RecordingParse parseRecording(std::string_view text) {
    if (text.size() > kMaxRecordingBytes) {
        return {std::nullopt, "the recording is larger than " +
                                  std::to_string(kMaxRecordingBytes >> 20) + " MiB"};
    }
    if (text.find('\0') != std::string_view::npos) {
        return {std::nullopt, "the recording is not text"};
    }
    return RecordingParser(text).parse();
}

// Adds the path to every fault, so the message can be shown as it is.
RecordingParse readRecording(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return {std::nullopt, "Cannot read the recording " + path + ": " + error.message()};
    }
    // Asked before reading, so an oversized file is turned down without loading any of it.
    // readSmallFile holds to the same limit while it reads, in case the file has grown since.
    if (size > kMaxRecordingBytes) {
        return {std::nullopt, "The recording " + path + " is larger than " +
                                  std::to_string(kMaxRecordingBytes >> 20) + " MiB"};
    }
    const auto text = readSmallFile(path, kMaxRecordingBytes);
    if (!text) {
        return {std::nullopt, "Cannot read the recording " + path};
    }
    RecordingParse parsed = parseRecording(*text);
    if (!parsed.recording) {
        parsed.error = "The recording " + path + " cannot be played: " + parsed.error;
    }
    return parsed;
}

namespace {

// In the order of engine::KeyCode, as a key's number is its place here. The assertion below checks
// only how many there are, so a key added in the middle of the enum needs its name at the same
// place. Renaming one makes recordings that use the old name unreadable.
constexpr std::string_view kKeyNames[] = {
    "unknown", "back",  "backspace", "return", "menu",    "tab",       "back-tab", "space",
    "left",    "right", "up",        "down",   "page-up", "page-down", "a",        "b",
    "c",       "d",     "e",         "f",      "g",       "h",         "i",        "j",
    "k",       "l",     "m",         "n",      "o",       "p",         "q",        "r",
    "s",       "t",     "u",         "v",      "w",       "x",         "y",        "z"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(engine::KeyCode::Z) + 1,
              "every key has a name in recordings");

}  // namespace

// A value outside the table gives "unknown"; a negative one becomes a very large index and ends
// there too.
std::string_view nameOfKey(engine::KeyCode key) {
    const auto index = static_cast<std::size_t>(key);
    return index < std::size(kKeyNames) ? kKeyNames[index] : kKeyNames[0];
}

std::optional<engine::KeyCode> keyNamed(std::string_view name) {
    // Starts past "unknown", which is refused like a word not in the table. The index below is
    // still counted from the table's beginning, so "back" gives 1.
    const auto* found = std::find(std::begin(kKeyNames) + 1, std::end(kKeyNames), name);
    if (found == std::end(kKeyNames)) {
        return std::nullopt;
    }
    return static_cast<engine::KeyCode>(found - std::begin(kKeyNames));
}

// Writes the settings in the grammar readStartLine reads, in a fixed order, so equal starts give
// equal text. Optional settings that are not in use get no line.
std::string formatStart(const RecordingStart& start) {
    std::ostringstream out;
    out << kMagic << ' ' << kRecordingVersion << '\n'
        << "screen " << start.frameWidth << 'x' << start.frameHeight << '\n'
        << "language " << start.language << '\n'
        << "seed " << start.seed << '\n';
    if (start.level) {
        out << "level " << *start.level << '\n';
    }
    if (start.stage) {
        out << "stage " << *start.stage << '\n';
    }
    out << "calendar " << start.calendarSeconds << ' ' << start.utcOffsetSeconds << '\n';
    if (!start.purchaseSession.empty()) {
        out << "purchase-session " << start.purchaseSession << '\n';
    }
    if (start.drawEvery != 1) {
        out << "draw-every " << start.drawEvery << '\n';
    }
    if (start.adverts) {
        out << "adverts\n";
    }
    for (const RecordedFile& file : start.files) {
        out << "file " << file.name;
        // An empty file gets no third word, not even a space, and is read back as a line of two
        // words.
        if (!file.bytes.empty()) {
            out << ' ' << base64Encode(file.bytes);
        }
        out << '\n';
    }
    // Closes the settings; from the next line on, the reader expects pass numbers.
    out << "start\n";
    return out.str();
}

// Gives one line with its line break, for example "120 down 0 360 640.5" for finger 0 touching at
// (360, 640.5) in pass 120. The words must match those readEvent knows.
std::string formatEvent(long pass, const InputEvent& event) {
    using Kind = InputEvent::Kind;
    std::string line = std::to_string(pass) + ' ';
    const auto touch = [&](const char* what) {
        line += std::string(what) + ' ' + std::to_string(event.finger) + ' ' +
                coordinate(event.at.x) + ' ' + coordinate(event.at.y);
    };
    switch (event.kind) {
        case Kind::TouchBegan:
            touch("down");
            break;
        case Kind::TouchMoved:
            touch("move");
            break;
        case Kind::TouchEnded:
            touch("up");
            break;
        case Kind::KeyReleased:
            line += "key " + std::string(nameOfKey(event.key));
            break;
        case Kind::Hover:
            line += "hover " + coordinate(event.at.x) + ' ' + coordinate(event.at.y);
            break;
        case Kind::Background:
            line += "background";
            break;
        case Kind::Foreground:
            line += "foreground";
            break;
        case Kind::Quit:
            line += "quit";
            break;
    }
    return line + '\n';
}

std::string formatClockStep(const RecordedClockStep& step) {
    return std::to_string(step.pass) + " clock " + std::to_string(step.steps) + '\n';
}

// An empty renderer is written as "none", because readEnd counts eight words and would refuse a
// line with its last one missing.
std::string formatEnd(const RecordingEnd& end) {
    return "end " + std::to_string(end.passes) + " settings " + hex16(end.settingsHash) +
           " pixels " + hex16(end.pixelsHash) + ' ' + std::to_string(end.pixelsWidth) + 'x' +
           std::to_string(end.pixelsHeight) + ' ' + (end.renderer.empty() ? "none" : end.renderer) +
           '\n';
}

// Merges the two lists by pass, both already ascending, with a pass's clock step ahead of its
// events. Events at 3 and 7 with clock steps at 3, 5 and 9 come out as clock 3, event 3, clock 5,
// event 7, clock 9. Any other order would give pass numbers that go down, which the reader
// refuses.
std::string formatRecording(const Recording& recording) {
    std::string text = formatStart(recording.start);
    std::size_t step = 0;
    for (const RecordedEvent& event : recording.events) {
        while (step < recording.clockSteps.size() &&
               recording.clockSteps[step].pass <= event.pass) {
            text += formatClockStep(recording.clockSteps[step++]);
        }
        text += formatEvent(event.pass, event.event);
    }
    for (; step < recording.clockSteps.size(); ++step) {
        text += formatClockStep(recording.clockSteps[step]);
    }
    if (recording.end) {
        text += formatEnd(*recording.end);
    }
    return text;
}

// Mixes in each byte first and multiplies after, letting the product wrap at 64 bits. Empty input
// gives the starting value. The result goes into recordings, so changing the method would make
// fingerprints already written disagree.
std::uint64_t fingerprint(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (const char c : bytes) {
        // The cast keeps a byte from 0x80 up from becoming a negative number where char is signed,
        // which would flip the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    // The last read usually comes up short and sets the stream's fail state, yet its bytes count:
    // gcount lets them through, and the read after it gives 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each piece, so at most one buffer beyond the limit is ever held.
        if (bytes.size() > maxBytes) {
            return std::nullopt;
        }
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// Packs three bytes into 24 bits and writes them as four digits, with '=' for the places a short
// last group cannot fill. "Ma" becomes 0x4D6100, whose six-bit parts are 19, 22 and 4, and so
// "TWE=".
std::string base64Encode(std::string_view bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes need two of them, 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (left > 1) {
            group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[at + 2]);
        }
        text += kBase64Digits[(group >> 18) & 63];
        text += kBase64Digits[(group >> 12) & 63];
        text += left > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
        text += left > 2 ? kBase64Digits[group & 63] : '=';
    }
    return text;
}

// Takes the padded form base64Encode writes and nothing looser: no spaces, no line breaks, no
// missing padding. Empty text gives an empty string, not a failure.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        std::uint32_t group = 0;
        int padding = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = text[at + i];
            if (c == '=') {
                // Padding only at the very end, and only in the last two places.
                if (!last || i < 2) {
                    return std::nullopt;
                }
                ++padding;
                // Padding still moves the group along by six bits, so the digits before it end
                // where the bytes are taken out: "TWE=" gives 0x4D6100 again.
                group <<= 6;
                continue;
            }
            // A digit after padding, as in "TW=E", is refused.
            if (padding > 0) {
                return std::nullopt;
            }
            const std::size_t digit = kBase64Digits.find(c);
            if (digit == std::string_view::npos) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(digit);
        }
        bytes += static_cast<char>((group >> 16) & 0xff);
        // One '=' leaves two bytes in the group and two leave one, so "TWE=" gives "Ma" without a
        // zero byte at its end.
        if (padding < 2) {
            bytes += static_cast<char>((group >> 8) & 0xff);
        }
        if (padding < 1) {
            bytes += static_cast<char>(group & 0xff);
        }
    }
    return bytes;
}

// Reached with the file still open when finish was not called. The recording then has no end line,
// which the parser accepts as a run that never ended.
RecordingWriter::~RecordingWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// Empties a file that is already there. On failure the reason goes into `error`, taken from errno
// before another call can change it.
bool RecordingWriter::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}

// Does nothing without an open file, so a caller need not ask whether a recording is running. A
// failed write is only remembered here; finish reports it.
void RecordingWriter::write(const std::string& text) {
    if (file_ == nullptr) {
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
    }
    dirty_ = true;
}

// Flushed at once, so the settings are in the file before the first pass runs.
void RecordingWriter::writeStart(const RecordingStart& start) {
    write(formatStart(start));
    endPass();
}

void RecordingWriter::writeEvent(long pass, const InputEvent& event) {
    write(formatEvent(pass, event));
}

void RecordingWriter::writeClockStep(const RecordedClockStep& step) {
    write(formatClockStep(step));
}

// To be called once a pass has been written: it hands the lines to the system, so they outlive a
// crash of the game. A pass in which nothing happened costs no flush.
void RecordingWriter::endPass() {
    if (file_ != nullptr && dirty_) {
        dirty_ = false;
        if (std::fflush(file_) != 0) {
            failed_ = true;
        }
    }
}

// True only if every write and flush since the file was opened worked, so a full disk early in the
// run still shows here. A second call returns false.
bool RecordingWriter::finish(const RecordingEnd& end) {
    if (file_ == nullptr) {
        return false;
    }
    write(formatEnd(end));
    const bool flushed = std::fflush(file_) == 0;
    // A statement of its own, so that the file is closed even when the flush failed.
    const bool closed = std::fclose(file_) == 0;
    // Keeps the destructor from closing the file again and makes later writes do nothing.
    file_ = nullptr;
    return flushed && closed && !failed_;
}

// Settles how many passes the replay runs: the recorded count or, without an end line, some passes
// beyond the last thing recorded. With the last event at pass 100 that makes 160, passes 0 to 159.
RecordingScript::RecordingScript(const Recording& recording) : recording_(recording) {
    if (recording.end) {
        passes_ = recording.end->passes;
    } else {
        long last = 0;
        if (!recording.events.empty()) {
            last = std::max(last, recording.events.back().pass);
        }
        // A clock step can come later than the last event, so both lists are asked.
        if (!recording.clockSteps.empty()) {
            last = std::max(last, recording.clockSteps.back().pass);
        }
        passes_ = last + kPassesAfterLastEvent;
    }
}

// Expects passes in ascending order, since nextEvent_ only moves forward. Events of a pass that
// was never asked for are dropped, not delivered late, and asking twice for a pass gives its
// events once.
void RecordingScript::eventsAt(long pass, std::vector<InputEvent>& out) {
    const auto& events = recording_.events;
    while (nextEvent_ < events.size() && events[nextEvent_].pass < pass) {
        ++nextEvent_;
    }
    while (nextEvent_ < events.size() && events[nextEvent_].pass == pass) {
        out.push_back(events[nextEvent_].event);
        ++nextEvent_;
    }
}

int RecordingScript::clockStepsAt(long pass) {
    const auto& steps = recording_.clockSteps;
    while (nextStep_ < steps.size() && steps[nextStep_].pass < pass) {
        ++nextStep_;
    }
    if (nextStep_ < steps.size() && steps[nextStep_].pass == pass) {
        // nextStep_ stays where it is, so asking again about the same pass gives the same answer.
        return steps[nextStep_].steps;
    }
    return 1;
}

// Passes count from 0, so a run of 600 ends after pass 599. One with a count of 0 ends after its
// first pass.
bool RecordingScript::endsAfter(long pass) const {
    return pass + 1 >= passes_;
}

}  // namespace desktop
