#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/media/AudioEngine.h"
#include "engine/media/SilentAudio.h"

namespace desktop {

// The sound player while the sound device is not open yet (it is opened after the first
// frame, as finding no device can take a tenth of a second). Requests made until then
// build up the state a player would be in, and that state goes to the real player when it
// comes: music asked for at launch starts then, paused if it was paused, at the volumes
// set; looping effects start again under the ids already handed out. Effects played once
// are dropped, their moment having passed.
class DeferredAudio final : public engine::AudioEngine {
public:
    DeferredAudio();
    ~DeferredAudio() override;

    // Hands everything over to the real player; from then on requests go straight to it.
    // Only the first call counts; nullptr is ignored.
    void attach(std::unique_ptr<engine::AudioEngine> player);
    bool isAttached() const { return player_ != nullptr; }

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

private:
    engine::AudioEngine& target() const;

    std::unique_ptr<engine::SilentAudio> pending_;
    std::unique_ptr<engine::AudioEngine> player_;
    // Ids handed out before the hand-over run up to this; the real player's ids are
    // shifted past it so that the two never meet.
    int firstIds_ = 0;
    // Looping effects started before the hand-over: our id to the real player's.
    std::map<int, int> carried_;
};

}  // namespace desktop
