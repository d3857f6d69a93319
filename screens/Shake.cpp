/*
 * Wiggles a node with one tagged sequence of rotations. The tag is how a running shake is found
 * again, to refuse a second one or to cancel it.
 */
#include "screens/Shake.h"

#include <iterator>
#include <vector>

#include "engine/core/Actions.h"

namespace screens {
namespace {

// Degrees either way, dying down.
constexpr float kSwings[] = {9.0f, -8.0f, 6.0f, -4.0f, 2.0f};

}  // namespace

void shake(engine::Node* node) {
    if (node == nullptr || isShaking(node)) {
        return;
    }
    // RotateTo takes absolute angles, so each swing is added to the resting one: from 10 degrees
    // the node goes to 19, 2, 16, 6, 12 and back to 10.
    const float rest = node->getRotation();
    constexpr float kSteps = static_cast<float>(std::size(kSwings) + 1);
    std::vector<engine::FiniteTimeAction*> steps;
    for (const float swing : kSwings) {
        steps.push_back(engine::RotateTo::create(kShakeSeconds / kSteps, rest + swing));
    }
    steps.push_back(engine::RotateTo::create(kShakeSeconds / kSteps, rest));
    engine::Action* action = engine::Sequence::create(steps);
    action->setTag(kShakeActionTag);
    node->runAction(action);
}

void stopShaking(engine::Node* node) {
    if (node == nullptr || !isShaking(node)) {
        return;
    }
    node->stopActionByTag(kShakeActionTag);
    // Stopping the action leaves the node at whatever angle it had reached.
    node->setRotation(0.0f);
}

bool isShaking(const engine::Node* node) {
    return node != nullptr && node->getActionByTag(kShakeActionTag) != nullptr;
}

}  // namespace screens
