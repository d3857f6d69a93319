#pragma once

#include <cstdint>

namespace engine {

// Where the engine's visual effects (particles) get their randomness: one sequence per
// run, so two runs with the same seed show the same pictures bit for bit. It never touches
// the process-wide rand() the game's rules use, nor any clock or device.
//
// The sequence starts from kDefaultEffectsSeed, so a run that never seeds it is
// repeatable too. The shell may call seedEffectsRandom once, before the first effect.
inline constexpr std::uint64_t kDefaultEffectsSeed = 0x6f72636861726421u;

// Restarts the sequence; effects created afterwards repeat those created after any other
// call with the same seed, in the same order.
void seedEffectsRandom(std::uint64_t seed);

// The next seed of the sequence, for one new effect's own generator.
std::uint32_t nextEffectsSeed();

}  // namespace engine
