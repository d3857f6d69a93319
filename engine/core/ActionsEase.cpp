/*
 * Runs an inner action on a reshaped time curve. A create call stores a private copy of the given
 * action and takes over its duration; on each update the wrapper passes its own progress through
 * the subclass's ease() and hands the result to the copy. Start and stop are forwarded to the copy
 * too, so the subclasses supply only a curve, a create and a clone.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/ActionsDetail.h"

namespace engine {

using actions_detail::privateCopy;
using actions_detail::warn;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

// The zero duration holds only until initWithAction replaces it with the inner action's.
ActionEase::ActionEase() : FiniteTimeAction(0.0f) {}

bool ActionEase::initWithAction(const char* name, FiniteTimeAction* action) {
    if (action == nullptr) {
        warn(name, "no action to ease; nothing is made");
        return false;
    }
    inner_ = privateCopy(*action);
    if (!inner_) {
        return false;
    }
    setDuration(inner_->getDuration());
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target != nullptr) {
        inner_->startWithTarget(target);
    }
}

// Nothing here runs after the inner update, so an inner action that stops or restarts this one
// meanwhile needs no run count as in the groups.
void ActionEase::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // The ends are pinned, so an eased action lands exactly where the plain one would.
    inner_->update(t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : ease(t));
}

void ActionEase::stop() {
    if (target_ != nullptr) {
        inner_->stop();
    }
    FiniteTimeAction::stop();
}

bool EaseRateAction::initWithRate(const char* name, FiniteTimeAction* action, float rate) {
    if (!initWithAction(name, action)) {
        return false;
    }
    // The finite test is needed because NaN would pass the comparison with zero; a zero rate would
    // make EaseOut divide by zero.
    if (!std::isfinite(rate) || rate <= 0.0f) {
        warn(name, "rate " + std::to_string(rate) + " is not a positive number; using 1");
        rate = 1.0f;
    }
    rate_ = rate;
    return true;
}

EaseIn* EaseIn::create(FiniteTimeAction* action, float rate) {
    return createInitialised<EaseIn>(
        [&](EaseIn& ease) { return ease.initWithRate("EaseIn", action, rate); });
}

// Goes through create, so the clone gets its own copy of the inner action and shares no running
// state.
EaseIn* EaseIn::clone() const {
    return create(getInnerAction(), rate_);
}

float EaseIn::ease(float t) const {
    return std::pow(t, rate_);
}

EaseOut* EaseOut::create(FiniteTimeAction* action, float rate) {
    return createInitialised<EaseOut>(
        [&](EaseOut& ease) { return ease.initWithRate("EaseOut", action, rate); });
}

EaseOut* EaseOut::clone() const {
    return create(getInnerAction(), rate_);
}

// With rate 2, a quarter of the time gives sqrt(0.25) = 0.5 of the progress.
float EaseOut::ease(float t) const {
    return std::pow(t, 1.0f / rate_);
}

EaseInOut* EaseInOut::create(FiniteTimeAction* action, float rate) {
    return createInitialised<EaseInOut>(
        [&](EaseInOut& ease) { return ease.initWithRate("EaseInOut", action, rate); });
}

EaseInOut* EaseInOut::clone() const {
    return create(getInnerAction(), rate_);
}

// With rate 2, t = 0.25 gives 0.5 * 0.5^2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875. Both
// formulas give 0.5 at the middle, so there is no jump.
float EaseInOut::ease(float t) const {
    const float twice = t * 2.0f;
    if (twice < 1.0f) {
        return 0.5f * std::pow(twice, rate_);
    }
    return 1.0f - 0.5f * std::pow(2.0f - twice, rate_);
}

EaseSineIn* EaseSineIn::create(FiniteTimeAction* action) {
    return createInitialised<EaseSineIn>(
        [&](EaseSineIn& ease) { return ease.initWithAction("EaseSineIn", action); });
}

EaseSineIn* EaseSineIn::clone() const {
    return create(getInnerAction());
}

float EaseSineIn::ease(float t) const {
    return 1.0f - std::cos(t * kPi * 0.5f);
}

EaseSineOut* EaseSineOut::create(FiniteTimeAction* action) {
    return createInitialised<EaseSineOut>(
        [&](EaseSineOut& ease) { return ease.initWithAction("EaseSineOut", action); });
}

EaseSineOut* EaseSineOut::clone() const {
    return create(getInnerAction());
}

float EaseSineOut::ease(float t) const {
    return std::sin(t * kPi * 0.5f);
}

EaseSineInOut* EaseSineInOut::create(FiniteTimeAction* action) {
    return createInitialised<EaseSineInOut>(
        [&](EaseSineInOut& ease) { return ease.initWithAction("EaseSineInOut", action); });
}

EaseSineInOut* EaseSineInOut::clone() const {
    return create(getInnerAction());
}

// The cosine falls from 1 to -1 over the run, so halving the difference keeps the result in 0..1;
// t = 0.25 gives about 0.146.
float EaseSineInOut::ease(float t) const {
    return 0.5f * (1.0f - std::cos(t * kPi));
}

}  // namespace engine
