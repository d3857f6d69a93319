#include "engine/media/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/media/SilentAudio.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "audio";
constexpr int kFrequency = 44100;
constexpr int kChunkFrames = 1024;
// SDL's dummy driver plays nothing and sleeps a period between mixes, and closing the device
// waits for that sleep to end (46 ms or more at the usual period); a short one ends at once.
constexpr int kSilentDriverChunkFrames = 256;
// Pitches are cached in hundredths, so a slowly drifting pitch cannot grow the cache
// without bound.
constexpr int kPitchSteps = 100;

// SDL_mixer's state is process-wide. Device::open sets this flag and ~Device clears it, so a
// second player cannot open or close the mixer under the first.
std::atomic<bool> deviceOwned{false};

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
struct MusicDeleter {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
using MusicPtr = std::unique_ptr<Mix_Music, MusicDeleter>;

// Each step of bringing the device up is undone, in reverse order, by this one object.
class Device {
public:
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    static std::unique_ptr<Device> open() {
        if (deviceOwned.exchange(true)) {
            log(LogLevel::Error, kTag,
                "the audio device is already in use by another player; "
                "this one stays silent");
            return nullptr;
        }
        auto device = std::make_unique<Device>();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log(LogLevel::Warning, kTag,
                std::string("no audio device (") + SDL_GetError() + "); sound is off");
            return nullptr;
        }
        device->subsystem_ = true;
        int decoders = Mix_Init(MIX_INIT_MP3);
        device->decoders_ = true;
        if ((decoders & MIX_INIT_MP3) == 0) {
            log(LogLevel::Warning, kTag,
                std::string("MP3 decoding is unavailable (") + Mix_GetError() +
                    "); MP3 sounds will not play");
        }
        const char* driver = SDL_GetCurrentAudioDriver();
        const bool silentDriver = driver != nullptr && std::string_view(driver) == "dummy";
        if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2,
                          silentDriver ? kSilentDriverChunkFrames : kChunkFrames) != 0) {
            log(LogLevel::Warning, kTag,
                std::string("cannot open the audio device (") + Mix_GetError() + "); sound is off");
            return nullptr;
        }
        device->opened_ = true;
        Mix_AllocateChannels(MixerAudio::kChannels);
        return device;
    }

    ~Device() {
        if (opened_) {
            Mix_CloseAudio();
        }
        if (decoders_) {
            Mix_Quit();
        }
        if (subsystem_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        // Cleared last, so another player cannot begin opening while this one is still shutting
        // down.
        deviceOwned = false;
    }

private:
    bool subsystem_ = false;
    bool decoders_ = false;
    bool opened_ = false;
};

// Only MP3 (and plain WAV, for tools and tests) is ours. SDL_mixer would try every format it
// knows, and some of its loaders trust their headers: a 60-byte WAV claiming 3 GB of samples
// is allocated before it is read. So the bytes are checked first.
constexpr std::size_t kMaxSoundFileBytes = std::size_t{4} << 20;
// Bounds the walk over a file made of tiny chunks: 4 MiB of empty ones would take about 524,000
// steps. The format and data chunks must both turn up among the first 64.
constexpr int kMaxWavChunks = 64;

// Reads four bytes, lowest first, whatever the host's byte order: 10 00 00 00 in hex gives 16. The
// caller makes sure that at + 3 lies inside the string. Going through unsigned char keeps a byte
// such as 0xFF from being sign-extended into the higher bits.
std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t littleEndian16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A format chunk of plain samples that a decoder can divide by: the loaders take channels,
// rate and block size as given, and a zero among them stops the process (SIGFPE).
bool isPlainWavFormat(const std::string& bytes, std::size_t at, std::uint64_t length) {
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint16_t kFloat = 3;
    constexpr std::uint16_t kMostChannels = 8;
    constexpr std::uint32_t kHighestRate = 384000;
    if (length < 16) {
        return false;
    }
    const std::uint16_t tag = littleEndian16(bytes, at);
    const std::uint16_t channels = littleEndian16(bytes, at + 2);
    const std::uint32_t rate = littleEndian32(bytes, at + 4);
    const std::uint16_t blockAlign = littleEndian16(bytes, at + 12);
    const std::uint16_t bits = littleEndian16(bytes, at + 14);
    const bool sampleSize = tag == kPcm     ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                            : tag == kFloat ? (bits == 32 || bits == 64)
                                            : false;
    return sampleSize && channels >= 1 && channels <= kMostChannels && rate >= 1 &&
           rate <= kHighestRate && blockAlign == channels * (bits / 8);
}

// A RIFF WAVE file whose every chunk lies inside it, with a data chunk after a format
// chunk of plain samples (and no other format chunk).
bool isWholeWav(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    bool format = false;
    bool data = false;
    std::size_t at = 12;
    for (int chunk = 0; chunk < kMaxWavChunks && at + 8 <= bytes.size(); ++chunk) {
        const std::uint64_t length = littleEndian32(bytes, at + 4);
        if (length > bytes.size() - at - 8) {
            return false;
        }
        if (bytes.compare(at, 4, "fmt ") == 0) {
            if (format || !isPlainWavFormat(bytes, at + 8, length)) {
                return false;
            }
            format = true;
        }
        data = data || (format && bytes.compare(at, 4, "data") == 0);
        at += 8 + static_cast<std::size_t>(length) + (length % 2);
    }
    return format && data;
}

// Why a file is not played, or "" when it is an MP3 or a whole WAV of a sane size.
std::string soundFileFault(const std::string& path) {
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    if (stream == nullptr) {
        return "it cannot be opened";
    }
    const Sint64 size = SDL_RWsize(stream);
    // A negative size means SDL could not tell it. The limit is tested before the buffer is
    // allocated, so an oversized file costs no memory.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxSoundFileBytes) {
        SDL_RWclose(stream);
        return size < 0 ? "it cannot be read" : "it is larger than 4 MiB";
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const std::size_t read = bytes.empty() ? 0 : SDL_RWread(stream, bytes.data(), 1, bytes.size());
    SDL_RWclose(stream);
    // A short read delivers fewer bytes than the size promised, and the checks below must see just
    // those that arrived.
    bytes.resize(read);
    const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const bool id3 = bytes.size() >= 3 && bytes.compare(0, 3, "ID3") == 0;
    // An MP3 frame header opens with eleven set bits, 0xFF and the top three of the next byte: FF
    // FB passes, FF 1B does not. A tagged file begins with ID3 instead and has its frames further
    // on.
    const bool frameSync = bytes.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0;
    if (id3 || frameSync || isWholeWav(bytes)) {
        return {};
    }
    return "neither an MP3 nor a whole WAV";
}

// SDL_mixer's loaders that close the stream themselves do not on every failure (a file
// that looks like MIDI leaks it), so the stream is opened and closed here.
Mix_Chunk* loadChunk(const std::string& path) {
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    // The 0 tells SDL_mixer not to close the stream, so the close below is the only one.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    SDL_RWclose(stream);
    return chunk;
}

// A decoded effect. A resampled one owns its samples, which must outlive the chunk
// that points at them, so they are declared first.
struct Sound {
    // Stays empty for a sound at its recorded pitch, whose chunk owns the decoded data itself.
    std::vector<std::int16_t> samples;
    ChunkPtr chunk;
};

// Maps 0..1 to 0..MIX_MAX_VOLUME, which is 128, so 0.5 gives 64. Callers must pass a clamped
// value: SDL_mixer takes a negative volume as a question and leaves the setting alone.
int mixerVolume(float unit) {
    return static_cast<int>(std::lround(unit * MIX_MAX_VOLUME));
}

}  // namespace

struct MixerAudio::State {
    AudioPathResolver resolver;
    // Declared first so that it closes last, after every chunk and track is freed.
    std::unique_ptr<Device> device;

    // Keyed by resolved path, so two names for one file share a track. currentMusic is a key into
    // this map. It stays set when a track ends by itself, so stopMusic can still release the data.
    std::map<std::string, MusicPtr> music;
    std::string currentMusic;
    float musicVolume = 1.0f;

    // The int is the pitch in hundredths; {path, 100} is the recorded sound from which the other
    // steps are made.
    std::map<std::pair<std::string, int>, Sound> sounds;
    // Id of the last effect started on each channel, 0 for none. A slot is not cleared when its
    // effect ends by itself, so an id found here does not prove that the effect still plays.
    std::array<int, kChannels> channelEffect{};
    // Each effect's own gain, kept apart from the effects volume so that a volume change can be
    // applied again to sounds already playing.
    std::array<float, kChannels> channelGain{};
    int lastEffectId = 0;
    float effectsVolume = 1.0f;

    std::set<std::string> reported;
    // Resolved paths that did not decode. Decoding is not retried on every play: each try
    // costs a file read and leaks inside SDL_mixer, and the file will not have changed.
    // Unloading an effect forgets its failure, so a replaced file can be tried again.
    std::set<std::string> failedSounds;
    std::set<std::string> failedMusic;
    // These two flags log once in the player's lifetime, as they concern the device and not a
    // single name.
    bool reportedBusy = false;
    bool reportedFormat = false;

    // Logs a problem with one name once, however often the name is asked for.
    void reportOnce(const std::string& name, const std::string& message) {
        // The set is shared by all kinds of failure, for music and effects alike, so one name gets
        // one line in total.
        if (reported.insert(name).second) {
            log(LogLevel::Warning, kTag, message);
        }
    }

    std::string resolve(const std::string& name) {
        // An unset resolver counts as finding nothing, so callers need to test just for an empty
        // path.
        std::string path = resolver ? resolver(name) : std::string();
        if (path.empty()) {
            reportOnce(name, "sound \"" + name + "\" was not found; it is not played");
        }
        return path;
    }

    // Returns a pointer owned by the cache, or null when the track cannot be played. It stays
    // valid until stopMusic releases that track or the player is destroyed, so callers must not
    // free it.
    Mix_Music* loadMusic(const std::string& name, const std::string& path) {
        auto found = music.find(path);
        if (found != music.end()) {
            return found->second.get();
        }
        if (failedMusic.count(path) != 0) {
            return nullptr;
        }
        if (const std::string fault = soundFileFault(path); !fault.empty()) {
            failedMusic.insert(path);
            reportOnce(name,
                       "cannot decode music \"" + path + "\" (" + fault + "); it is not played");
            return nullptr;
        }
        MusicPtr loaded(Mix_LoadMUS(path.c_str()));
        if (!loaded) {
            failedMusic.insert(path);
            reportOnce(name, "cannot decode music \"" + path + "\" (" + Mix_GetError() +
                                 "); it is not played");
            return nullptr;
        }
        return music.emplace(path, std::move(loaded)).first->second.get();
    }

    // Looks for the wanted pitch, then the recorded sound, then the file, and caches what it makes
    // on the way: a first play at 1.5 leaves two entries, steps 100 and 150. Callers pass a pitch
    // within 0.25..4, which gives steps 25 to 400, so one path holds at most 376 entries.
    Mix_Chunk* loadSound(const std::string& name, const std::string& path, float pitch) {
        // Rounds to the nearest hundredth: 1.004 becomes step 100 and plays the recorded chunk
        // without a copy, while 1.006 becomes step 101.
        int step = static_cast<int>(std::lround(pitch * kPitchSteps));
        auto found = sounds.find({path, step});
        if (found != sounds.end()) {
            return found->second.chunk.get();
        }
        Mix_Chunk* base = nullptr;
        auto baseFound = sounds.find({path, kPitchSteps});
        if (baseFound != sounds.end()) {
            base = baseFound->second.chunk.get();
        } else {
            // Failures are noted per path, not per pitch, because each pitch starts from the same
            // recorded sound.
            if (failedSounds.count(path) != 0) {
                return nullptr;
            }
            if (const std::string fault = soundFileFault(path); !fault.empty()) {
                failedSounds.insert(path);
                reportOnce(
                    name, "cannot decode sound \"" + path + "\" (" + fault + "); it is not played");
                return nullptr;
            }
            ChunkPtr loaded(loadChunk(path));
            if (!loaded) {
                failedSounds.insert(path);
                reportOnce(name, "cannot decode sound \"" + path + "\" (" + Mix_GetError() +
                                     "); it is not played");
                return nullptr;
            }
            // The chunk's address does not change when its ownership moves into the map on the
            // next line.
            base = loaded.get();
            sounds[{path, kPitchSteps}].chunk = std::move(loaded);
        }
        if (step == kPitchSteps) {
            return base;
        }
        int frequency = 0;
        int channels = 0;
        Uint16 format = 0;
        // Loaded chunks are in the device's format, and the resampler reads native 16-bit samples;
        // other data read that way would come out as noise. Falling back to the recorded sound
        // keeps the effect audible.
        if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS ||
            channels <= 0) {
            if (!reportedFormat) {
                reportedFormat = true;
                log(LogLevel::Warning, kTag,
                    "the audio device is not 16-bit; effects play at their recorded pitch");
            }
            return base;
        }
        return resampled(path, step, *base, channels);
    }

    Mix_Chunk* resampled(const std::string& path, int step, const Mix_Chunk& base, int channels) {
        // alen counts bytes, so a 400-byte chunk gives 200 samples, which in stereo are 100
        // frames.
        std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(base.abuf),
                                              base.alen / sizeof(std::int16_t));
        Sound sound;
        // The pitch is rebuilt from the step, not taken from the caller, so the copy matches its
        // cache key whichever pitch asked for it first: 1.504 and 1.5 both give 150 / 100.
        sound.samples = resamplePcm16(samples, channels, static_cast<double>(step) / kPitchSteps);
        if (sound.samples.empty()) {
            return nullptr;
        }
        // Mix_QuickLoad_RAW borrows the buffer without copying it. The vector must not be resized
        // afterwards, and freeing the chunk leaves the samples to the vector.
        sound.chunk.reset(
            Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound.samples.data()),
                              static_cast<Uint32>(sound.samples.size() * sizeof(std::int16_t))));
        if (!sound.chunk) {
            return nullptr;
        }
        // Moving a vector hands over its buffer in place, so the chunk still points at the right
        // samples once the Sound is in the map.
        return sounds.emplace(std::pair{path, step}, std::move(sound)).first->second.chunk.get();
    }

    void applyVolume(int channel) {
        // The two factors multiply: a gain of 0.5 under an effects volume of 0.5 sets 0.25 * 128 =
        // 32.
        Mix_Volume(channel, mixerVolume(channelGain[channel] * effectsVolume));
    }
};

std::pair<std::uint8_t, std::uint8_t> panGains(float pan) {
    float side = AudioEngine::clampPan(pan);
    auto gain = [](float unit) { return static_cast<std::uint8_t>(std::lround(255.0f * unit)); };
    // Pan 0.5 gives left 0.5 and right min(1, 1.5) = 1, which is {128, 255} after rounding. Pan 0
    // gives {255, 255} and pan -1 gives {255, 0}.
    return {gain(std::min(1.0f, 1.0f - side)), gain(std::min(1.0f, 1.0f + side))};
}

std::vector<std::int16_t> resamplePcm16(std::span<const std::int16_t> samples, int channels,
                                        double pitch) {
    // The negated comparison refuses a NaN pitch too. An empty result means nothing could be made,
    // and State::resampled turns it into a null chunk.
    if (channels <= 0 || !(pitch > 0.0)) {
        return {};
    }
    // Integer division drops an incomplete last frame: 7 samples in stereo are 3 frames.
    std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    if (frames == 0) {
        return {};
    }
    // Sized so that the last position does not pass the last input frame. Five frames at pitch 2
    // give 4 / 2 + 1 = 3 outputs, at 0, 2 and 4; at pitch 0.5 they give 9, also ending at 4.
    auto outFrames = static_cast<std::size_t>(static_cast<double>(frames - 1) / pitch) + 1;
    std::vector<std::int16_t> out(outFrames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < outFrames; ++i) {
        double position = static_cast<double>(i) * pitch;
        auto first = std::min(static_cast<std::size_t>(position), frames - 1);
        // On the final frame both neighbours are that same frame, so nothing is read past the end.
        std::size_t second = std::min(first + 1, frames - 1);
        double fraction = position - static_cast<double>(first);
        for (int c = 0; c < channels; ++c) {
            double a = samples[first * channels + c];
            double b = samples[second * channels + c];
            // The result lies between a and b, so it fits 16 bits without clipping: 100 and 200 at
            // fraction 0.25 give 125. Both neighbours use the same c, which keeps the interleaved
            // channels apart.
            out[i * channels + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * fraction));
        }
    }
    return out;
}

std::unique_ptr<MixerAudio> MixerAudio::open(AudioPathResolver resolver) {
    auto device = Device::open();
    if (!device) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->resolver = std::move(resolver);
    state->device = std::move(device);
    return std::make_unique<MixerAudio>(Key{}, std::move(state));
}

std::unique_ptr<AudioEngine> MixerAudio::openOrSilent(AudioPathResolver resolver) {
    // Passes a copy, because the silent player below still needs the resolver when opening fails.
    if (auto mixer = open(resolver)) {
        return mixer;
    }
    return std::make_unique<SilentAudio>(std::move(resolver));
}

MixerAudio::MixerAudio(Key /*only open() builds one*/, std::unique_ptr<State> state)
    : state_(std::move(state)) {
    // The music volume is SDL_mixer's own process-wide setting, so it is brought into line with
    // the stored value at once.
    Mix_VolumeMusic(mixerVolume(state_->musicVolume));
}

MixerAudio::~MixerAudio() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
}

void MixerAudio::preloadMusic(const std::string& path) {
    std::string resolved = state_->resolve(path);
    if (!resolved.empty()) {
        state_->loadMusic(path, resolved);
    }
}

void MixerAudio::playMusic(const std::string& path, bool loop) {
    std::string resolved = state_->resolve(path);
    if (resolved.empty()) {
        return;
    }
    Mix_Music* music = state_->loadMusic(path, resolved);
    if (music == nullptr) {
        return;
    }
    if (Mix_PlayMusic(music, loop ? -1 : 0) != 0) {
        state_->reportOnce(path, "cannot play music \"" + resolved + "\" (" + Mix_GetError() + ")");
        return;
    }
    // Set after a successful start, and to the path rather than the name, since stopMusic uses it
    // as the key to erase.
    state_->currentMusic = resolved;
}

void MixerAudio::stopMusic(bool releaseData) {
    Mix_HaltMusic();
    // Halting comes first so that the track is idle when it is freed, and the key is cleared last
    // because the erase needs it.
    if (releaseData) {
        state_->music.erase(state_->currentMusic);
    }
    state_->currentMusic.clear();
}

void MixerAudio::pauseMusic() {
    if (Mix_PlayingMusic() != 0) {
        Mix_PauseMusic();
    }
}

void MixerAudio::resumeMusic() {
    // Mix_PlayingMusic is non-zero for a paused track as well, so this test lets one through.
    if (Mix_PlayingMusic() != 0) {
        Mix_ResumeMusic();
    }
}

bool MixerAudio::isMusicPlaying() const {
    return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void MixerAudio::setMusicVolume(float volume) {
    // The clamped float is stored, not read back from the mixer, so musicVolume returns 0.3 where
    // the mixer holds the rounded 38 of 128.
    state_->musicVolume = clampUnit(volume);
    Mix_VolumeMusic(mixerVolume(state_->musicVolume));
}

float MixerAudio::musicVolume() const {
    return state_->musicVolume;
}

int MixerAudio::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    std::string resolved = state_->resolve(path);
    if (resolved.empty()) {
        return 0;
    }
    // Loading comes before the search for a channel, so an effect dropped because all are busy
    // still leaves its sound cached for the next try.
    Mix_Chunk* chunk = state_->loadSound(path, resolved, clampPitch(pitch));
    if (chunk == nullptr) {
        return 0;
    }
    // The -1 searches all channels. A paused channel counts as busy, so paused effects keep
    // theirs. The result is checked before it indexes the per-channel arrays.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0 || channel >= kChannels) {
        if (!state_->reportedBusy) {
            state_->reportedBusy = true;
            log(LogLevel::Warning, kTag,
                "all " + std::to_string(kChannels) +
                    " effect channels are busy; further effects are dropped until one ends");
        }
        return 0;
    }
    // Volume and panning are set before the channel starts, so no frame plays with the
    // previous effect's settings.
    state_->channelGain[channel] = clampUnit(gain);
    state_->applyVolume(channel);
    auto [left, right] = panGains(pan);
    Mix_SetPanning(channel, left, right);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        state_->reportOnce(path, "cannot play sound \"" + resolved + "\" (" + Mix_GetError() + ")");
        return 0;
    }
    // Ids run from 1 to INT_MAX and then start again at 1, which avoids signed overflow and keeps
    // 0 free to mean that nothing played.
    state_->lastEffectId = state_->lastEffectId == INT_MAX ? 1 : state_->lastEffectId + 1;
    // Overwrites the id of whatever used the channel before, so that old id is no longer found.
    state_->channelEffect[channel] = state_->lastEffectId;
    return state_->lastEffectId;
}

int MixerAudio::effectChannel(int id) const {
    // 0 marks empty slots in channelEffect, so a search for it would match an unused channel.
    if (id == 0) {
        return -1;
    }
    auto found = std::find(state_->channelEffect.begin(), state_->channelEffect.end(), id);
    if (found == state_->channelEffect.end()) {
        return -1;
    }
    int channel = static_cast<int>(found - state_->channelEffect.begin());
    // A paused effect still counts as playing here, so it can be stopped by its id.
    return Mix_Playing(channel) != 0 ? channel : -1;
}

void MixerAudio::stopEffect(int id) {
    int channel = effectChannel(id);
    if (channel >= 0) {
        Mix_HaltChannel(channel);
        state_->channelEffect[channel] = 0;
    }
}

void MixerAudio::pauseAllEffects() {
    // SDL_mixer marks a paused channel with the tick count, so a pause in a millisecond
    // whose count reads 0 (just after SDL starts) would be lost.
    if (SDL_GetTicks() == 0) {
        SDL_Delay(1);
    }
    Mix_Pause(-1);
}

void MixerAudio::resumeAllEffects() {
    Mix_Resume(-1);
}

void MixerAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
    state_->channelEffect.fill(0);
}

void MixerAudio::preloadEffect(const std::string& path) {
    std::string resolved = state_->resolve(path);
    if (!resolved.empty()) {
        // Loads the recorded sound, the base for other pitches; a pitched copy is still made at
        // its first play.
        state_->loadSound(path, resolved, 1.0f);
    }
}

void MixerAudio::unloadEffect(const std::string& path) {
    // Calls the resolver directly, not through resolve(), so unloading a name without a file logs
    // nothing.
    std::string resolved = state_->resolver ? state_->resolver(path) : std::string();
    if (resolved.empty()) {
        return;
    }
    state_->failedSounds.erase(resolved);
    // Freeing a chunk halts the channels playing it.
    std::erase_if(state_->sounds,
                  [&resolved](const auto& entry) { return entry.first.first == resolved; });
}

void MixerAudio::setEffectsVolume(float volume) {
    state_->effectsVolume = clampUnit(volume);
    for (int channel = 0; channel < kChannels; ++channel) {
        // Idle channels are skipped, since playEffect sets a channel's volume before starting it.
        if (Mix_Playing(channel) != 0) {
            state_->applyVolume(channel);
        }
    }
}

float MixerAudio::effectsVolume() const {
    return state_->effectsVolume;
}

}  // namespace engine
