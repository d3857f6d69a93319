#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

// Turns a sound's name into the path of a file to open; "" when there is no such file.
using AudioPathResolver = std::function<std::string(const std::string& name)>;

// The resolver every backend uses unless given another: the engine's file lookup.
AudioPathResolver defaultAudioResolver();

enum class PlayState { Stopped, Playing, Paused };

// The sound player: one background music track and any number of short effects.
// Sounds are named, not addressed by path; a backend resolves the name itself. A name
// that cannot be found or decoded is reported once and the call does nothing.
class AudioEngine {
public:
    AudioEngine() = default;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
    virtual ~AudioEngine() = default;

    // Music.
    virtual void preloadMusic(const std::string& path) = 0;
    // Starts the track from its beginning, replacing whatever music was on.
    virtual void playMusic(const std::string& path, bool loop) = 0;
    // releaseData also drops the decoded track, so the next play loads it again.
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // True while music plays; false when stopped, paused or finished.
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual float musicVolume() const = 0;

    // Effects. pitch 1.0 is the recorded pitch (2.0 an octave up), pan -1 (left) to 1
    // (right), gain 0 to 1, scaled by the effects volume. Returns the effect's id, 0 when
    // it could not play.
    virtual int playEffect(const std::string& path, bool loop, float pitch, float pan,
                           float gain) = 0;
    // Ids of effects that already ended are ignored.
    virtual void stopEffect(int id) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    // Stops every effect playing this sound and drops its data.
    virtual void unloadEffect(const std::string& path) = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;

    // Volumes and gains live in 0..1; anything else (NaN included) is pulled inside.
    static float clampUnit(float value);
    // Pan lives in -1..1; NaN is the centre.
    static float clampPan(float value);
    // Pitch lives in 0.25..4; zero, negative or NaN means no change (1.0).
    static float clampPitch(float value);
};

// The process-wide sound player. Before anything is installed it is the silent backend.
AudioEngine& audio();
// Replaces the process-wide player; nullptr goes back to the silent backend.
void installAudio(std::unique_ptr<AudioEngine> engine);

}  // namespace engine
