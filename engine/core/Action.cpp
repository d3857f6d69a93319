#include "engine/core/Action.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Action::startWithTarget(Node* target) {
    target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

FiniteTimeAction::FiniteTimeAction(float duration) {
    setDuration(duration);
}

void FiniteTimeAction::setDuration(float duration) {
    // A zero duration would divide by zero; such an action finishes on its first step.
    duration_ = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
}

void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0f;
    firstStep_ = true;
    done_ = false;
}

void FiniteTimeAction::step(float dt) {
    if (firstStep_) {
        // The first frame after starting shows the start value, whatever dt was.
        firstStep_ = false;
        elapsed_ = 0.0f;
    } else {
        elapsed_ += dt;
    }
    const float t = duration_ > 0.0f ? std::clamp(elapsed_ / duration_, 0.0f, 1.0f) : 1.0f;
    update(t);
    done_ = t >= 1.0f;
}

bool FiniteTimeAction::isDone() const {
    return done_;
}

}  // namespace engine
