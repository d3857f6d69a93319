#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/draw/Texture.h"
#include "engine/media/ParticleConfig.h"

namespace engine {

// One live particle, in the emitter's space (the particles move with the node).
struct Particle {
    Vec2 position;
    Vec2 velocity;
    float radialAcceleration = 0.0f;
    float tangentialAcceleration = 0.0f;
    ParticleColor color;
    ParticleColor deltaColor;  // per second
    float size = 0.0f;
    float deltaSize = 0.0f;
    float rotation = 0.0f;  // degrees, clockwise
    float deltaRotation = 0.0f;
    float timeToLive = 0.0f;
};

// A particle emitter as a node, from a particle file. It has its own random generator,
// seeded from the run's effects sequence (EffectsRandom.h), so it never draws from the
// process-wide rand() and two runs with the same effects seed give the same particles.
//
// Each frame the live particles age and move first, then the ones due by the emission
// rate are born (as many as there is room for; those without room are skipped, not owed).
// Emission stops after the duration; once the last particle is gone the system is
// finished and, if the file asks, removes itself from its parent.
//
// A file that cannot be read gives an empty system (emits nothing, already finished) after
// one log line, so callers never hold a null node.
class ParticleSystem : public Node {
public:
    static ParticleSystem* create(const std::string& file);
    static ParticleSystem* createWithConfig(const ParticleConfig& config);
    // Parsed files are kept by name; tests that rewrite a file drop them.
    static void removeCachedConfigs();

    // Restarts the generator; the same seed gives the same particles.
    void setRandomSeed(std::uint32_t seed) { random_.seed(seed); }

    // Stops emitting; the live particles play out.
    void stopSystem();
    // Drops every particle and starts emitting from the beginning.
    void resetSystem();
    bool isActive() const { return active_; }
    // Not emitting and no particle left.
    bool isFinished() const { return !active_ && particles_.empty(); }

    std::size_t getParticleCount() const { return particles_.size(); }
    const std::vector<Particle>& getParticles() const { return particles_; }
    // Particles born since the start (or the last reset).
    std::uint64_t getEmittedCount() const { return emitted_; }
    const ParticleConfig& getConfig() const { return config_; }
    ParticleBlend getBlendMode() const { return config_.blend; }
    Texture* getTexture() const { return texture_.get(); }
    void setAutoRemoveOnFinish(bool remove) { config_.autoRemoveOnFinish = remove; }
    bool isAutoRemoveOnFinish() const { return config_.autoRemoveOnFinish; }
    const std::string& getFile() const { return file_; }

    void onEnter() override;
    void update(float dt) override;
    void draw(Canvas& canvas, const DrawState& state) override;

    ParticleSystem();

private:
    bool initWithConfig(const ParticleConfig& config, const std::string& file);
    // -1..1, from this system's generator only.
    float random11();
    void emit();

    ParticleConfig config_;
    std::string file_;
    RefPtr<Texture> texture_;
    std::mt19937 random_;
    std::vector<Particle> particles_;
    bool active_ = true;
    bool removing_ = false;
    double elapsed_ = 0.0;
    std::uint64_t emissionsDue_ = 0;
    std::uint64_t emitted_ = 0;
};

}  // namespace engine
