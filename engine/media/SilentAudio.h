#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/media/AudioEngine.h"

namespace engine {

enum class AudioOp {
    PreloadMusic,
    PlayMusic,
    StopMusic,
    PauseMusic,
    ResumeMusic,
    SetMusicVolume,
    PlayEffect,
    StopEffect,
    PauseAllEffects,
    ResumeAllEffects,
    StopAllEffects,
    PreloadEffect,
    UnloadEffect,
    SetEffectsVolume,
};

const char* toString(AudioOp op);

// One request, with its arguments exactly as asked (before any clamping). Fields an
// operation does not take keep their defaults.
struct AudioCall {
    AudioOp op = AudioOp::PlayEffect;
    std::string path;
    bool loop = false;
    float pitch = 1.0f;
    float pan = 0.0f;
    float gain = 1.0f;
    float volume = 0.0f;
    bool releaseData = false;
    // The effect a PlayEffect started (0 when it could not) or a StopEffect named.
    int effectId = 0;
    // The name did not resolve to a file, so the request changed nothing.
    bool missing = false;
};

// Plays nothing, records every request in order, and keeps the state a real player
// would. Effects played once have no length here, so they are over as soon as they
// start; looping effects and music stay on until stopped. With a resolver, names it
// cannot find are recorded as missing and change nothing, like the real player.
class SilentAudio : public AudioEngine {
public:
    explicit SilentAudio(AudioPathResolver resolver = {});

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return musicState_ == PlayState::Playing; }
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return musicVolume_; }

    int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return effectsVolume_; }

    const std::vector<AudioCall>& calls() const { return calls_; }
    // Forgets the recorded calls; the player's state stays as it is.
    void clear() { calls_.clear(); }

    PlayState musicState() const { return musicState_; }
    // The track playing or paused; "" when stopped.
    const std::string& currentMusic() const { return currentMusic_; }
    bool isMusicLoaded(const std::string& path) const { return loadedMusic_.count(path) > 0; }
    bool isMusicLooping() const { return musicLoops_; }
    PlayState effectState(int id) const;
    // Ids of the effects still on (playing or paused), in id order.
    std::vector<int> activeEffects() const;
    bool isEffectLoaded(const std::string& path) const { return loadedEffects_.count(path) > 0; }

private:
    struct ActiveEffect {
        std::string path;
        bool paused = false;
    };

    bool exists(const std::string& path) const;
    AudioCall& record(AudioOp op, const std::string& path = {});

    AudioPathResolver resolver_;
    std::vector<AudioCall> calls_;
    PlayState musicState_ = PlayState::Stopped;
    std::string currentMusic_;
    bool musicLoops_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::set<std::string> loadedMusic_;
    std::set<std::string> loadedEffects_;
    std::map<int, ActiveEffect> effects_;
    int lastEffectId_ = 0;
};

}  // namespace engine
