/*
 * Runs MixerAudio on the real SDL_mixer and compares its answers with the library's own channels,
 * volumes and chunks. Sound files are written once per suite into a shared folder, while each
 * fixture test opens its own player through resolver() and must close it again, since a second
 * open fails while the first player lives. The log sink fills logged_, which lets tests check that
 * a failure is reported once. The tests at the end work without the fixture and cover the silent
 * fallback, the pan gains and the resampler.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/MixerAudio.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Emits the lowest byte first, so 44100 in 4 bytes comes out as 44 AC 00 00. The count must not
// exceed 4, the width of the value.
void writeLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// A one-second mono 16-bit sine, written as a plain WAV file.
void writeToneWav(const fs::path& path) {
    constexpr std::uint32_t kRate = 22050;
    constexpr std::uint32_t kFrames = kRate;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The size field leaves out itself and the "RIFF" tag: 36 header bytes plus 44100 bytes of
    // samples give 44136.
    writeLittleEndian(out, 36 + kFrames * 2, 4);
    out.write("WAVEfmt ", 8);
    writeLittleEndian(out, 16, 4);
    writeLittleEndian(out, 1, 2);  // PCM
    writeLittleEndian(out, 1, 2);  // mono
    writeLittleEndian(out, kRate, 4);
    // Bytes per second, then bytes per frame, then bits per sample. All three must agree with the
    // mono 16-bit samples written below: 22050 frames of 2 bytes are 44100 bytes a second.
    writeLittleEndian(out, kRate * 2, 4);
    writeLittleEndian(out, 2, 2);
    writeLittleEndian(out, 16, 2);
    out.write("data", 4);
    writeLittleEndian(out, kFrames * 2, 4);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        double sample = 8000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate);
        // A negative double may not be cast directly to an unsigned type, so the sample becomes
        // int16_t first and is then reinterpreted as 16 unsigned bits.
        writeLittleEndian(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)), 2);
    }
}

// The folder is shared by the whole suite, but the player and the log are fresh for each test, so
// neither remembered failures nor loaded sounds carry over.
class AudioMixerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a sound card the tests still run on SDL's dummy output.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        folder_ = fs::temp_directory_path() / ("orchard-audio-" + std::to_string(getpid()));
        // GoogleTest runs this setup again for the derived format suite, in the same process and
        // so with the same folder name. Creating the folder and overwriting the files therefore
        // have to work on repeat.
        fs::create_directories(folder_);
        writeToneWav(folder_ / "tone.wav");
        fs::copy_file(fs::path(ORCHARD_SOURCE_DIR) / "tests/engine/media/data/AudioTone.mp3",
                      folder_ / "tone.mp3", fs::copy_options::overwrite_existing);
        // This name resolves but its contents do not decode, which is a different path from a name
        // with no file.
        std::ofstream(folder_ / "broken.mp3") << "this is not a sound";
    }
    static void TearDownTestSuite() {
        // With an error code, remove_all reports a failed cleanup there instead of throwing.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void SetUp() override {
        setLogSink([this](LogLevel, std::string_view tag, std::string_view message) {
            logged_.push_back(std::string(tag) + ": " + std::string(message));
        });
        mixer_ = MixerAudio::open(resolver());
        ASSERT_NE(mixer_, nullptr) << "the dummy audio device did not open";
    }
    void TearDown() override {
        // Closing the player here frees the audio device, without which the next SetUp could not
        // open one. The sink goes afterwards because it captures this fixture.
        mixer_.reset();
        setLogSink({});
    }

    // The lambda looks at folder_ on each call, so files that a test adds later are found too. A
    // name without a file gives an empty string.
    static AudioPathResolver resolver() {
        return [](const std::string& name) {
            fs::path path = folder_ / name;
            return fs::exists(path) ? path.string() : std::string();
        };
    }

    // Looping keeps the effect on its channel until it is stopped, so tests can inspect the
    // channel without racing the end of the sound.
    int playLoop(const std::string& name, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f) {
        return mixer_->playEffect(name, true, pitch, pan, gain);
    }

    // Static because SetUpTestSuite fills it before any fixture object exists.
    static inline fs::path folder_;
    std::unique_ptr<MixerAudio> mixer_;
    std::vector<std::string> logged_;
};

// Follows one track through its states, checking the player's answer next to SDL_mixer's own where
// the two could drift apart.
TEST_F(AudioMixerTest, Mp3MusicPausesResumesAndStops) {
    EXPECT_FALSE(mixer_->isMusicPlaying());
    mixer_->preloadMusic("tone.mp3");
    EXPECT_FALSE(mixer_->isMusicPlaying());

    mixer_->playMusic("tone.mp3", true);
    EXPECT_TRUE(mixer_->isMusicPlaying());
    EXPECT_NE(Mix_PlayingMusic(), 0);

    mixer_->pauseMusic();
    EXPECT_FALSE(mixer_->isMusicPlaying());
    // Mix_PlayingMusic ignores pausing, so Mix_PausedMusic is the call that confirms this state.
    EXPECT_NE(Mix_PausedMusic(), 0);

    mixer_->resumeMusic();
    EXPECT_TRUE(mixer_->isMusicPlaying());

    mixer_->stopMusic(false);
    EXPECT_FALSE(mixer_->isMusicPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // Resuming with nothing on does not bring the stopped track back.
    mixer_->resumeMusic();
    EXPECT_FALSE(mixer_->isMusicPlaying());

    mixer_->playMusic("tone.mp3", true);
    EXPECT_TRUE(mixer_->isMusicPlaying());
    // Unlike the earlier stop, this one also releases the track's data, and the play below must
    // load it again without complaint.
    mixer_->stopMusic(true);
    EXPECT_FALSE(mixer_->isMusicPlaying());
    mixer_->playMusic("tone.mp3", true);
    EXPECT_TRUE(mixer_->isMusicPlaying());
    EXPECT_THAT(logged_, ::testing::IsEmpty());
}

TEST_F(AudioMixerTest, PausingWithNothingPlayingLeavesTheNextTrackFree) {
    // If the player remembered this pause with no track on, the next track would start out paused.
    mixer_->pauseMusic();
    mixer_->playMusic("tone.mp3", true);
    EXPECT_TRUE(mixer_->isMusicPlaying());
}

TEST_F(AudioMixerTest, MusicVolumeClampsAndReachesTheMixer) {
    // The mixer column is the applied volume times MIX_MAX_VOLUME, which is 128, rounded to the
    // nearest step: 0.2 gives 25.6 and so 26, where cutting off the fraction would give 25. NaN
    // counts as silence.
    const struct {
        float asked;
        float applied;
        int mixer;
    } cases[] = {{0.2f, 0.2f, 26}, {1.0f, 1.0f, MIX_MAX_VOLUME},
                 {-1.0f, 0.0f, 0}, {4.0f, 1.0f, MIX_MAX_VOLUME},
                 {NAN, 0.0f, 0},   {0.5f, 0.5f, 64}};
    mixer_->playMusic("tone.mp3", true);
    for (const auto& c : cases) {
        mixer_->setMusicVolume(c.asked);
        EXPECT_FLOAT_EQ(mixer_->musicVolume(), c.applied) << c.asked;
        // Passing -1 reads the volume without changing it.
        EXPECT_EQ(Mix_VolumeMusic(-1), c.mixer) << c.asked;
    }
}

// Adds a file name parameter to the fixture. Only the TEST_P cases written for this class run once
// per file; the plain tests of the base are not repeated.
class AudioMixerFormatTest : public AudioMixerTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(AudioMixerFormatTest, EffectPlaysPausesResumesAndStops) {
    int id = playLoop(GetParam());
    ASSERT_NE(id, 0);
    int channel = mixer_->effectChannel(id);
    // A channel of -1 would mean that the id has no effect playing, and SDL_mixer reads -1 as all
    // channels, so the checks below need a real one.
    ASSERT_GE(channel, 0);
    EXPECT_NE(Mix_Playing(channel), 0);

    mixer_->pauseAllEffects();
    EXPECT_NE(Mix_Paused(channel), 0);
    // Music is not an effect: it keeps playing.
    mixer_->playMusic("tone.mp3", true);
    // Pausing is repeated with music on, to show that it reaches the effect channels alone.
    mixer_->pauseAllEffects();
    EXPECT_TRUE(mixer_->isMusicPlaying());

    mixer_->resumeAllEffects();
    EXPECT_EQ(Mix_Paused(channel), 0);
    EXPECT_NE(Mix_Playing(channel), 0);

    mixer_->stopEffect(id);
    EXPECT_EQ(Mix_Playing(channel), 0);
    // The id loses its channel as soon as the effect is stopped.
    EXPECT_EQ(mixer_->effectChannel(id), -1);
    EXPECT_THAT(logged_, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, AudioMixerFormatTest, ::testing::Values("tone.mp3", "tone.wav"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // suffixes, so the file names with their dots cannot be used as they
                             // are.
                             return std::string(info.param) == "tone.mp3" ? "Mp3" : "Wav";
                         });

// Ids have to differ from channel numbers: the second effect lands on the channel the first one
// left, yet gets a new id.
TEST_F(AudioMixerTest, EffectIdsStayUniqueWhenChannelsAreReused) {
    int first = playLoop("tone.wav");
    int channel = mixer_->effectChannel(first);
    mixer_->stopEffect(first);
    int second = playLoop("tone.wav");
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(mixer_->effectChannel(second), channel);
    // A stale id must not stop the effect now on its old channel.
    mixer_->stopEffect(first);
    EXPECT_NE(Mix_Playing(channel), 0);
    EXPECT_EQ(mixer_->effectChannel(first), -1);
}

TEST_F(AudioMixerTest, StopAllEffectsHaltsEveryChannel) {
    int a = playLoop("tone.wav");
    int b = playLoop("tone.mp3");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // With -1, Mix_Playing returns the number of channels in use, here one for each effect.
    EXPECT_EQ(Mix_Playing(-1), 2);
    mixer_->stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(mixer_->effectChannel(a), -1);
}

// The expected steps are gain times effects volume times 128: 0.5 * 0.5 gives 32, and raising the
// effects volume to 1.0 gives 64 for the same effect. The player must therefore keep each effect's
// own gain in order to work out its channel volume again.
TEST_F(AudioMixerTest, ChannelVolumeIsGainTimesEffectsVolume) {
    mixer_->setEffectsVolume(0.5f);
    int id = playLoop("tone.wav", 1.0f, 0.0f, 0.5f);
    int channel = mixer_->effectChannel(id);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(Mix_Volume(channel, -1), 32);

    // A new effects volume reaches effects already playing.
    mixer_->setEffectsVolume(1.0f);
    EXPECT_EQ(Mix_Volume(channel, -1), 64);
    // Out-of-range volumes are clamped before they are multiplied, so 7.0 acts as 1.0 and the
    // channel stays at 64.
    mixer_->setEffectsVolume(7.0f);
    EXPECT_FLOAT_EQ(mixer_->effectsVolume(), 1.0f);
    EXPECT_EQ(Mix_Volume(channel, -1), 64);
    mixer_->setEffectsVolume(-2.0f);
    EXPECT_FLOAT_EQ(mixer_->effectsVolume(), 0.0f);
    EXPECT_EQ(Mix_Volume(channel, -1), 0);

    // A gain outside 0..1 is clamped too.
    mixer_->setEffectsVolume(1.0f);
    int loud = playLoop("tone.wav", 1.0f, 0.0f, 3.0f);
    EXPECT_EQ(Mix_Volume(mixer_->effectChannel(loud), -1), MIX_MAX_VOLUME);
}

// A higher pitch is a shorter copy of the sound: pitch 2.0 halves the data and 0.5 doubles it. The
// effects loop, so all four channels still hold their chunks when they are read.
TEST_F(AudioMixerTest, PitchPlaysAResampledCopyOfTheRightLength) {
    int normal = playLoop("tone.wav");
    int higher = playLoop("tone.wav", 2.0f);
    int lower = playLoop("tone.wav", 0.5f);
    int again = playLoop("tone.wav", 2.0f);
    Mix_Chunk* normalChunk = Mix_GetChunk(mixer_->effectChannel(normal));
    Mix_Chunk* higherChunk = Mix_GetChunk(mixer_->effectChannel(higher));
    Mix_Chunk* lowerChunk = Mix_GetChunk(mixer_->effectChannel(lower));
    ASSERT_NE(normalChunk, nullptr);
    ASSERT_NE(higherChunk, nullptr);
    ASSERT_NE(lowerChunk, nullptr);
    EXPECT_NE(normalChunk, higherChunk);
    // alen is in bytes, and the tolerance of 8 leaves room for rounding to whole frames.
    EXPECT_NEAR(higherChunk->alen, normalChunk->alen / 2.0, 8.0);
    EXPECT_NEAR(lowerChunk->alen, normalChunk->alen * 2.0, 8.0);
    // Each pitch is resampled once.
    EXPECT_EQ(Mix_GetChunk(mixer_->effectChannel(again)), higherChunk);
}

TEST_F(AudioMixerTest, UnloadingAnEffectStopsItAndTheNextPlayLoadsItAgain) {
    mixer_->preloadEffect("tone.wav");
    int wav = playLoop("tone.wav");
    int mp3 = playLoop("tone.mp3");
    // The channel is noted before unloading, because afterwards effectChannel gives -1 for this
    // id.
    int wavChannel = mixer_->effectChannel(wav);
    mixer_->unloadEffect("tone.wav");
    EXPECT_EQ(Mix_Playing(wavChannel), 0);
    EXPECT_EQ(mixer_->effectChannel(wav), -1);
    // The other sound keeps its channel: unloading affects only the named file.
    EXPECT_GE(mixer_->effectChannel(mp3), 0);
    EXPECT_NE(playLoop("tone.wav"), 0);
    // Unloading a name that is not there does nothing.
    mixer_->unloadEffect("nothing.wav");
    EXPECT_THAT(logged_, ::testing::IsEmpty());
}

// Three kinds of request for the same missing name share one log line. Asking for missing music
// also leaves the current track playing instead of stopping it.
TEST_F(AudioMixerTest, MissingFileLogsOnceAndDoesNothing) {
    mixer_->playMusic("tone.mp3", true);
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(playLoop("nowhere.mp3"), 0);
        mixer_->playMusic("nowhere.mp3", true);
        mixer_->preloadEffect("nowhere.mp3");
    }
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(mixer_->isMusicPlaying());
    ASSERT_THAT(logged_, SizeIs(1));
    EXPECT_THAT(logged_[0], HasSubstr("nowhere.mp3"));

    mixer_->preloadMusic("elsewhere.mp3");
    // The limit of one line is per name, so a new name adds its own.
    EXPECT_THAT(logged_, SizeIs(2));
}

// The name is tried first as an effect and then as music, and the log still has one line, so the
// report is not repeated when the kind of use changes.
TEST_F(AudioMixerTest, UndecodableFileLogsOnceAndDoesNothing) {
    EXPECT_EQ(playLoop("broken.mp3"), 0);
    EXPECT_EQ(playLoop("broken.mp3"), 0);
    mixer_->playMusic("broken.mp3", true);
    EXPECT_FALSE(mixer_->isMusicPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);
    ASSERT_THAT(logged_, SizeIs(1));
    EXPECT_THAT(logged_[0], HasSubstr("broken.mp3"));
}

// Looping effects fill all kChannels channels, after which a play returns 0 and leaves the running
// effects alone. Two refusals with different files still make one line, so this message is not
// counted per name.
TEST_F(AudioMixerTest, EffectsBeyondTheChannelCountAreDroppedWithOneLogLine) {
    for (int i = 0; i < MixerAudio::kChannels; ++i) {
        ASSERT_NE(playLoop("tone.wav"), 0) << i;
    }
    EXPECT_EQ(playLoop("tone.wav"), 0);
    EXPECT_EQ(playLoop("tone.mp3"), 0);
    EXPECT_THAT(logged_, SizeIs(1));
    // Stopping the effects frees their channels, and plays work again.
    mixer_->stopAllEffects();
    EXPECT_NE(playLoop("tone.wav"), 0);
}

TEST_F(AudioMixerTest, SecondPlayerCannotTakeTheDeviceAndFallsBackToSilence) {
    EXPECT_EQ(MixerAudio::open(resolver()), nullptr);
    // Counted before openOrSilent below tries the device once more.
    EXPECT_THAT(logged_, SizeIs(1));
    auto fallback = MixerAudio::openOrSilent(resolver());
    EXPECT_NE(dynamic_cast<SilentAudio*>(fallback.get()), nullptr);
    // The first player still works.
    EXPECT_NE(playLoop("tone.wav"), 0);
}

TEST_F(AudioMixerTest, ClosingThePlayerFreesTheDeviceForTheNext) {
    playLoop("tone.wav");
    mixer_->playMusic("tone.mp3", true);
    // The old player must be gone before the next open. Assigning the new one directly would call
    // open while the old one still held the device.
    mixer_.reset();
    mixer_ = MixerAudio::open(resolver());
    ASSERT_NE(mixer_, nullptr);
    EXPECT_FALSE(mixer_->isMusicPlaying());
    EXPECT_NE(playLoop("tone.wav"), 0);
}

TEST_F(AudioMixerTest, DefaultResolverFindsSoundsThroughTheFileLookupQuietly) {
    fs::create_directories(folder_ / "sound");
    fs::copy_file(folder_ / "tone.wav", folder_ / "sound" / "click.wav",
                  fs::copy_options::overwrite_existing);
    // files() is shared by the process, so its roots and search paths are saved here and put back
    // below.
    const std::vector<std::string> oldRoots = files().assetRoots();
    const std::vector<std::string> oldPaths = files().searchPaths();
    files().setAssetRoots({folder_.string()});
    // Each search path is tried under the asset root, so click.wav is found in folder_/sound even
    // though "data" does not exist there.
    files().setSearchPaths({"data", "sound"});

    AudioPathResolver resolve = defaultAudioResolver();
    std::string found = resolve("click.wav");
    std::string missing = resolve("absent.wav");
    mixer_.reset();
    mixer_ = MixerAudio::open();
    ASSERT_NE(mixer_, nullptr);
    int id = playLoop("click.wav");
    EXPECT_EQ(playLoop("absent.wav"), 0);

    // The results are held in locals, so the lookup is restored before they are compared.
    files().setAssetRoots(oldRoots);
    files().setSearchPaths(oldPaths);
    EXPECT_EQ(fs::path(found), folder_ / "sound" / "click.wav");
    EXPECT_EQ(missing, "");
    EXPECT_NE(id, 0);
    // Only the player's own line about the missing sound: the lookup stays quiet.
    ASSERT_THAT(logged_, SizeIs(1));
    EXPECT_THAT(logged_[0], HasSubstr("absent.wav"));
}

TEST(AudioMixerNoDeviceTest, NoAudioDriverFallsBackToTheSilentPlayerWithOneLogLine) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because the setenv call below may invalidate the pointer that getenv
    // returned.
    std::string previous = saved != nullptr ? saved : "";
    setenv("SDL_AUDIODRIVER", "orchard-no-such-driver", 1);
    std::vector<std::string> logged;
    setLogSink([&logged](LogLevel, std::string_view, std::string_view message) {
        logged.emplace_back(message);
    });
    auto player = MixerAudio::openOrSilent(defaultAudioResolver());
    // The sink refers to the local vector, so it has to be removed before the test returns.
    setLogSink({});
    if (saved != nullptr) {
        setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    } else {
        // A variable that was unset must become unset again, since an empty value is not the same
        // thing to a reader of the environment.
        unsetenv("SDL_AUDIODRIVER");
    }
    auto* silent = dynamic_cast<SilentAudio*>(player.get());
    ASSERT_NE(silent, nullptr);
    EXPECT_THAT(logged, SizeIs(1));
    // It behaves like any player.
    player->playMusic("menu.mp3", true);
    EXPECT_FALSE(player->isMusicPlaying());
    // The silent player also goes through the resolver, and a name that it cannot find gives 0.
    EXPECT_EQ(player->playEffect("click.mp3", false, 1.0f, 0.0f, 1.0f), 0);
}

TEST(AudioPanTest, FarSideFadesAndTheCentreStaysFull) {
    // Only the side away from the sound fades, by one minus the amount of pan: at 0.5 the right
    // stays at 255 and the left gets 127.5, rounded to 128. Values beyond -1 and 1 act as the
    // ends, and NaN acts as the centre.
    const struct {
        float pan;
        int left;
        int right;
    } cases[] = {{0.0f, 255, 255},  {-1.0f, 255, 0}, {1.0f, 0, 255}, {0.5f, 128, 255},
                 {-0.5f, 255, 128}, {-7.0f, 255, 0}, {7.0f, 0, 255}, {NAN, 255, 255}};
    for (const auto& c : cases) {
        auto [left, right] = panGains(c.pan);
        EXPECT_EQ(left, c.left) << c.pan;
        EXPECT_EQ(right, c.right) << c.pan;
    }
}

// Samples are interleaved, so with two channels each pair of values is one frame.
struct ResampleCase {
    const char* name;
    std::vector<std::int16_t> in;
    int channels;
    double pitch;
    std::vector<std::int16_t> out;
};

// The expected values fit reading the input at frame i * pitch and blending the two nearest
// frames, up to the last input frame. At pitch 0.5 three frames are read at 0, 0.5, 1, 1.5 and 2,
// which gives five. In the stereo case the second frame is (0 + 100) / 2 = 50 on the left and (-10
// - 20) / 2 = -15 on the right.
TEST(AudioResampleTest, InterpolatesBetweenNeighbouringFrames) {
    const ResampleCase cases[] = {
        {"unchanged", {0, 100, 200, 300}, 1, 1.0, {0, 100, 200, 300}},
        {"octave up skips every other frame", {0, 100, 200, 300, 400}, 1, 2.0, {0, 200, 400}},
        {"octave down adds midpoints", {0, 100, 200}, 1, 0.5, {0, 50, 100, 150, 200}},
        {"stereo keeps channels apart",
         {0, -10, 100, -20, 200, -30},
         2,
         0.5,
         {0, -10, 50, -15, 100, -20, 150, -25, 200, -30}},
        {"single frame stays", {7}, 1, 3.0, {7}},
        {"empty input", {}, 1, 2.0, {}},
        {"bad pitch gives nothing", {1, 2}, 1, 0.0, {}},
        {"bad channel count gives nothing", {1, 2}, 0, 1.0, {}},
        // The midpoint -0.5 rounds away from zero.
        {"extremes do not wrap", {32767, -32768}, 1, 0.5, {32767, -1, -32768}},
    };
    for (const ResampleCase& c : cases) {
        EXPECT_EQ(resamplePcm16(c.in, c.channels, c.pitch), c.out) << c.name;
    }
}

}  // namespace
}  // namespace engine
