#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Node;

// Something that changes a node over time. The manager starts it on a target, steps it
// once a frame and drops it when it is done; while it runs it keeps its target alive.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // Called once when the action starts on `target`.
    virtual void startWithTarget(Node* target);
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // Called when the action ends or is stopped; the target is no longer touched after it.
    virtual void stop();
    // A fresh, unstarted copy (sequences and repeats run copies of their parts).
    virtual Action* clone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;

private:
    int tag_ = kInvalidTag;
};

// An action with a duration: update(t) gets the progress t from 0 to 1.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // Progress from 0 (start) to 1 (end).
    virtual void update(float t) = 0;
    float getElapsed() const { return elapsed_; }

protected:
    explicit FiniteTimeAction(float duration);
    void setDuration(float duration);

private:
    float duration_ = 0.0f;
    float elapsed_ = 0.0f;
    bool firstStep_ = true;
    bool done_ = false;
};

}  // namespace engine
