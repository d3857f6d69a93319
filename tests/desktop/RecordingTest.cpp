/*
 * Tests the text form of a recorded session: writing it, parsing it back, refusing faulty text and
 * handing its events out pass by pass. Most tests build text from sample() through
 * formatRecording, or by hand from kHeader, and give it to parseRecording, which returns either a
 * recording or an error naming a line. RecordingScript then turns a parsed recording into events
 * and clock steps for a given pass, and RecordingWriter puts the same text on disk as a session
 * goes on. Events are ordered by pass and an end line closes them, but a recording without an end
 * still counts as valid.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/Recording.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using desktop::InputEvent;
using Kind = desktop::InputEvent::Kind;

constexpr const char* kHeader =
    "orchard-tiles recording 1\nscreen 720x1280\nlanguage en\nseed 7\ncalendar 1798156800 "
    "3600\nstart\n";

// A recording with its optional start fields filled in, used by the round trip, the script and the
// writer tests. The script test has the pass numbers and event counts written out, so changing an
// event here means changing the figures there.
desktop::Recording sample() {
    desktop::Recording recording;
    desktop::RecordingStart& start = recording.start;
    start.frameWidth = 1080;
    start.frameHeight = 2340;
    start.language = "zh";
    // The largest 32-bit unsigned value. One more, 4294967296, is among the refused seeds below.
    start.seed = 4294967295u;
    start.level = 67;
    start.stage = 2;
    start.calendarSeconds = 1798156800;
    // Five hours west of UTC, so the sign has to survive the round trip as well. The accepted
    // range ends at 18 hours, or 64800 seconds.
    start.utcOffsetSeconds = -18000;
    start.purchaseSession = "00ff00ff00ff00ff";
    start.drawEvery = 60;
    start.adverts = true;
    // The second file's contents start with a null byte, so the length is given: 3 escaped bytes,
    // a space and 6 letters make 10. Without it the string would stop at the null and be empty.
    // The third file shows that empty contents are kept as a file rather than dropped.
    start.files = {{"settings.json", "{\"values\" : {\"gold\" : 12}}\n"},
                   {"store-purchases.json", std::string("\0\x01\xff binary", 10)},
                   {"empty.json", ""}};
    // Coordinates that print with many digits must come back as the same floats.
    recording.events = {
        {0, InputEvent::touch(Kind::TouchBegan, 0, {359.319458f, 518.808533f})},
        {0, InputEvent::touch(Kind::TouchMoved, 0, {0.1f, -0.0f})},
        {0, InputEvent::touch(Kind::TouchEnded, 0, {1.0e-7f, 719.99994f})},
        {3, InputEvent::touch(Kind::TouchBegan, -7, {-12.5f, 1279.5f})},
        {3, InputEvent::touch(Kind::TouchEnded, -7, {-12.5f, 1279.5f})},
        {10, InputEvent::keyReleased(engine::KeyCode::Back)},
        {10, InputEvent::keyReleased(engine::KeyCode::Backspace)},
        {11, InputEvent::keyReleased(engine::KeyCode::Return)},
        {11, InputEvent::keyReleased(engine::KeyCode::Menu)},
        {11, InputEvent::keyReleased(engine::KeyCode::BackTab)},
        {11, InputEvent::keyReleased(engine::KeyCode::PageDown)},
        {11, InputEvent::keyReleased(engine::KeyCode::Z)},
        {12, InputEvent::hover({-100000.0f, 633.333313f})},
        {12, InputEvent::moment(Kind::Background)},
        {40, InputEvent::moment(Kind::Foreground)},
        {41, InputEvent::moment(Kind::Quit)},
    };
    // Pairs of pass and step count. A pass without an entry gets one step, so {19, 0} is not the
    // same as leaving pass 19 out. 3600 is the most a clock line may hold.
    recording.clockSteps = {{1, 2}, {19, 0}, {41, 3600}};
    // The pass count must be greater than the last event's pass: the quit comes in pass 41, so 42
    // passes ran. The first hash begins with a zero digit, which must be written out because the
    // parser wants 16 digits.
    recording.end = desktop::RecordingEnd{
        42, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 1080, 2340, "software"};
    return recording;
}

// Plain == takes 0.0f and -0.0f for equal and a NaN for unequal to itself. The sign test tells the
// zeros apart, and the isnan branch lets two NaNs of the same sign match.
bool sameBits(float a, float b) {
    return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

// Each field is compared on its own first, so that a failure names it. The comparison of the two
// texts at the end also covers what is not checked singly, such as the first two clock steps.
TEST(RecordingTest, WhatIsWrittenReadsBackExactly) {
    const desktop::Recording written = sample();
    const auto parsed = desktop::parseRecording(desktop::formatRecording(written));
    // Stops the test here on a refusal, since the next line dereferences the result.
    ASSERT_TRUE(parsed.recording) << parsed.error;
    const desktop::Recording& read = *parsed.recording;

    EXPECT_EQ(read.start.frameWidth, 1080);
    EXPECT_EQ(read.start.frameHeight, 2340);
    EXPECT_EQ(read.start.language, "zh");
    EXPECT_EQ(read.start.seed, 4294967295u);
    EXPECT_EQ(read.start.level, 67);
    EXPECT_EQ(read.start.stage, 2);
    EXPECT_EQ(read.start.calendarSeconds, 1798156800);
    EXPECT_EQ(read.start.utcOffsetSeconds, -18000);
    EXPECT_EQ(read.start.purchaseSession, "00ff00ff00ff00ff");
    EXPECT_EQ(read.start.drawEvery, 60);
    EXPECT_TRUE(read.start.adverts);
    // The sizes must agree before the loop, which indexes both lists with one counter.
    ASSERT_EQ(read.start.files.size(), written.start.files.size());
    for (std::size_t i = 0; i < read.start.files.size(); ++i) {
        EXPECT_EQ(read.start.files[i].name, written.start.files[i].name);
        EXPECT_EQ(read.start.files[i].bytes, written.start.files[i].bytes) << i;
    }
    ASSERT_EQ(read.events.size(), written.events.size());
    for (std::size_t i = 0; i < read.events.size(); ++i) {
        const auto& a = read.events[i];
        const auto& b = written.events[i];
        EXPECT_EQ(a.pass, b.pass) << i;
        EXPECT_EQ(a.event.kind, b.event.kind) << i;
        EXPECT_EQ(a.event.key, b.event.key) << i;
        EXPECT_EQ(a.event.finger, b.event.finger) << i;
        // Compared exactly, not within a tolerance: EXPECT_FLOAT_EQ would let through a coordinate
        // that lost its last digits in the text.
        EXPECT_TRUE(sameBits(a.event.at.x, b.event.at.x)) << i << ": " << a.event.at.x;
        EXPECT_TRUE(sameBits(a.event.at.y, b.event.at.y)) << i << ": " << a.event.at.y;
    }
    ASSERT_EQ(read.clockSteps.size(), 3u);
    EXPECT_EQ(read.clockSteps[2].pass, 41);
    EXPECT_EQ(read.clockSteps[2].steps, 3600);
    ASSERT_TRUE(read.end);
    EXPECT_EQ(read.end->passes, 42);
    EXPECT_EQ(read.end->settingsHash, 0x0123456789abcdefULL);
    EXPECT_EQ(read.end->pixelsHash, 0xfedcba9876543210ULL);
    EXPECT_EQ(read.end->renderer, "software");
    // And the text it makes is the text it came from.
    EXPECT_EQ(desktop::formatRecording(read), desktop::formatRecording(written));
}

// Comments and blank lines are placed both before and after "start", one comment being indented,
// because the start block and the events must each skip them.
TEST(RecordingTest, CommentsBlankLinesAndWindowsLineEndsAreTolerated) {
    const auto parsed = desktop::parseRecording(
        "orchard-tiles recording 1\r\n# sent in by a player\r\n\r\nscreen 720x1280\r\n"
        "language en\r\nseed 7\r\ncalendar 0 0\r\nstart\r\n  # the bug is at pass 5\r\n"
        "5 key back\r\n");
    ASSERT_TRUE(parsed.recording) << parsed.error;
    ASSERT_EQ(parsed.recording->events.size(), 1u);
    EXPECT_EQ(parsed.recording->events[0].pass, 5);
    // The text has no end line, which leaves the end empty without making the recording faulty.
    EXPECT_FALSE(parsed.recording->end);
}

// A mail program or an editor may leave more than one carriage return at a line's end:
// they are the line's end, not part of its last word, so the text written back reads the
// same again (the renderer's name was read with all but one of them, and lost one more
// on each writing).
TEST(RecordingTest, CarriageReturnsAtALinesEndBelongToNoWord) {
    // Two carriage returns follow the event and three the renderer's name, the last word of its
    // line and so the one that could pick them up.
    const auto parsed = desktop::parseRecording(std::string(kHeader) +
                                                "5 key back\r\r\n"
                                                "end 6 settings 0000000000000001 pixels "
                                                "0000000000000002 1x1 software\r\r\r\n");
    ASSERT_TRUE(parsed.recording) << parsed.error;
    ASSERT_TRUE(parsed.recording->end);
    EXPECT_EQ(parsed.recording->end->renderer, "software");
    // Format, parse and format again must give the same text. A stray character kept in a word
    // would show up as a difference between the two writings.
    const std::string written = desktop::formatRecording(*parsed.recording);
    const auto reread = desktop::parseRecording(written);
    ASSERT_TRUE(reread.recording) << reread.error;
    EXPECT_EQ(desktop::formatRecording(*reread.recording), written);
}

// Each text has one fault and must give no recording plus a message containing the listed words.
TEST(RecordingTest, AFaultyRecordingIsRefusedNamingItsLine) {
    struct Case {
        std::string text;
        // Only a part of the message, so a case may leave out the line number where it adds
        // nothing.
        const char* says;
    };
    // A std::string, because two character pointers cannot be joined with +.
    const std::string h = kHeader;
    const Case cases[] = {
        {"", "line 0: not an Orchard Tiles recording"},
        {"orchard tiles\n", "line 1: not an Orchard Tiles recording"},
        {"orchard-tiles recording 2\n",
         "line 1: a recording of version 2, this game reads version 1"},
        {"orchard-tiles recording\n", "line 1: the first line names no version"},
        {"orchard-tiles recording \r\n", "line 1: the first line names no version"},
        {"\r\n# sent in by a player\norchard-tiles recording\r\nscreen 720x1280\n",
         "line 3: the first line names no version"},
        {"orchard-tiles recordingX\n", "line 1: not an Orchard Tiles recording"},
        {"orchard-tiles recordingX 1\n", "line 1: not an Orchard Tiles recording"},
        {"orchard-tiles recording 1 2\n",
         "line 1: a recording of version 1 2, this game reads version 1"},
        {"orchard-tiles recording 1\nscreen 720x1280\n", "line 2: the recording ends before"},
        {"orchard-tiles recording 1\nlanguage en\nseed 1\ncalendar 0 0\nstart\n",
         "line 5: the recording names no screen"},
        {"orchard-tiles recording 1\nscreen 0x1280\n", "line 2: the screen 0x1280 is not a usable"},
        {"orchard-tiles recording 1\nscreen 5000x5000\n", "is not a usable size"},
        {"orchard-tiles recording 1\nscreen 720\n", "is not a usable size"},
        {"orchard-tiles recording 1\nlanguage fr\n", "the language must be en or zh, not fr"},
        {"orchard-tiles recording 1\nseed -1\n", "the seed must be a whole number"},
        {"orchard-tiles recording 1\nseed 4294967296\n", "the seed must be a whole number"},
        {"orchard-tiles recording 1\nseed 1\nseed 2\n", "line 3: \"seed\" is given twice"},
        {"orchard-tiles recording 1\nlevel 0\n", "the level must be a whole number from 1"},
        {"orchard-tiles recording 1\nstage 0\n", "the stage must be a whole number from 1"},
        {"orchard-tiles recording 1\ncalendar 0 90000\n", "an offset of at most 18 hours"},
        {"orchard-tiles recording 1\npurchase-session ABC\n", "lower-case hex digits"},
        {"orchard-tiles recording 1\nvolume 3\n", "unknown line \"volume\" before \"start\""},
        {"orchard-tiles recording 1\ndraw-every 0\n", "draw-every must be a whole number from 1"},
        {"orchard-tiles recording 1\nadverts yes\n", "\"adverts\" takes the form \"adverts\""},
        {"orchard-tiles recording 1\nfile ../settings.json e30=\n", "is not a plain name"},
        {"orchard-tiles recording 1\nfile /etc/passwd e30=\n", "is not a plain name"},
        {"orchard-tiles recording 1\nfile .profile e30=\n", "is not a plain name"},
        {"orchard-tiles recording 1\nfile a.json e30\n", "the contents of a.json are not base64"},
        {"orchard-tiles recording 1\nfile a.json e30=\nfile a.json e30=\n",
         "a.json is given twice"},
        {"orchard-tiles recording 1\nstart please\n", "\"start\" stands alone"},
        {"orchard-tiles recording 1\nfile a e30=\nfile b e30=\nfile c e30=\nfile d e30=\n"
         "file e e30=\nfile f e30=\nfile g e30=\nfile h e30=\nfile i e30=\n",
         "line 10: more than 8 \"file\" lines"},
        {h + "5184001 key back\n",
         "line 7: pass 5184001 is past the longest session, 5184000 passes"},
        {h + "5184000 key back\n1000000000 key back\n", "line 8: pass 1000000000 is past"},
        {h + "end 1000000000 settings 0000000000000000 pixels 0000000000000000 1x1 offscreen\n",
         "line 7: pass 1000000000 is past the longest session"},
        {h + "5 key back\n4 key back\n", "line 8: pass 4 comes after pass 5"},
        {h + "-1 key back\n", "begins with its pass number"},
        {h + "tap 3 4\n", "begins with its pass number"},
        {h + "5\n", "pass 5 names nothing that happened"},
        {h + "5 down 0 10\n", "a touch takes the form"},
        {h + "5 down zero 10 10\n", "two finite coordinates"},
        {h + "5 down 0 nan 10\n", "two finite coordinates"},
        {h + "5 move 0 10 inf\n", "two finite coordinates"},
        {h + "5 up 0 1e30 10\n", "two finite coordinates"},
        {h + "5 key escape\n", "a key takes the form"},
        {h + "5 background now\n", "stands alone after its pass"},
        {h + "5 clock 9999\n", "0 to 3600 steps"},
        {h + "5 clock 2\n5 clock 2\n", "pass 5 has two clock lines"},
        {h + "5 wiggle\n", "unknown event \"wiggle\""},
        {h + "end 10 settings 0 pixels 0 1x1 offscreen\n", "two 16-digit hex fingerprints"},
        {h + "end 10\n", "the end takes the form"},
        {h + "9 key back\nend 9 settings 0000000000000000 pixels 0000000000000000 1x1 offscreen\n",
         "the end comes at pass 9, before the events of pass 9 ran"},
        {h + "end 9 settings 0000000000000000 pixels 0000000000000000 1x1 offscreen\n1 key back\n",
         "nothing may follow \"end\""},
        {h + std::string("5 key back\0\n", 12), "the recording is not text"},
    };
    // Both halves matter: a refusal for another reason than the one listed fails on the message.
    for (const Case& c : cases) {
        const auto parsed = desktop::parseRecording(c.text);
        EXPECT_FALSE(parsed.recording) << c.text;
        EXPECT_NE(parsed.error.find(c.says), std::string::npos)
            << "for: " << c.text << "\nsaid: " << parsed.error;
    }
}

// The accepted side of two limits refused above: eight files where nine are too many, and an end
// at exactly 5184000 passes.
TEST(RecordingTest, TheLongestSessionAndTheMostFilesAreRead) {
    std::string text =
        "orchard-tiles recording 1\nscreen 720x1280\nlanguage en\nseed 7\n"
        "calendar 1798156800 3600\n";
    // The names differ because a repeated file name is refused.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        text += std::string("file ") + name + " e30=\n";
    }
    // The last event sits one pass before the end, the latest place it can have.
    text +=
        "start\n5183999 key back\nend 5184000 settings 0000000000000000 pixels "
        "0000000000000000 1x1 offscreen\n";
    const auto parsed = desktop::parseRecording(text);
    ASSERT_TRUE(parsed.recording) << parsed.error;
    EXPECT_EQ(parsed.recording->start.files.size(), 8u);
    EXPECT_EQ(parsed.recording->end->passes, 5184000);
}

TEST(RecordingTest, AFileTooLargeIsRefusedBeforeItIsRead) {
    const testsupport::TemporaryFolder folder("orchard-large");
    const fs::path path = folder / "large.replay";
    {
        // The stream lives in its own block so that it is closed, and its bytes are in the file,
        // before readRecording opens it.
        std::ofstream out(path, std::ios::binary);
        // A valid start, so the beginning of the file gives no other cause for refusal.
        out << kHeader;
        // Seeking past the end and writing one byte makes a file of kMaxRecordingBytes + 2 bytes
        // without writing out the gap, which reads as zeros. The expected message speaks of the
        // size, not of those null bytes.
        out.seekp(static_cast<std::streamoff>(desktop::kMaxRecordingBytes) + 1);
        out << '\n';
    }
    const auto parsed = desktop::readRecording(path.string());
    EXPECT_FALSE(parsed.recording);
    EXPECT_NE(parsed.error.find("is larger than 64 MiB"), std::string::npos) << parsed.error;

    // A file that cannot be opened is reported through the same error field, with the path as it
    // was given.
    const auto missing = desktop::readRecording("no-such-folder/bug.replay");
    EXPECT_FALSE(missing.recording);
    EXPECT_NE(missing.error.find("Cannot read the recording no-such-folder/bug.replay"),
              std::string::npos)
        << missing.error;
}

TEST(RecordingTest, Base64KeepsEveryByteAndRefusesWhatIsNotBase64) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    // Base64 works in groups of three bytes, so lengths 0 to 7 meet each padding case at least
    // twice: 3 bytes give 4 characters, 4 bytes give 8 with two padding signs.
    for (std::size_t length = 0; length <= 7; ++length) {
        // The slice ends at byte 249 whatever its length, so its values are 243 and up. These are
        // negative where char is signed, which would upset an encoder that shifts them
        // unconverted.
        const std::string bytes = all.substr(250 - length, length);
        const std::string text = desktop::base64Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(desktop::base64Decode(text), bytes) << length;
    }
    EXPECT_EQ(desktop::base64Decode(desktop::base64Encode(all)), all);
    EXPECT_EQ(desktop::base64Encode("{}"), "e30=");
    // In turn: padding missing, in the middle, in front, followed by more data, then a space, a
    // foreign character, and a single digit, whose six bits do not make a byte.
    for (const char* bad : {"e30", "e3=0", "=e30", "e30=e30=", "e3 0", "e30*", "e==="}) {
        EXPECT_FALSE(desktop::base64Decode(bad)) << bad;
    }
}

TEST(RecordingTest, AScriptGivesEachPassItsEventsAndClock) {
    const desktop::Recording recording = sample();
    desktop::RecordingScript script(recording);
    EXPECT_EQ(script.passes(), 42);
    std::vector<int> perPass;
    std::vector<int> steps;
    // Passes are asked for in rising order from 0, as in a replay, and each adds one entry to both
    // lists, so an index into them is a pass number.
    for (long pass = 0; pass < script.passes(); ++pass) {
        std::vector<InputEvent> events;
        script.eventsAt(pass, events);
        perPass.push_back(static_cast<int>(events.size()));
        steps.push_back(script.clockStepsAt(pass));
        // True for pass 41 alone, the last of 42 passes counted from 0.
        EXPECT_EQ(script.endsAfter(pass), pass == 41) << pass;
    }
    // Counts taken from sample(): three touches in pass 0, two in pass 3, two keys in pass 10 and
    // the quit in pass 41.
    EXPECT_EQ(perPass[0], 3);
    EXPECT_EQ(perPass[3], 2);
    EXPECT_EQ(perPass[10], 2);
    EXPECT_EQ(perPass[41], 1);
    EXPECT_EQ(perPass[2], 0);
    EXPECT_EQ(steps[1], 2);
    EXPECT_EQ(steps[19], 0);
    EXPECT_EQ(steps[2], 1);
    EXPECT_EQ(steps[41], 3600);

    // A run that crashed has no end: it is played a second past its last event.
    desktop::Recording crashed = sample();
    // Without an end the length comes from the last event, pass 41, plus 60 passes, which makes
    // 101.
    crashed.end.reset();
    EXPECT_EQ(desktop::RecordingScript(crashed).passes(), 41 + 60);
}

TEST(RecordingTest, TheWriterLeavesEveryFinishedPassOnDisk) {
    const testsupport::TemporaryFolder folder("orchard-writer");
    const fs::path path = folder / "writer.replay";
    // Opens the file afresh on each call while the writer still holds it, so it sees just what has
    // reached the file and nothing left in the writer's buffer.
    const auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    desktop::RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path.string(), error)) << error;
    // The start goes first, since events are read only after the "start" line.
    writer.writeStart(sample().start);
    writer.writeEvent(4, InputEvent::keyReleased(engine::KeyCode::Back));
    // Once this returns, the pass must be readable from the file, with neither finish nor the
    // writer's destructor having run.
    writer.endPass();
    // What a crash here would leave behind plays as a recording without its end.
    const auto cut = desktop::parseRecording(read());
    ASSERT_TRUE(cut.recording) << cut.error;
    EXPECT_EQ(cut.recording->events.size(), 1u);
    EXPECT_FALSE(cut.recording->end);

    // The sample's end counts 42 passes, which is past the event in pass 4, so the finished file
    // keeps the rule on where an end may stand.
    EXPECT_TRUE(writer.finish(*sample().end));
    const auto whole = desktop::parseRecording(read());
    ASSERT_TRUE(whole.recording) << whole.error;
    EXPECT_TRUE(whole.recording->end);

    // Opening in a folder that does not exist must return false and give a reason, not wait for
    // the first write to fail.
    desktop::RecordingWriter nowhere;
    EXPECT_FALSE(nowhere.open("no-such-folder/x.replay", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
