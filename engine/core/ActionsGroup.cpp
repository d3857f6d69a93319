#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/ActionsDetail.h"
#include "engine/core/Node.h"

// Groups start their parts and call into them; a part (a call-back, a removal) may stop
// the whole group, restart it or remove its node. Every group therefore counts its runs
// and returns as soon as the run it was serving is over; the node and the group stay alive
// meanwhile because the action manager holds both until the frame's actions are done.

namespace engine {

using actions_detail::privateCopy;
using actions_detail::warn;

namespace {

// Private copies of a group's parts, leaving out the missing ones.
std::vector<RefPtr<FiniteTimeAction>> copyParts(std::string_view group,
                                                const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> parts;
    parts.reserve(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i] == nullptr) {
            warn(group, "part " + std::to_string(i + 1) + " is missing; left out");
            continue;
        }
        if (auto copy = privateCopy(*actions[i])) {
            parts.push_back(std::move(copy));
        }
    }
    return parts;
}

}  // namespace

// ---- Sequence ---------------------------------------------------------------------------

Sequence::Sequence() : FiniteTimeAction(0.0f) {}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return createInitialised<Sequence>([&](Sequence& action) { return action.init(actions); });
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    parts_ = copyParts("Sequence", actions);
    float total = 0.0f;
    for (const auto& part : parts_) {
        total += part->getDuration();
        ends_.push_back(total);
    }
    setDuration(total);
    return true;
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> parts;
    for (const auto& part : parts_) {
        parts.push_back(part.get());
    }
    return create(parts);
}

void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    ++run_;
    current_ = 0;
    currentStarted_ = false;
    if (target != nullptr && !parts_.empty()) {
        // The first part sees the node as it is when the sequence is run, as a lone
        // action would.
        currentStarted_ = true;
        parts_.front()->startWithTarget(target);
    }
}

void Sequence::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    const std::uint64_t run = run_;
    const bool atEnd = t >= 1.0f;
    const float now = t * getDuration();
    // Every part the time has passed is finished in order, however many one step jumps:
    // each starts from where the one before left the node, and an instant fires once.
    while (current_ < parts_.size()) {
        FiniteTimeAction& part = *parts_[current_];
        if (!currentStarted_) {
            currentStarted_ = true;
            part.startWithTarget(target_);
            if (run != run_) {
                return;
            }
        }
        const float begin = current_ == 0 ? 0.0f : ends_[current_ - 1];
        const float end = ends_[current_];
        if (!atEnd && now < end) {
            part.update(std::clamp((now - begin) / (end - begin), 0.0f, 1.0f));
            return;
        }
        part.update(1.0f);
        if (run != run_) {
            return;
        }
        currentStarted_ = false;
        ++current_;
        part.stop();
        if (run != run_) {
            return;
        }
    }
}

void Sequence::stop() {
    ++run_;
    if (currentStarted_ && current_ < parts_.size()) {
        currentStarted_ = false;
        parts_[current_]->stop();
    }
    FiniteTimeAction::stop();
}

// ---- Spawn ------------------------------------------------------------------------------

Spawn::Spawn() : FiniteTimeAction(0.0f) {}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return createInitialised<Spawn>([&](Spawn& action) { return action.init(actions); });
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    parts_ = copyParts("Spawn", actions);
    float longest = 0.0f;
    for (const auto& part : parts_) {
        longest = std::max(longest, part->getDuration());
    }
    setDuration(longest);
    return true;
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> parts;
    for (const auto& part : parts_) {
        parts.push_back(part.get());
    }
    return create(parts);
}

void Spawn::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    const std::uint64_t run = ++run_;
    running_.assign(parts_.size(), false);
    if (target == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        running_[i] = true;
        parts_[i]->startWithTarget(target);
        if (run != run_) {
            return;
        }
    }
}

void Spawn::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    const std::uint64_t run = run_;
    const bool atEnd = t >= 1.0f;
    const float now = t * getDuration();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (!running_[i]) {
            continue;
        }
        FiniteTimeAction& part = *parts_[i];
        const float duration = part.getDuration();
        const float local = atEnd || duration <= 0.0f || now >= duration ? 1.0f : now / duration;
        part.update(local);
        if (run != run_) {
            return;
        }
        if (local >= 1.0f) {
            running_[i] = false;
            part.stop();
            if (run != run_) {
                return;
            }
        }
    }
}

void Spawn::stop() {
    ++run_;
    for (std::size_t i = 0; i < parts_.size() && i < running_.size(); ++i) {
        if (running_[i]) {
            running_[i] = false;
            parts_[i]->stop();
        }
    }
    FiniteTimeAction::stop();
}

// ---- Repeat -----------------------------------------------------------------------------

Repeat::Repeat() : FiniteTimeAction(0.0f) {}

Repeat* Repeat::create(FiniteTimeAction* action, int times) {
    return createInitialised<Repeat>([&](Repeat& repeat) { return repeat.init(action, times); });
}

bool Repeat::init(FiniteTimeAction* action, int times) {
    if (action == nullptr) {
        warn("Repeat", "no action to repeat; nothing is made");
        return false;
    }
    inner_ = privateCopy(*action);
    if (!inner_) {
        return false;
    }
    if (times < 0) {
        warn("Repeat", "negative count " + std::to_string(times) + "; using 0");
    }
    times_ = std::max(times, 0);
    setDuration(inner_->getDuration() * static_cast<float>(times_));
    return true;
}

Repeat* Repeat::clone() const {
    return create(inner_.get(), times_);
}

void Repeat::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    ++run_;
    completed_ = 0;
    innerStarted_ = false;
    if (target != nullptr && times_ > 0) {
        innerStarted_ = true;
        inner_->startWithTarget(target);
    }
}

void Repeat::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    const std::uint64_t run = run_;
    const bool atEnd = t >= 1.0f;
    const float rounds = t * static_cast<float>(times_);
    while (completed_ < times_) {
        if (!innerStarted_) {
            // Each round starts from where the last one left the node.
            innerStarted_ = true;
            inner_->startWithTarget(target_);
            if (run != run_) {
                return;
            }
        }
        const float roundEnd = static_cast<float>(completed_ + 1);
        if (!atEnd && rounds < roundEnd) {
            inner_->update(std::clamp(rounds - static_cast<float>(completed_), 0.0f, 1.0f));
            return;
        }
        inner_->update(1.0f);
        if (run != run_) {
            return;
        }
        innerStarted_ = false;
        ++completed_;
        inner_->stop();
        if (run != run_) {
            return;
        }
    }
}

void Repeat::stop() {
    ++run_;
    if (innerStarted_) {
        innerStarted_ = false;
        inner_->stop();
    }
    FiniteTimeAction::stop();
}

// ---- RepeatForever ----------------------------------------------------------------------

namespace {

// A huge step (a stalled frame) over a very short action would loop for a long time;
// past this many rounds in one step the whole rounds left are skipped.
constexpr int kMaxRoundsPerStep = 10000;

}  // namespace

RepeatForever::RepeatForever() = default;

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    return createInitialised<RepeatForever>([&](RepeatForever& repeat) {
        if (action == nullptr) {
            warn("RepeatForever", "no action to repeat; nothing is made");
            return false;
        }
        repeat.inner_ = privateCopy(*action);
        return static_cast<bool>(repeat.inner_);
    });
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_.get());
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    ++run_;
    if (target != nullptr) {
        inner_->startWithTarget(target);
    }
}

void RepeatForever::step(float dt) {
    if (target_ == nullptr) {
        return;
    }
    const std::uint64_t run = run_;
    inner_->step(dt);
    if (run != run_ || !inner_->isDone()) {
        return;
    }
    const float duration = inner_->getDuration();
    if (duration <= 0.0f) {
        // Nothing to carry over: the next round waits for the next frame.
        inner_->stop();
        if (run == run_) {
            inner_->startWithTarget(target_);
        }
        return;
    }
    float leftover = inner_->getElapsed() - duration;
    for (int rounds = 1; inner_->isDone(); ++rounds) {
        if (rounds == kMaxRoundsPerStep) {
            leftover = std::fmod(leftover, duration);
        }
        inner_->stop();
        if (run != run_) {
            return;
        }
        inner_->startWithTarget(target_);
        if (run != run_) {
            return;
        }
        // The first step after a start shows the start; the time left over follows.
        inner_->step(0.0f);
        if (run != run_) {
            return;
        }
        if (leftover > 0.0f) {
            inner_->step(leftover);
            if (run != run_) {
                return;
            }
        }
        leftover = inner_->getElapsed() - duration;
    }
}

void RepeatForever::stop() {
    ++run_;
    if (target_ != nullptr) {
        inner_->stop();
    }
    Action::stop();
}

}  // namespace engine
