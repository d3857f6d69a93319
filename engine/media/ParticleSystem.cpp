/*
 * Turns particle settings into moving, fading squares or pictures. A file is read and parsed once,
 * its settings are kept in a cache shared by all systems, and initWithConfig copies them into the
 * new node. From onEnter on, update does the work: it ages and moves the particles, erases the
 * dead, then calls emit for the births that are due, and draw reads the result without changing
 * it. Random values all pass through random11, so the order of its calls decides which particles a
 * given seed produces.
 */
#include "engine/media/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/media/EffectsRandom.h"
#include "engine/store/FileLookup.h"

namespace engine {

namespace {

constexpr const char* kTag = "particles";
// Emission counts come from float frame times; a hair short of a whole particle is one.
constexpr double kEmissionEpsilon = 1e-4;
// emit divides by the lifetime to get rates of change, so it must stay above zero. A life of 1
// with a variance of 2 can come out as -1 and is then raised to this.
constexpr float kShortestLife = 1e-4f;
// Converting a double that is too large for the integer type is undefined. This bound fits in 64
// unsigned bits, whose limit is about 1.8e19.
constexpr double kMostDue = 1e18;

// A function-local static is built on first use, so a system created during static initialisation
// still finds a working cache.
std::map<std::string, std::shared_ptr<const ParticleConfig>>& configCache() {
    static std::map<std::string, std::shared_ptr<const ParticleConfig>> cache;
    return cache;
}

ParticleColor clampColor(ParticleColor c) {
    return {std::clamp(c.r, 0.0f, 255.0f), std::clamp(c.g, 0.0f, 255.0f),
            std::clamp(c.b, 0.0f, 255.0f), std::clamp(c.a, 0.0f, 255.0f)};
}

// Scales a 0..255 value by a 0..1 factor and rounds to the nearest whole number, so 255 at factor
// 0.5 is 127.5 and gives 128. The clamp comes before the cast because a byte would wrap.
std::uint8_t channel(float value, float factor) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value * factor, 0.0f, 255.0f)));
}

}  // namespace

// Seeded from the run's effects sequence, never from a device or the clock, so offscreen
// runs and tests are repeatable.
ParticleSystem::ParticleSystem() : random_(nextEffectsSeed()) {}

// Failed files are not cached, so each later call for the same name reads and logs again, and
// picks the file up once it has become readable.
ParticleSystem* ParticleSystem::create(const std::string& file) {
    auto& cache = configCache();
    auto cached = cache.find(file);
    if (cached == cache.end()) {
        std::optional<ParticleConfig> config;
        if (const std::optional<std::string> text = files().readText(file)) {
            std::string error;
            config = parseParticleFile(*text, file, error);
            if (!config) {
                log(LogLevel::Error, kTag, error);
            }
        }
        if (!config) {
            // Already logged (by the lookup when the file is missing); an empty system.
            return createInitialised<ParticleSystem>([&](ParticleSystem& system) {
                // The default settings have an emission rate of 0, so nothing would be born even
                // while active.
                if (!system.initWithConfig({}, file)) {
                    return false;
                }
                // Without this the system would count as emitting for ever, since the default
                // duration is -1, and isFinished would never be true.
                system.active_ = false;
                return true;
            });
        }
        cached = cache.emplace(file, std::make_shared<const ParticleConfig>(*config)).first;
    }
    // Holding a share of the settings keeps them alive through the initialisation below even if
    // the cache is cleared meanwhile.
    const std::shared_ptr<const ParticleConfig> config = cached->second;
    return createInitialised<ParticleSystem>(
        [&](ParticleSystem& system) { return system.initWithConfig(*config, file); });
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    return createInitialised<ParticleSystem>(
        [&](ParticleSystem& system) { return system.initWithConfig(config, {}); });
}

void ParticleSystem::removeCachedConfigs() {
    configCache().clear();
}

// The node takes its own copy of the settings, so setAutoRemoveOnFinish on one system leaves the
// cached file and other systems alone.
bool ParticleSystem::initWithConfig(const ParticleConfig& config, const std::string& file) {
    if (!init()) {
        return false;
    }
    config_ = config;
    file_ = file;
    if (!config_.texture.empty()) {
        // Missing pictures are logged by the cache; the particles are then drawn as squares.
        texture_ = textures().addImage(config_.texture);
    }
    // update never lets the count pass totalParticles, so this one allocation lasts. A negative
    // total counts as 0.
    particles_.reserve(static_cast<std::size_t>(std::max(0, config_.totalParticles)));
    return true;
}

float ParticleSystem::random11() {
    // The generator's raw output is fixed by the standard, unlike its distributions.
    const double unit = static_cast<double>(random_()) / 4294967296.0;
    // Maps 0..1 to -1..1: a raw value of 2^30 is 0.25 and gives -0.5. The largest raw values round
    // to exactly 1 as a float.
    return static_cast<float>(unit * 2.0 - 1.0);
}

void ParticleSystem::stopSystem() {
    active_ = false;
}

// The generator is not reseeded, so a second run differs from the first unless setRandomSeed is
// called as well. Clearing removing_ lets a system that has already removed itself do so again
// after being added back.
void ParticleSystem::resetSystem() {
    particles_.clear();
    active_ = true;
    removing_ = false;
    elapsed_ = 0.0;
    emissionsDue_ = 0;
    emitted_ = 0;
}

// Draws one particle's values. The lifetime comes first because the size, spin and colour rates
// are all divided by it. Adding, removing or moving a random11 call shifts every later value from
// the same seed.
void ParticleSystem::emit() {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(kShortestLife, c.life + c.lifeVariance * random11());
    p.position = {c.positionVariance.x * random11(), c.positionVariance.y * random11()};
    const float degrees = c.angle + c.angleVariance * random11();
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float speed = c.speed + c.speedVariance * random11();
    p.velocity = {std::cos(radians) * speed, std::sin(radians) * speed};
    p.radialAcceleration = c.radialAcceleration + c.radialAccelerationVariance * random11();
    p.tangentialAcceleration =
        c.tangentialAcceleration + c.tangentialAccelerationVariance * random11();

    const float startSize = std::max(0.0f, c.startSize + c.startSizeVariance * random11());
    // A negative end size means "same as the start", taken after the start's own variance, so such
    // a particle keeps its size. No random number is drawn in that case.
    const float endSize =
        c.endSize < 0.0f ? startSize : std::max(0.0f, c.endSize + c.endSizeVariance * random11());
    p.size = startSize;
    // A particle going from size 16 to 4 over 2 seconds changes by -6 per second.
    p.deltaSize = (endSize - startSize) / p.timeToLive;

    const float startSpin = c.startSpin + c.startSpinVariance * random11();
    const float endSpin = c.endSpin + c.endSpinVariance * random11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / p.timeToLive;

    auto varied = [&](const ParticleColor& base, const ParticleColor& variance) {
        ParticleColor color;
        color.r = base.r + variance.r * random11();
        color.g = base.g + variance.g * random11();
        color.b = base.b + variance.b * random11();
        color.a = base.a + variance.a * random11();
        return clampColor(color);
    };
    // Both ends are clamped before the rate is taken. A start alpha of 250 varied to 270 therefore
    // fades from 255, not from a value that would stay opaque for a while.
    const ParticleColor start = varied(c.startColor, c.startColorVariance);
    const ParticleColor end = varied(c.endColor, c.endColorVariance);
    p.color = start;
    p.deltaColor = {(end.r - start.r) / p.timeToLive, (end.g - start.g) / p.timeToLive,
                    (end.b - start.b) / p.timeToLive, (end.a - start.a) / p.timeToLive};
    particles_.push_back(p);
    ++emitted_;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Erasing comes before emitting so that the places of the dead are free in the same frame.
// Newborns are added after the movement loop and first move on the next call.
void ParticleSystem::update(float dt) {
    dt = std::max(0.0f, dt);
    for (Particle& p : particles_) {
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.0f) {
            continue;
        }
        Vec2 radial;
        const float distance = p.position.length();
        // A particle exactly on the emitter has no outward direction, and dividing by its distance
        // would fail.
        if (distance > 0.0f) {
            radial = p.position * (1.0f / distance);
        }
        // A quarter turn counter-clockwise: outward (1, 0) becomes (0, 1).
        const Vec2 tangential(-radial.y, radial.x);
        const Vec2 acceleration =
            config_.gravity + radial * p.radialAcceleration + tangential * p.tangentialAcceleration;
        // Velocity changes before position, so the new speed already counts in this step. From
        // rest, with gravity -10 and a step of 0.1, the velocity becomes -1 and the particle moves
        // by -0.1.
        p.velocity += acceleration * dt;
        p.position += p.velocity * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        p.color = clampColor({p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                              p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt});
    }
    std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= 0.0f; });

    if (active_) {
        elapsed_ += dt;
        // A frame that runs past the end earns only the time up to it. With duration 1 and rate
        // 20, a frame ending at 1.5 seconds makes 20 births due in total, not 30.
        const double emitting =
            config_.duration < 0.0f ? elapsed_ : std::min(elapsed_, double{config_.duration});
        // Counted in double and cut to what the count holds: a hand-made config may ask
        // for a negative rate, or one no count reaches.
        const double wanted =
            std::floor(double{config_.emissionRate} * emitting + kEmissionEpsilon);
        const auto due = wanted > 0.0 ? static_cast<std::uint64_t>(std::min(wanted, kMostDue)) : 0;
        // Births are the difference between running totals, so fractions carry over between
        // frames. At rate 30 the total is 7 after 0.25 seconds and 15 after 0.5, which owes 7 and
        // then 8.
        const std::uint64_t owed = due > emissionsDue_ ? due - emissionsDue_ : 0;
        // The total moves on even when there is no room, which is what makes the skipped births
        // lost.
        emissionsDue_ = std::max(emissionsDue_, due);
        const std::size_t room =
            static_cast<std::size_t>(std::max(0, config_.totalParticles)) - particles_.size();
        for (std::uint64_t i = 0; i < owed && i < room; ++i) {
            emit();
        }
        // Tested after the births so that the last stretch before the end still emits.
        if (config_.duration >= 0.0f && elapsed_ >= double{config_.duration}) {
            active_ = false;
        }
    }

    if (isFinished() && config_.autoRemoveOnFinish && !removing_ && getParent() != nullptr) {
        // Set before the call so that removal is asked for once. Removal is the last step, and no
        // member is touched after it.
        removing_ = true;
        removeFromParent();
    }
}

void ParticleSystem::draw(Canvas& canvas, const DrawState& state) {
    const float opacity = static_cast<float>(state.opacity) / 255.0f;
    const Rect source = texture_ ? Rect(0.0f, 0.0f, static_cast<float>(texture_->getPixelsWide()),
                                        static_cast<float>(texture_->getPixelsHigh()))
                                 : Rect();
    const BlendMode before = canvas.getBlendMode();
    canvas.setBlendMode(config_.blend == ParticleBlend::Additive ? BlendMode::Additive
                                                                 : BlendMode::Normal);
    for (const Particle& p : particles_) {
        // The colour and size may reach zero before the lifetime ends; such particles still count
        // as alive but have nothing to show.
        if (p.size <= 0.0f || p.color.a <= 0.0f) {
            continue;
        }
        // The sign flips because rotation is stored clockwise while the matrix below turns
        // counter-clockwise.
        const float radians = -p.rotation * std::numbers::pi_v<float> / 180.0f;
        const float cosR = std::cos(radians);
        const float sinR = std::sin(radians);
        const float half = p.size * 0.5f;
        // Centred on the particle: translate, turn, then step back half the size.
        AffineTransform local{cosR, sinR, -sinR, cosR, p.position.x, p.position.y};
        local = local * AffineTransform::translation(-half, -half);
        // The node's colour tints the three colour channels and its opacity scales the alpha. A
        // particle alpha of 200 under opacity 51 is drawn with 40.
        const Color4B tint(channel(p.color.r, state.color.r / 255.0f),
                           channel(p.color.g, state.color.g / 255.0f),
                           channel(p.color.b, state.color.b / 255.0f), channel(p.color.a, opacity));
        const AffineTransform world = state.world * local;
        if (texture_ && source.size.width > 0.0f && source.size.height > 0.0f) {
            canvas.drawTexture(*texture_, source, world, Size(p.size, p.size), tint);
        } else {
            canvas.fillRect(world, Size(p.size, p.size), tint);
        }
    }
    // Puts back the mode found on entry, so additive blending does not leak into whatever is drawn
    // next.
    canvas.setBlendMode(before);
}

}  // namespace engine
