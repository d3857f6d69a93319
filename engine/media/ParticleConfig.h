#pragma once

#include <optional>
#include <string>

#include "engine/core/Geometry.h"

namespace engine {

enum class ParticleBlend { Normal, Additive };

// A colour with float channels on the 0..255 scale, so per-second changes stay exact.
struct ParticleColor {
    float r = 255.0f;
    float g = 255.0f;
    float b = 255.0f;
    float a = 255.0f;
    bool operator==(const ParticleColor&) const = default;
};

// What a particle file (format "orchard-particles-1", see docs/formats.md) describes.
// Every "variance" widens its value to value ± variance, drawn evenly.
struct ParticleConfig {
    std::string texture;  // picture file, through the texture cache; "" draws squares
    ParticleBlend blend = ParticleBlend::Normal;
    int totalParticles = 100;   // alive at once, at most
    float emissionRate = 0.0f;  // particles per second
    float duration = -1.0f;     // seconds of emission; -1 emits for ever
    float life = 1.0f;          // seconds
    float lifeVariance = 0.0f;
    float speed = 0.0f;  // units per second
    float speedVariance = 0.0f;
    float angle = 90.0f;  // direction of travel, degrees counter-clockwise from +x
    float angleVariance = 0.0f;
    Vec2 gravity;                     // units per second per second
    float radialAcceleration = 0.0f;  // away from the emitter
    float radialAccelerationVariance = 0.0f;
    float tangentialAcceleration = 0.0f;  // counter-clockwise round the emitter
    float tangentialAccelerationVariance = 0.0f;
    float startSize = 16.0f;  // units
    float startSizeVariance = 0.0f;
    float endSize = -1.0f;  // -1 keeps the start size
    float endSizeVariance = 0.0f;
    float startSpin = 0.0f;  // degrees, clockwise like a node's rotation
    float startSpinVariance = 0.0f;
    float endSpin = 0.0f;
    float endSpinVariance = 0.0f;
    ParticleColor startColor;
    ParticleColor startColorVariance{0.0f, 0.0f, 0.0f, 0.0f};
    ParticleColor endColor{255.0f, 255.0f, 255.0f, 0.0f};
    ParticleColor endColorVariance{0.0f, 0.0f, 0.0f, 0.0f};
    Vec2 positionVariance;  // birth place, ± this round the emitter
    bool autoRemoveOnFinish = false;
};

// Reads a particle file. On any fault returns nullopt and sets `error` to one line naming
// the file and the field at fault; logs nothing.
std::optional<ParticleConfig> parseParticleFile(const std::string& text,
                                                const std::string& fileName, std::string& error);

}  // namespace engine
