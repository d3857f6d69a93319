#include <SDL.h>
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/MixerAudio.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A looping track we ship and the length of its score: the loop must come round after
// exactly that many bars of four beats.
struct MusicLoop {
    const char* name;
    const char* file;
    int bars;
    int bpm;
};

const MusicLoop kLoops[] = {
    {"Menu", "link_kais_bj1.mp3", 16, 100},
    {"Play", "link_youxi_bj.mp3", 16, 126},
};

void PrintTo(const MusicLoop& loop, std::ostream* out) {
    *out << loop.file;
}

// Below -60 dBFS counts as silence.
constexpr int kSilence = 33;

// Sets an environment variable for one test and puts the old value back afterwards, so
// the tests that share the process still get the driver they asked for.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The mixed output, recorded from the first chunk that has music in it. The mixer starts
// a track between two chunks, so sample 0 here is the track's first sample.
struct Recording {
    std::mutex mutex;
    std::condition_variable filled;
    std::vector<std::int16_t> samples;
    std::size_t wanted = 0;

    bool full() const { return samples.size() >= wanted; }

    static void postMix(void* user, Uint8* stream, int bytes) {
        auto* recording = static_cast<Recording*>(user);
        // The audio lock is held here and is recursive, so this is safe on the audio thread.
        if (Mix_PlayingMusic() == 0) {
            return;
        }
        std::lock_guard lock(recording->mutex);
        if (recording->full()) {
            return;
        }
        const auto* first = reinterpret_cast<const std::int16_t*>(stream);
        recording->samples.insert(recording->samples.end(), first,
                                  first + bytes / static_cast<int>(sizeof(std::int16_t)));
        if (recording->full()) {
            recording->filled.notify_all();
        }
    }
};

// Interleaved frames and what the checks below measure in them.
struct Frames {
    const std::vector<std::int16_t>& samples;
    int channels;

    int at(std::size_t frame, int channel) const {
        return samples[frame * static_cast<std::size_t>(channels) + channel];
    }
    int step(std::size_t frame) const {
        int largest = 0;
        for (int c = 0; c < channels; ++c) {
            largest = std::max(largest, std::abs(at(frame, c) - at(frame - 1, c)));
        }
        return largest;
    }
    std::size_t longestQuietRun(std::size_t from, std::size_t to) const {
        std::size_t longest = 0;
        std::size_t run = 0;
        for (std::size_t frame = from; frame < to; ++frame) {
            bool quiet = true;
            for (int c = 0; c < channels; ++c) {
                quiet = quiet && std::abs(at(frame, c)) <= kSilence;
            }
            run = quiet ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
    // Root mean square of the steps between neighbouring frames, leaving out one of them.
    double stepRms(std::size_t from, std::size_t to, std::size_t without) const {
        double sum = 0.0;
        std::size_t count = 0;
        for (std::size_t frame = from + 1; frame < to; ++frame) {
            if (frame != without) {
                sum += static_cast<double>(step(frame)) * step(frame);
                ++count;
            }
        }
        return count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
    }
};

class MusicLoopTest : public ::testing::TestWithParam<MusicLoop> {
protected:
    void SetUp() override {
        // The disk driver mixes as fast as it can write (and /dev/null takes it all at
        // once), so a whole pass of a track is recorded in a fraction of a second without
        // waiting for a sound card's clock.
        driver_.emplace("SDL_AUDIODRIVER", "disk");
        file_.emplace("SDL_DISKAUDIOFILE", "/dev/null");
        delay_.emplace("SDL_DISKAUDIODELAY", "0");
        setLogSink([this](LogLevel, std::string_view, std::string_view message) {
            logged_.emplace_back(message);
        });
        mixer_ = MixerAudio::open([](const std::string& name) {
            const fs::path path = fs::path(ORCHARD_ASSET_DIR) / "sound" / name;
            return fs::exists(path) ? path.string() : std::string();
        });
        ASSERT_NE(mixer_, nullptr) << "the disk audio device did not open";
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&frequency_, &format, &channels_), 0);
        ASSERT_EQ(format, AUDIO_S16SYS);
    }
    void TearDown() override {
        Mix_SetPostMix(nullptr, nullptr);
        mixer_.reset();
        setLogSink({});
        delay_.reset();
        file_.reset();
        driver_.reset();
    }

    // Plays the track looping through the player and records `frames` frames of it.
    std::vector<std::int16_t> record(const std::string& name, std::size_t frames) {
        recording_.wanted = frames * static_cast<std::size_t>(channels_);
        recording_.samples.reserve(recording_.wanted + 4096);
        Mix_SetPostMix(&Recording::postMix, &recording_);
        mixer_->playMusic(name, true);
        bool full = false;
        {
            std::unique_lock lock(recording_.mutex);
            // Only a device that stopped mixing altogether runs into this limit.
            full = recording_.filled.wait_for(lock, std::chrono::seconds(60),
                                              [this] { return recording_.full(); });
        }
        // Not under the recording's lock: the audio thread may hold the mixer's lock
        // while it waits for that one.
        Mix_SetPostMix(nullptr, nullptr);
        EXPECT_TRUE(full) << "the audio device stopped mixing";
        return std::move(recording_.samples);
    }

    std::optional<ScopedEnv> driver_;
    std::optional<ScopedEnv> file_;
    std::optional<ScopedEnv> delay_;
    std::vector<std::string> logged_;
    std::unique_ptr<MixerAudio> mixer_;
    Recording recording_;
    int frequency_ = 0;
    int channels_ = 0;
};

TEST_P(MusicLoopTest, LoopComesRoundAfterItsLastBarWithoutAGapOrAClick) {
    const MusicLoop& loop = GetParam();
    // Bars of four beats: frames = bars * 4 * 60 / bpm seconds at the device rate.
    const auto length = static_cast<std::size_t>(
        std::llround(static_cast<double>(loop.bars) * 240.0 * frequency_ / loop.bpm));
    const auto window = static_cast<std::size_t>(frequency_ / 20);
    const auto gap = static_cast<std::size_t>(frequency_ / 1000);

    const std::vector<std::int16_t> samples = record(loop.file, length + window);
    ASSERT_GE(samples.size(), (length + window) * channels_);
    EXPECT_TRUE(mixer_->isMusicPlaying()) << "a looping track stopped at its end";
    EXPECT_THAT(logged_, ::testing::IsEmpty());
    const Frames frames{samples, channels_};

    // No silence around the loop point: neither the track's own ends nor anything the
    // decoder or the player adds between two passes.
    EXPECT_LE(frames.longestQuietRun(length - window, length + window), gap)
        << "frames below -60 dBFS in a row around the loop point";
    // The last frame runs into the first no more abruptly than the music moves anyway,
    // measured over the 10 ms either side.
    const auto near = static_cast<std::size_t>(frequency_ / 100);
    const double rms = frames.stepRms(length - near, length + near, length);
    EXPECT_LE(frames.step(length), 3.0 * rms)
        << "the join jumps by " << frames.step(length) << " against steps of " << rms;
    // The second pass starts exactly where the score ends: no frame dropped or added.
    // mpg123 may round a sample differently after seeking back to the start.
    int largest = 0;
    for (std::size_t frame = 0; frame < window; ++frame) {
        for (int c = 0; c < channels_; ++c) {
            largest =
                std::max(largest, std::abs(frames.at(length + frame, c) - frames.at(frame, c)));
        }
    }
    EXPECT_LE(largest, 2) << "the second pass does not start at frame " << length;
}

INSTANTIATE_TEST_SUITE_P(ShippedMusic, MusicLoopTest, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<MusicLoop>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace engine
