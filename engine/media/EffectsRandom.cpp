#include "engine/media/EffectsRandom.h"

#include <atomic>

namespace engine {
namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15u;

// SplitMix64 over a counter: neighbouring seeds (1, 2, 3) still give unrelated sequences,
// and an atomic step keeps it safe from any thread.
constinit std::atomic<std::uint64_t> counter{kDefaultEffectsSeed};

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

}  // namespace

void seedEffectsRandom(std::uint64_t seed) {
    counter.store(seed);
}

std::uint32_t nextEffectsSeed() {
    const std::uint64_t step = counter.fetch_add(kGolden) + kGolden;
    return static_cast<std::uint32_t>(mix(step) >> 32);
}

}  // namespace engine
