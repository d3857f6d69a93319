/*
 * Lets the game use audio before a real player exists. Until attach() is called, a silent engine
 * takes the calls and records them; attach() then rebuilds that state on the real player and drops
 * the silent one. Most methods just forward to whichever engine is current. Effect ids need more
 * care, since ids handed out before the switch must keep working after it: carried_ maps those
 * still active, and firstIds_ shifts later ones clear of them.
 */
#include "desktop/DeferredAudio.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace desktop {

using engine::AudioCall;
using engine::AudioOp;
using engine::PlayState;

DeferredAudio::DeferredAudio() : pending_(std::make_unique<engine::SilentAudio>()) {}

DeferredAudio::~DeferredAudio() = default;

// One of the two engines always exists: pending_ until attach(), player_ from then on. The cast
// gives both arms of the conditional the same type.
engine::AudioEngine& DeferredAudio::target() const {
    return player_ ? *player_ : static_cast<engine::AudioEngine&>(*pending_);
}

void DeferredAudio::attach(std::unique_ptr<engine::AudioEngine> player) {
    // Only the first real player counts. A null changes nothing, and a second player is destroyed
    // on return.
    if (player_ || !player) {
        return;
    }
    player_ = std::move(player);
    const engine::SilentAudio& was = *pending_;
    // Volumes go first, so nothing below starts at the wrong loudness.
    player_->setMusicVolume(was.musicVolume());
    player_->setEffectsVolume(was.effectsVolume());

    // What was preloaded and is still loaded, once each.
    std::set<std::string> musicDone{was.currentMusic()};
    std::set<std::string> effectsDone;
    // The current music is already in musicDone, because playMusic() below will start it. The
    // insert into each set succeeds once per path, which drops repeated preloads.
    for (const AudioCall& call : was.calls()) {
        if (call.op == AudioOp::PreloadMusic && was.isMusicLoaded(call.path) &&
            musicDone.insert(call.path).second) {
            player_->preloadMusic(call.path);
        } else if (call.op == AudioOp::PreloadEffect && was.isEffectLoaded(call.path) &&
                   effectsDone.insert(call.path).second) {
            player_->preloadEffect(call.path);
        }
        // Ends as the highest effect id in the record, so every id handed out before the switch is
        // at or below it.
        firstIds_ = std::max(firstIds_, call.effectId);
    }

    if (!was.currentMusic().empty()) {
        player_->playMusic(was.currentMusic(), was.isMusicLooping());
        // The music is started and then paused, which leaves it ready for a later resumeMusic().
        if (was.musicState() == PlayState::Paused) {
            player_->pauseMusic();
        }
    }

    // Paused effects first, so that pausing them leaves the playing ones alone.
    auto startedBy = [&was](int id) -> const AudioCall* {
        // Searched from the end, so the latest start with this id is found. The pointer leads into
        // the silent engine's record and is good only until pending_ is reset.
        const auto& calls = was.calls();
        auto found = std::find_if(calls.rbegin(), calls.rend(), [id](const AudioCall& call) {
            return call.op == AudioOp::PlayEffect && call.effectId == id;
        });
        return found == calls.rend() ? nullptr : &*found;
    };
    // Starts on the real player each active effect that is in the given state, and tells whether
    // any did start, so that pauseAllEffects() is skipped when there is nothing to pause.
    auto carry = [&](PlayState state) {
        bool any = false;
        for (const int id : was.activeEffects()) {
            const AudioCall* call = was.effectState(id) == state ? startedBy(id) : nullptr;
            if (call == nullptr) {
                continue;
            }
            const int real =
                player_->playEffect(call->path, call->loop, call->pitch, call->pan, call->gain);
            // A result of 0 means the effect did not start, so no mapping is kept for it.
            if (real != 0) {
                carried_[id] = real;
                any = true;
            }
        }
        return any;
    };
    if (carry(PlayState::Paused)) {
        player_->pauseAllEffects();
    }
    carry(PlayState::Playing);
    // Must come last, because was and the calls found through it belong to this object.
    pending_.reset();
}

void DeferredAudio::preloadMusic(const std::string& path) {
    target().preloadMusic(path);
}

void DeferredAudio::playMusic(const std::string& path, bool loop) {
    target().playMusic(path, loop);
}

void DeferredAudio::stopMusic(bool releaseData) {
    target().stopMusic(releaseData);
}

void DeferredAudio::pauseMusic() {
    target().pauseMusic();
}

void DeferredAudio::resumeMusic() {
    target().resumeMusic();
}

bool DeferredAudio::isMusicPlaying() const {
    return target().isMusicPlaying();
}

void DeferredAudio::setMusicVolume(float volume) {
    target().setMusicVolume(volume);
}

float DeferredAudio::musicVolume() const {
    return target().musicVolume();
}

int DeferredAudio::playEffect(const std::string& path, bool loop, float pitch, float pan,
                              float gain) {
    const int id = target().playEffect(path, loop, pitch, pan, gain);
    // Before the switch ids go out unchanged, and 0 stays 0 so that a failed start is still
    // recognisable.
    if (!player_ || id == 0) {
        return id;
    }
    // Past two thousand million effects the shifted ids would not fit; they start over.
    const long long shifted = static_cast<long long>(id) + firstIds_;
    // With firstIds_ at 5, the player's id 1 goes out as 6. A sum of INT_MAX + 1 goes out as 1,
    // never as 0.
    return shifted > INT_MAX ? static_cast<int>(shifted - INT_MAX) : static_cast<int>(shifted);
}

void DeferredAudio::stopEffect(int id) {
    if (!player_) {
        pending_->stopEffect(id);
        return;
    }
    // Carried ids are looked up first, because they lie at or below firstIds_ and the arithmetic
    // below would turn them into unrelated ids. With firstIds_ at 5, id 6 becomes 1 again, while
    // an uncarried 3 becomes INT_MAX - 2.
    if (auto found = carried_.find(id); found != carried_.end()) {
        player_->stopEffect(found->second);
        carried_.erase(found);
    } else {
        // The reverse of the shift in playEffect; ids of effects that ended before the
        // hand-over land on ids the player has not handed out, which it ignores.
        const long long real = id > firstIds_ ? static_cast<long long>(id) - firstIds_
                                              : static_cast<long long>(id) + INT_MAX - firstIds_;
        player_->stopEffect(static_cast<int>(real));
    }
}

void DeferredAudio::pauseAllEffects() {
    target().pauseAllEffects();
}

void DeferredAudio::resumeAllEffects() {
    target().resumeAllEffects();
}

void DeferredAudio::stopAllEffects() {
    target().stopAllEffects();
    // The mapped effects have ended, so their entries go too. Before the switch the map is empty
    // and this does nothing.
    carried_.clear();
}

void DeferredAudio::preloadEffect(const std::string& path) {
    target().preloadEffect(path);
}

void DeferredAudio::unloadEffect(const std::string& path) {
    target().unloadEffect(path);
}

void DeferredAudio::setEffectsVolume(float volume) {
    target().setEffectsVolume(volume);
}

float DeferredAudio::effectsVolume() const {
    return target().effectsVolume();
}

}  // namespace desktop
