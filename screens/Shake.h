#pragma once

#include "engine/core/Node.h"

namespace screens {

// The game's answer to a tap it ignores on purpose (a blocked tile, a locked level): the
// node wiggles briefly about its centre and comes to rest as it was. A node already
// shaking goes on with the shake it has.
void shake(engine::Node* node);
// Ends a shake at once, the node unturned (a tile that is about to fly).
void stopShaking(engine::Node* node);
bool isShaking(const engine::Node* node);

inline constexpr int kShakeActionTag = 0x5eed;
// How long a shake lasts, in seconds.
inline constexpr float kShakeSeconds = 0.32f;

}  // namespace screens
