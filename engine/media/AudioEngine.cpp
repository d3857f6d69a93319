/*
 * Holds the one process-wide player behind audio() and installAudio(), with a shared silent player
 * as the fallback when that slot is empty, and the clamps that bring volumes, pans and pitches
 * into range.
 */
#include "engine/media/AudioEngine.h"

#include <cmath>

#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"

namespace engine {
namespace {

std::unique_ptr<AudioEngine>& installed() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}

}  // namespace

AudioPathResolver defaultAudioResolver() {
    // The quiet check first: the player reports a missing sound itself, once per name.
    return [](const std::string& name) -> std::string {
        return files().exists(name) ? files().fullPath(name) : std::string();
    };
}

float AudioEngine::clampUnit(float value) {
    // Written as a negated comparison so that NaN, for which such a comparison is false, lands
    // here and becomes 0.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

float AudioEngine::clampPan(float value) {
    if (std::isnan(value)) {
        return 0.0f;
    }
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

float AudioEngine::clampPitch(float value) {
    if (!(value > 0.0f)) {
        return 1.0f;
    }
    return value < 0.25f ? 0.25f : (value > 4.0f ? 4.0f : value);
}

AudioEngine& audio() {
    if (installed()) {
        return *installed();
    }
    static SilentAudio silent;
    return silent;
}

void installAudio(std::unique_ptr<AudioEngine> engine) {
    installed() = std::move(engine);
}

}  // namespace engine
