/*
 * Checks that everything random in the particle effects follows from one process-wide seed. The
 * first test reads the seed sequence directly through nextEffectsSeed(). The second builds two
 * emitters that are given no seed, runs them in a drawn scene and compares both the particles and
 * the pixels of repeated runs. Because the sequence is shared by the whole process, each test
 * seeds it before use and puts the default seed back at its end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "engine/media/EffectsRandom.h"
#include "engine/media/ParticleSystem.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace engine {
namespace {

ParticleConfig busyConfig() {
    ParticleConfig config;
    config.emissionRate = 90.0f;
    config.totalParticles = 120;
    config.duration = -1.0f;
    config.life = 1.5f;
    config.lifeVariance = 0.5f;
    config.speed = 120.0f;
    config.speedVariance = 60.0f;
    config.angleVariance = 180.0f;
    config.positionVariance = {30.0f, 20.0f};
    config.startSize = 10.0f;
    config.startSizeVariance = 6.0f;
    config.startColorVariance = {60.0f, 60.0f, 60.0f, 0.0f};
    return config;
}

// Particles are matched by index, so the same particles in another order count as different.
// Sizes, angles, times and colours are compared without a tolerance, because a repeated run must
// give the same bits and not just close values.
bool sameParticles(const std::vector<Particle>& a, const std::vector<Particle>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Particle& p = a[i];
        const Particle& q = b[i];
        if (!(p.position == q.position) || !(p.velocity == q.velocity) || p.size != q.size ||
            p.rotation != q.rotation || p.timeToLive != q.timeToLive || p.color.r != q.color.r ||
            p.color.g != q.color.g || p.color.b != q.color.b || p.color.a != q.color.a) {
            return false;
        }
    }
    return true;
}

TEST(EffectsRandomTest, SameSeedSameSequenceAndNeighbouringSeedsDiffer) {
    auto firstSeeds = [](std::uint64_t seed) {
        seedEffectsRandom(seed);
        std::vector<std::uint32_t> seeds;
        for (int i = 0; i < 16; ++i) {
            seeds.push_back(nextEffectsSeed());
        }
        return seeds;
    };
    // Collects the first value drawn from each of the five seeds; a set drops duplicates, so a
    // size of five means that no two seeds start alike.
    std::set<std::uint32_t> firsts;
    for (std::uint64_t seed : {kDefaultEffectsSeed, std::uint64_t{0}, std::uint64_t{1},
                               std::uint64_t{2}, ~std::uint64_t{0}}) {
        const std::vector<std::uint32_t> once = firstSeeds(seed);
        EXPECT_EQ(firstSeeds(seed), once) << seed;
        // No value may repeat within the 16 draws, or two emitters made close together could get
        // the same seed.
        EXPECT_EQ(std::set<std::uint32_t>(once.begin(), once.end()).size(), once.size()) << seed;
        firsts.insert(once.front());
    }
    EXPECT_EQ(firsts.size(), 5u);
    seedEffectsRandom(kDefaultEffectsSeed);
}

class ParticleRepeatTest : public drawtest::DrawTest {
protected:
    // One "run": the effects sequence seeded as a shell would, two emitters made without
    // any seed of their own, some frames, then what they hold and what was drawn.
    struct Run {
        std::vector<Particle> first;
        std::vector<Particle> second;
        Image pixels;
    };
    Run run(std::uint64_t seed) {
        // Seeding must come before the emitters are made, so that they take the same places in the
        // sequence on each run.
        seedEffectsRandom(seed);
        ParticleSystem* a = ParticleSystem::createWithConfig(busyConfig());
        ParticleSystem* b = ParticleSystem::createWithConfig(busyConfig());
        a->setPosition(250.0f, 600.0f);
        b->setPosition(470.0f, 600.0f);
        scene()->addChild(a);
        scene()->addChild(b);
        runFrames(40);
        Run result{a->getParticles(), b->getParticles(), frame()};
        // The scene outlives the run, so both emitters must leave it or they would show up in the
        // next run's picture.
        scene()->removeChild(a);
        scene()->removeChild(b);
        return result;
    }
};

TEST_F(ParticleRepeatTest, SameEffectsSeedGivesTheSameParticlesAndPixels) {
    for (std::uint64_t seed : {kDefaultEffectsSeed, std::uint64_t{7}}) {
        SCOPED_TRACE(seed);
        const Run one = run(seed);
        const Run two = run(seed);
        // Two empty lists would compare equal, so the comparisons below mean something only once
        // particles exist.
        ASSERT_GT(one.first.size(), 30u);
        EXPECT_TRUE(sameParticles(one.first, two.first));
        EXPECT_TRUE(sameParticles(one.second, two.second));
        ASSERT_FALSE(one.pixels.empty());
        EXPECT_TRUE(one.pixels.argb == two.pixels.argb);
        // Each emitter draws its own seed, so two alike emitters still differ.
        EXPECT_FALSE(sameParticles(one.first, one.second));
    }
    // And the seed matters: another one gives other pictures.
    EXPECT_FALSE(run(7).pixels.argb == run(8).pixels.argb);
    seedEffectsRandom(kDefaultEffectsSeed);
}

}  // namespace
}  // namespace engine
