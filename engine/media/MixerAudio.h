#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/AudioEngine.h"

namespace engine {

// The sound player over SDL_mixer: MP3 (and WAV, OGG, FLAC) music and effects.
// Effects are decoded once and kept by resolved path; a pitch other than 1.0 plays a
// resampled copy (also kept, per pitch in steps of 0.01), so pitch changes the length
// as well, like a tape played faster. A file that fails to decode is tried once: later
// plays are silent without reading it again (for an effect, until it is unloaded).
// Only one MixerAudio can own the device at a time.
class MixerAudio : public AudioEngine {
public:
    // Channels mixed at once; an effect asked for while all are busy does not play.
    static constexpr int kChannels = 32;

    // Opens the audio device; nullptr (after one log line) when there is none.
    static std::unique_ptr<MixerAudio> open(AudioPathResolver resolver = defaultAudioResolver());
    // The real player when the device opens, otherwise the silent one.
    static std::unique_ptr<AudioEngine> openOrSilent(
        AudioPathResolver resolver = defaultAudioResolver());

    struct State;
    // Only open() can make the key, so every player owns an open device.
    class Key {
        friend class MixerAudio;
        Key() = default;
    };
    MixerAudio(Key key, std::unique_ptr<State> state);
    ~MixerAudio() override;

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override;

    int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override;

    // The mixer channel an effect is playing on, -1 once it has ended or was stopped.
    int effectChannel(int id) const;

private:
    std::unique_ptr<State> state_;
};

// Left and right channel gains (0..255) for a pan from -1 (left) to 1 (right): the far
// side fades out while the near side stays full, so the centre loses nothing.
std::pair<std::uint8_t, std::uint8_t> panGains(float pan);

// Interleaved 16-bit samples played back `pitch` times faster, by linear interpolation
// between neighbouring frames. Used for effect pitch; exposed for its tests.
std::vector<std::int16_t> resamplePcm16(std::span<const std::int16_t> samples, int channels,
                                        double pitch);

}  // namespace engine
