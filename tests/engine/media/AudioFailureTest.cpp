/*
 * Feeds damaged sound files to MixerAudio and checks that each failure is logged once, remembered
 * and kept silent. The fixture opens the mixer on a temporary folder and collects log lines. Each
 * test writes a broken file, tries it several times, then puts a good file under the same name: if
 * the name stays silent, the file was not read again. For effects, unloading clears the remembered
 * failure and lets the good file play.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/MixerAudio.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Writes the lowest byte first, as WAV headers need: 22050 is 0x5622, so two bytes give 0x22,
// 0x56. Higher bytes that do not fit are dropped, and bytes may be at most 4, because shifting a
// 32-bit value by 32 is undefined.
std::string littleEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return out;
}

// A tenth of a second of mono 16-bit silence-ish tone, as a plain WAV file.
std::string toneWav() {
    constexpr std::uint32_t kRate = 22050;
    // 2205 frames of 2 bytes make 4410 bytes of data. The RIFF size counts what follows its own
    // field, 36 header bytes plus the data, so 4446.
    constexpr std::uint32_t kFrames = kRate / 10;
    std::string wav = "RIFF" + littleEndian(36 + kFrames * 2, 4) + "WAVEfmt " +
                      littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(1, 2) +
                      littleEndian(kRate, 4) + littleEndian(kRate * 2, 4) + littleEndian(2, 2) +
                      littleEndian(16, 2) + "data" + littleEndian(kFrames * 2, 4);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        const double sample = 6000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate);
        // Going through int16 and then uint16 keeps the bit pattern of negative samples: -1
        // becomes 0xffff and is written as two 0xff bytes.
        wav += littleEndian(static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)), 2);
    }
    return wav;
}

// A file that cannot be opened gives an empty string, not an error, so callers have to check what
// they got.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct BrokenSound {
    const char* name;
    // A std::string because the contents may hold zero bytes; entries with zeros in a literal pass
    // the length too, or the text would end at the first one.
    std::string bytes;
};

// A WAV with the given format chunk and a short data chunk of silence.
std::string wavWithFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                          std::uint16_t blockAlign, std::uint16_t bits) {
    // The RIFF size of 40 is 4 for "WAVE", 24 for the format chunk with its header and 12 for the
    // data chunk with its 4 bytes. The sizes are thus consistent, and only the format fields
    // passed in can be at fault.
    return "RIFF" + littleEndian(40, 4) + "WAVEfmt " + littleEndian(16, 4) + littleEndian(tag, 2) +
           littleEndian(channels, 2) + littleEndian(rate, 4) + littleEndian(rate * blockAlign, 4) +
           littleEndian(blockAlign, 2) + littleEndian(bits, 2) + "data" + littleEndian(4, 4) +
           std::string(4, '\0');
}

// Each fails a different way inside SDL_mixer; the MIDI-looking one used to leak the
// file's stream on every try.
const std::vector<BrokenSound>& brokenSounds() {
    // Built on the first call and kept until exit, so both tests share one list and references or
    // iterators into it stay valid between calls.
    static const std::vector<BrokenSound> sounds = {
        {"text.wav", "this is not a sound"},
        {"midi-looking.mid", std::string("MThd\0\0\0\6", 8)},
        {"no-data.wav", "RIFF" + littleEndian(36, 4) + "WAVEfmt " + littleEndian(16, 4) +
                            littleEndian(1, 2) + littleEndian(1, 2)},
        {"id3-only.mp3", std::string("ID3\3\0\0\0\0\0\20garbagegarbagegarbage", 31)},
        // Its data chunk claims 3 GB; the loader would allocate that before reading.
        {"claims-3gb.wav", "RIFF" + littleEndian(836, 4) + "WAVEfmt " + littleEndian(16, 4) +
                               littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(22050, 4) +
                               littleEndian(44100, 4) + littleEndian(2, 2) + littleEndian(16, 2) +
                               "data" + littleEndian(0xB4000320u, 4) + std::string(32, '\0')},
        {"empty.ogg", ""},
        // Format chunks a decoder would divide by or trust: the first crashed the music
        // loader with SIGFPE.
        {"zero-channels.wav",
         fileText(fs::path(ORCHARD_SOURCE_DIR) / "tests/engine/media/data/zero-channels.wav")},
        {"zero-channels-built.wav", wavWithFormat(1, 0, 22050, 2, 16)},
        {"zero-rate.wav", wavWithFormat(1, 1, 0, 2, 16)},
        {"zero-bits.wav", wavWithFormat(1, 1, 22050, 0, 0)},
        {"zero-block.wav", wavWithFormat(1, 2, 22050, 0, 16)},
        {"odd-block.wav", wavWithFormat(1, 2, 22050, 3, 16)},
        {"many-channels.wav", wavWithFormat(1, 255, 22050, 510, 16)},
        {"twelve-bits.wav", wavWithFormat(1, 1, 22050, 2, 12)},
        {"adpcm.wav", wavWithFormat(2, 1, 22050, 256, 4)},
        {"short-format.wav", "RIFF" + littleEndian(34, 4) + "WAVEfmt " + littleEndian(10, 4) +
                                 littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(22050, 4) +
                                 littleEndian(0, 2) + "data" + littleEndian(4, 4) +
                                 std::string(4, '\0')},
        {"data-before-format.wav", "RIFF" + littleEndian(40, 4) + "WAVEdata" + littleEndian(4, 4) +
                                       std::string(4, '\0') + "fmt " + littleEndian(16, 4) +
                                       littleEndian(1, 2) + littleEndian(1, 2) +
                                       littleEndian(22050, 4) + littleEndian(44100, 4) +
                                       littleEndian(2, 2) + littleEndian(16, 2)},
    };
    return sounds;
}

class AudioFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a driver already set in the environment; the dummy one is only a
        // default that needs no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The process id separates test programs running at once, and the counter separates tests
        // within one process.
        static int counter = 0;
        folder_ = fs::temp_directory_path() / ("orchard-audio-failure-" + std::to_string(getpid()) +
                                               "-" + std::to_string(++counter));
        fs::create_directories(folder_);
        // Installed before the mixer opens, so messages from opening are collected too. The sink
        // captures this and must be removed before the fixture is destroyed.
        setLogSink([this](LogLevel, std::string_view tag, std::string_view message) {
            logged_.push_back(std::string(tag) + ": " + std::string(message));
        });
        // The name is looked up on disk at each call, so a file written later in a test can be
        // found without opening the mixer again.
        mixer_ = MixerAudio::open([this](const std::string& name) {
            const fs::path path = folder_ / name;
            return fs::exists(path) ? path.string() : std::string();
        });
        ASSERT_NE(mixer_, nullptr) << "the dummy audio device did not open";
    }
    void TearDown() override {
        // The mixer goes first, while the sink and the folder its files came from still exist.
        // Removing the folder takes an error code, so a failed clean-up does not throw.
        mixer_.reset();
        setLogSink({});
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the mixer is asked for it. An existing file of that name is replaced.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    // Counts lines, not occurrences. Lines pile up over a whole test, so the name is what
    // separates one sound from the next, and no sound's name may be contained in another's.
    std::size_t linesNaming(const std::string& name) const {
        std::size_t count = 0;
        for (const std::string& line : logged_) {
            count += line.find(name) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    fs::path folder_;
    std::vector<std::string> logged_;
    std::unique_ptr<MixerAudio> mixer_;
};

TEST_F(AudioFailureTest, BrokenEffectIsDecodedOnceLoggedOnceAndSilentUntilUnloaded) {
    for (const BrokenSound& sound : brokenSounds()) {
        SCOPED_TRACE(sound.name);
        write(sound.name, sound.bytes);
        mixer_->preloadEffect(sound.name);
        // Changing the pitch must not lead to a new attempt: the failure belongs to the name,
        // whatever pitch is asked for. A result of 0 means nothing was started.
        for (float pitch : {1.0f, 1.5f, 1.0f, 0.5f}) {
            EXPECT_EQ(mixer_->playEffect(sound.name, false, pitch, 0.0f, 1.0f), 0);
        }
        // One preload and four plays together leave a single line.
        EXPECT_EQ(linesNaming(sound.name), 1u) << ::testing::PrintToString(logged_);
        EXPECT_THAT(logged_.back(), HasSubstr("cannot decode sound"));

        // A good file in its place shows whether the broken one was read again: it was
        // not, so the effect stays silent...
        write(sound.name, toneWav());
        EXPECT_EQ(mixer_->playEffect(sound.name, false, 1.0f, 0.0f, 1.0f), 0);
        // ...until it is unloaded, which forgets the failure along with the data.
        mixer_->unloadEffect(sound.name);
        // The good file is a WAV even under names such as empty.ogg, so this also needs the
        // decoder to be chosen by content and not by extension.
        EXPECT_NE(mixer_->playEffect(sound.name, false, 1.0f, 0.0f, 1.0f), 0);
        EXPECT_EQ(linesNaming(sound.name), 1u);
        // Ends the tone here so that it does not run on into the next sound's checks.
        mixer_->stopAllEffects();
    }
}

TEST_F(AudioFailureTest, BrokenMusicIsDecodedOnceAndLoggedOnce) {
    const std::string goodMp3 =
        fileText(fs::path(ORCHARD_SOURCE_DIR) / "tests/engine/media/data/AudioTone.mp3");
    // Without this, a missing MP3 would make the last check of each pass meaningless, since an
    // empty file would not play either.
    ASSERT_FALSE(goodMp3.empty());
    const auto& sounds = brokenSounds();
    const auto repro = std::find_if(sounds.begin(), sounds.end(), [](const BrokenSound& sound) {
        return std::string_view(sound.name) == "zero-channels.wav";
    });
    // 48 bytes is a RIFF size of 40 plus the 8 bytes before it. A file that could not be read
    // would have size 0 and stop the test here.
    ASSERT_EQ(repro->bytes.size(), 48u) << "the reported file is in the tests";
    for (const BrokenSound& sound : brokenSounds()) {
        SCOPED_TRACE(sound.name);
        mixer_->stopMusic(true);
        write(sound.name, sound.bytes);
        mixer_->preloadMusic(sound.name);
        for (int i = 0; i < 3; ++i) {
            mixer_->playMusic(sound.name, true);
            EXPECT_FALSE(mixer_->isMusicPlaying());
        }
        EXPECT_EQ(linesNaming(sound.name), 1u) << ::testing::PrintToString(logged_);
        write(sound.name, goodMp3);
        // The file on disk is now good, but the name was not unloaded, so the remembered failure
        // still applies and nothing plays.
        mixer_->playMusic(sound.name, true);
        EXPECT_FALSE(mixer_->isMusicPlaying());
    }
}

}  // namespace
}  // namespace engine
