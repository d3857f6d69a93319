/*
 * Stands in for a player by writing down each request and updating plain state, with no sound
 * output. Every operation first appends an AudioCall through record, then changes the music fields
 * or the effect map, so a request that fails or has no effect is still listed. Music is a single
 * track with a three-way state, while effects_ holds looping effects by id. Loaded names are kept
 * in two separate sets, one for music and one for effects.
 */
#include "engine/media/SilentAudio.h"

#include <climits>
#include <utility>

namespace engine {

const char* toString(AudioOp op) {
    switch (op) {
        case AudioOp::PreloadMusic:
            return "PreloadMusic";
        case AudioOp::PlayMusic:
            return "PlayMusic";
        case AudioOp::StopMusic:
            return "StopMusic";
        case AudioOp::PauseMusic:
            return "PauseMusic";
        case AudioOp::ResumeMusic:
            return "ResumeMusic";
        case AudioOp::SetMusicVolume:
            return "SetMusicVolume";
        case AudioOp::PlayEffect:
            return "PlayEffect";
        case AudioOp::StopEffect:
            return "StopEffect";
        case AudioOp::PauseAllEffects:
            return "PauseAllEffects";
        case AudioOp::ResumeAllEffects:
            return "ResumeAllEffects";
        case AudioOp::StopAllEffects:
            return "StopAllEffects";
        case AudioOp::PreloadEffect:
            return "PreloadEffect";
        case AudioOp::UnloadEffect:
            return "UnloadEffect";
        case AudioOp::SetEffectsVolume:
            return "SetEffectsVolume";
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new operation is missing above.
    return "?";
}

SilentAudio::SilentAudio(AudioPathResolver resolver) : resolver_(std::move(resolver)) {}

// Without a resolver every name counts as found; with one, an empty result means not found.
bool SilentAudio::exists(const std::string& path) const {
    return !resolver_ || !resolver_(path).empty();
}

// The reference points into calls_, so it is good only until the next record or clear. Callers
// fill in the remaining fields straight away.
AudioCall& SilentAudio::record(AudioOp op, const std::string& path) {
    AudioCall& call = calls_.emplace_back();
    call.op = op;
    call.path = path;
    return call;
}

void SilentAudio::preloadMusic(const std::string& path) {
    AudioCall& call = record(AudioOp::PreloadMusic, path);
    if (!exists(path)) {
        call.missing = true;
        return;
    }
    loadedMusic_.insert(path);
}

// A missing name leaves the current track, its loop flag and its state untouched. A found one
// replaces the current track and plays even if the music was paused.
void SilentAudio::playMusic(const std::string& path, bool loop) {
    AudioCall& call = record(AudioOp::PlayMusic, path);
    call.loop = loop;
    if (!exists(path)) {
        call.missing = true;
        return;
    }
    loadedMusic_.insert(path);
    currentMusic_ = path;
    musicLoops_ = loop;
    musicState_ = PlayState::Playing;
}

void SilentAudio::stopMusic(bool releaseData) {
    record(AudioOp::StopMusic).releaseData = releaseData;
    if (releaseData) {
        // Must come before the name is cleared below, as currentMusic_ says which track to
        // release.
        loadedMusic_.erase(currentMusic_);
    }
    currentMusic_.clear();
    musicLoops_ = false;
    musicState_ = PlayState::Stopped;
}

void SilentAudio::pauseMusic() {
    record(AudioOp::PauseMusic);
    // Pausing stopped music must not leave it paused, or a later resume would report music playing
    // with no track.
    if (musicState_ == PlayState::Playing) {
        musicState_ = PlayState::Paused;
    }
}

void SilentAudio::resumeMusic() {
    record(AudioOp::ResumeMusic);
    if (musicState_ == PlayState::Paused) {
        musicState_ = PlayState::Playing;
    }
}

void SilentAudio::setMusicVolume(float volume) {
    record(AudioOp::SetMusicVolume).volume = volume;
    // The recorded call keeps the volume as asked, while musicVolume gives the clamped one.
    musicVolume_ = clampUnit(volume);
}

int SilentAudio::playEffect(const std::string& path, bool loop, float pitch, float pan,
                            float gain) {
    AudioCall& call = record(AudioOp::PlayEffect, path);
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    if (!exists(path)) {
        call.missing = true;
        // 0 tells the caller that nothing started, and no id is used up.
        return 0;
    }
    loadedEffects_.insert(path);
    // Ids are never 0, and stay unique for far longer than any effect lasts.
    lastEffectId_ = lastEffectId_ == INT_MAX ? 1 : lastEffectId_ + 1;
    call.effectId = lastEffectId_;
    // Only looping effects enter the map. A one-shot returns a valid id, yet effectState reports
    // it as Stopped at once. A new loop starts unpaused even after pauseAllEffects.
    if (loop) {
        effects_[lastEffectId_] = ActiveEffect{path, false};
    }
    return lastEffectId_;
}

void SilentAudio::stopEffect(int id) {
    record(AudioOp::StopEffect).effectId = id;
    // Erasing an unknown id, 0 or a finished one-shot does nothing, though the request is still
    // recorded.
    effects_.erase(id);
}

// Affects the loops running now; the pause is kept per effect, not as a global switch.
void SilentAudio::pauseAllEffects() {
    record(AudioOp::PauseAllEffects);
    for (auto& [id, effect] : effects_) {
        effect.paused = true;
    }
}

void SilentAudio::resumeAllEffects() {
    record(AudioOp::ResumeAllEffects);
    for (auto& [id, effect] : effects_) {
        effect.paused = false;
    }
}

void SilentAudio::stopAllEffects() {
    record(AudioOp::StopAllEffects);
    effects_.clear();
}

void SilentAudio::preloadEffect(const std::string& path) {
    AudioCall& call = record(AudioOp::PreloadEffect, path);
    if (!exists(path)) {
        call.missing = true;
        return;
    }
    loadedEffects_.insert(path);
}

// Unloading also ends every loop playing that file. With loops 1 and 2 on one path and 3 on
// another, only 3 remains. The name is not resolved, so this call is never marked missing.
void SilentAudio::unloadEffect(const std::string& path) {
    record(AudioOp::UnloadEffect, path);
    loadedEffects_.erase(path);
    std::erase_if(effects_, [&path](const auto& entry) { return entry.second.path == path; });
}

void SilentAudio::setEffectsVolume(float volume) {
    record(AudioOp::SetEffectsVolume).volume = volume;
    effectsVolume_ = clampUnit(volume);
}

// Stopped covers ids never given out as well as effects that have ended.
PlayState SilentAudio::effectState(int id) const {
    auto found = effects_.find(id);
    if (found == effects_.end()) {
        return PlayState::Stopped;
    }
    return found->second.paused ? PlayState::Paused : PlayState::Playing;
}

std::vector<int> SilentAudio::activeEffects() const {
    std::vector<int> ids;
    ids.reserve(effects_.size());
    // The map is sorted by id, which gives the promised order without a sort.
    for (const auto& [id, effect] : effects_) {
        ids.push_back(id);
    }
    return ids;
}

}  // namespace engine
