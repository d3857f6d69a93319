#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

// The concrete actions. Each is made with a static create(...) that returns an
// autoreleased object (nullptr when the arguments cannot make an action, with a log
// line); clone() gives an autoreleased, unstarted copy the same way. Wrappers and groups
// keep private copies of the actions they are given, so one action object may be handed
// to several of them, or to one twice.
//
// Default constructors are public only so that the creation helpers can build them;
// use create().

// ---- Moves ------------------------------------------------------------------------------

// Moves to an absolute position; the node ends exactly there.
class MoveTo : public FiniteTimeAction {
public:
    static MoveTo* create(float duration, Vec2 position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    MoveTo();

private:
    Vec2 end_;
    Vec2 start_;
};

// Moves by an offset from where the node is when the action starts. Relative moves add
// up: two running at once, or a position set from outside meanwhile, are kept.
class MoveBy : public FiniteTimeAction {
public:
    static MoveBy* create(float duration, Vec2 delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    MoveBy();

private:
    Vec2 delta_;
    Vec2 start_;
    Vec2 previous_;
};

// A cubic Bezier curve: from the start through the pull of two control points to the end.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// A cubic Bezier path whose points are offsets from the start position; adds up with
// other relative moves like MoveBy.
class BezierBy : public FiniteTimeAction {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    BezierBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    BezierBy();

private:
    BezierConfig config_;
    Vec2 start_;
    Vec2 previous_;
};

// A cubic Bezier path through absolute control points, from wherever the node starts.
class BezierTo : public FiniteTimeAction {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    BezierTo();

private:
    BezierConfig config_;
    Vec2 start_;
};

// ---- Scale and rotation -------------------------------------------------------------------

class ScaleTo : public FiniteTimeAction {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    ScaleTo();

private:
    float endX_ = 1.0f;
    float endY_ = 1.0f;
    float startX_ = 1.0f;
    float startY_ = 1.0f;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public FiniteTimeAction {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY);
    ScaleBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    ScaleBy();

private:
    float factorX_ = 1.0f;
    float factorY_ = 1.0f;
    float startX_ = 1.0f;
    float startY_ = 1.0f;
};

// Turns the shorter way round to an angle (degrees, clockwise) and ends exactly on it.
class RotateTo : public FiniteTimeAction {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    RotateTo();

private:
    float end_ = 0.0f;
    float start_ = 0.0f;
    float turn_ = 0.0f;
};

class RotateBy : public FiniteTimeAction {
public:
    static RotateBy* create(float duration, float degrees);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    RotateBy();

private:
    float delta_ = 0.0f;
    float start_ = 0.0f;
};

// ---- Looks ------------------------------------------------------------------------------

// Fades from the node's opacity when the action starts to `opacity` (0..255; values
// outside are clamped, with a log line).
class FadeTo : public FiniteTimeAction {
public:
    static FadeTo* create(float duration, int opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    FadeTo();

protected:
    bool initFade(const char* name, float duration, int opacity);

private:
    std::uint8_t end_ = 255;
    std::uint8_t start_ = 255;
};

// To fully opaque, from whatever opacity the node has.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
};

// To fully transparent.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
};

// Changes the node's colour, channel by channel.
class TintTo : public FiniteTimeAction {
public:
    static TintTo* create(float duration, Color3B color);
    static TintTo* create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    TintTo();

private:
    Color3B end_;
    Color3B start_;
};

// Hides and shows the node `times` times, the first half of each blink hidden; when it
// ends or is stopped the node gets back the visibility it had at the start.
class Blink : public FiniteTimeAction {
public:
    static Blink* create(float duration, int times);
    Blink* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Blink();

private:
    int times_ = 1;
    bool originalVisible_ = true;
    bool restored_ = true;
};

// ---- Time and instants ------------------------------------------------------------------

// Does nothing for a while; the gap in a sequence.
class DelayTime : public FiniteTimeAction {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    void update(float t) override;

    DelayTime();
};

// An action of no duration: it runs once, on the first step after it starts, or when a
// sequence passes it, however far that step jumps.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void update(float t) final;

protected:
    ActionInstant();
    virtual void execute() = 0;

private:
    bool fired_ = false;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    CallFunc* clone() const override;

    CallFunc();

protected:
    void execute() override;

private:
    std::function<void()> function_;
};

// Removes the node from its parent; with cleanup (the default) this also stops all of
// its actions, this one's sequence included, so nothing after it runs. The running
// action keeps the node alive until the frame's actions are done.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;

    RemoveSelf();

protected:
    void execute() override;

private:
    bool cleanup_ = true;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;

    Show();

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;

    Hide();

protected:
    void execute() override;
};

// Puts the node at a position at once.
class Place : public ActionInstant {
public:
    static Place* create(Vec2 position);
    Place* clone() const override;

    Place();

protected:
    void execute() override;

private:
    Vec2 position_;
};

// ---- Groups -----------------------------------------------------------------------------

// Runs its parts one after another; its duration is the sum of theirs. Each part starts
// with the node as the part before left it. A missing (null) part is left out, with a
// log line; an empty sequence finishes at once.
class Sequence : public FiniteTimeAction {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest*... rest) {
        return create({first, rest...});
    }
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Sequence();

private:
    bool init(const std::vector<FiniteTimeAction*>& actions);

    std::vector<RefPtr<FiniteTimeAction>> parts_;
    std::vector<float> ends_;  // when each part ends, from the start of the sequence
    std::size_t current_ = 0;  // the first part not yet finished
    bool currentStarted_ = false;
    std::uint64_t run_ = 0;  // changes on every start and stop
};

// Runs its parts at the same time; its duration is the longest of theirs, and a shorter
// part ends (and is not touched again) when its own time is up.
class Spawn : public FiniteTimeAction {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest*... rest) {
        return create({first, rest...});
    }
    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Spawn();

private:
    bool init(const std::vector<FiniteTimeAction*>& actions);

    std::vector<RefPtr<FiniteTimeAction>> parts_;
    std::vector<bool> running_;
    std::uint64_t run_ = 0;
};

// Runs an action `times` times in a row, each round starting from where the last one
// left the node. Fewer than one time finishes at once.
class Repeat : public FiniteTimeAction {
public:
    static Repeat* create(FiniteTimeAction* action, int times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Repeat();

private:
    bool init(FiniteTimeAction* action, int times);

    RefPtr<FiniteTimeAction> inner_;
    int times_ = 0;
    int completed_ = 0;
    bool innerStarted_ = false;
    std::uint64_t run_ = 0;
};

// Runs an action round after round until stopped; time past the end of one round goes
// into the next. An action of no duration runs once a frame.
class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;

    RepeatForever();

private:
    RefPtr<FiniteTimeAction> inner_;
    std::uint64_t run_ = 0;
};

// ---- Easing -----------------------------------------------------------------------------

// Runs another action on a reshaped time curve; same duration.
class ActionEase : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

protected:
    ActionEase();
    bool initWithAction(const char* name, FiniteTimeAction* action);
    // Maps progress 0..1 to the inner action's progress, 0 to 0 and 1 to 1.
    virtual float ease(float t) const = 0;

private:
    RefPtr<FiniteTimeAction> inner_;
};

// Easings with a rate; a rate that is not positive is taken as 1 (linear), with a log line.
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return rate_; }

protected:
    bool initWithRate(const char* name, FiniteTimeAction* action, float rate);
    float rate_ = 1.0f;
};

// Starts slowly: t^rate.
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(FiniteTimeAction* action, float rate);
    EaseIn* clone() const override;

protected:
    float ease(float t) const override;
};

// Ends slowly: t^(1/rate).
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(FiniteTimeAction* action, float rate);
    EaseOut* clone() const override;

protected:
    float ease(float t) const override;
};

// Slow at both ends: the ease-in curve for the first half, mirrored for the second.
class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(FiniteTimeAction* action, float rate);
    EaseInOut* clone() const override;

protected:
    float ease(float t) const override;
};

// 1 - cos(t·π/2).
class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(FiniteTimeAction* action);
    EaseSineIn* clone() const override;

protected:
    float ease(float t) const override;
};

// sin(t·π/2).
class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(FiniteTimeAction* action);
    EaseSineOut* clone() const override;

protected:
    float ease(float t) const override;
};

// (1 - cos(t·π)) / 2.
class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(FiniteTimeAction* action);
    EaseSineInOut* clone() const override;

protected:
    float ease(float t) const override;
};

}  // namespace engine
