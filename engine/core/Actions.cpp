/*
 * Provides the ready-made actions that move, scale, turn, fade, tint, blink, wait or do one thing
 * at once. create() stores the parameters, startWithTarget() reads the node's present state, and
 * update(t) works out the new value from that start and the progress t, so uneven frame times do
 * not add up to an error. clone() passes the stored parameters to create() again, which leaves out
 * whatever a run has gathered. Overrides of startWithTarget() call the base first, because it sets
 * target_ and resets the clock. Instants have no duration and act once per start, through
 * execute().
 */
#include "engine/core/Actions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/ActionsDetail.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

namespace actions_detail {

// Puts the action's name in front, as in "Blink: blink count 0 is below 1; using 1".
void warn(std::string_view action, std::string_view problem) {
    std::string message(action);
    message += ": ";
    message += problem;
    log(LogLevel::Warning, kTag, message);
}

// FiniteTimeAction::setDuration() would turn the same bad values into 0 without a word; checking
// here first lets the warning name the action.
float checkedDuration(std::string_view action, float duration) {
    // Tested before the sign, because a NaN is not less than 0 and would pass the check below.
    if (!std::isfinite(duration)) {
        warn(action, "duration " + std::to_string(duration) + " is not a finite number; using 0");
        return 0.0f;
    }
    if (duration < 0.0f) {
        warn(action, "negative duration " + std::to_string(duration) + "; using 0");
        return 0.0f;
    }
    return duration;
}

}  // namespace actions_detail

using actions_detail::checkedDuration;
using actions_detail::warn;

namespace {

// t is not clamped here. At t = 1 rounding can leave the result slightly off `to`, which is why
// the absolute actions set their end value directly.
Vec2 lerp(Vec2 from, Vec2 to, float t) {
    return from + (to - from) * t;
}

float lerp(float from, float to, float t) {
    return from + (to - from) * t;
}

// Rounds to the nearest value: from 0 to 255 at t = 0.5 gives 127.5, which becomes 128. The clamp
// keeps a result outside the range from wrapping in the cast.
std::uint8_t lerpByte(std::uint8_t from, std::uint8_t to, float t) {
    const float value = lerp(static_cast<float>(from), static_cast<float>(to), t);
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Bernstein form of a cubic Bezier curve.
Vec2 cubicBezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

// Relative moves follow a change of position made by anyone else (another relative move
// running at once, a position set from outside) by shifting their own start, so such
// changes add up instead of the last writer winning.
void moveStacked(Node& node, Vec2& start, Vec2 offset, Vec2& previous) {
    const Vec2 current = node.getPosition();
    // Say start is 100, previous is 110 and something else has put the node at 115: start becomes
    // 105, and an offset of 20 then leads to 125 instead of 120. The exact comparison relies on
    // getPosition() returning just what was last set.
    if (current != previous) {
        start += current - previous;
    }
    previous = start + offset;
    node.setPosition(previous);
}

}  // namespace

// ---- MoveTo -----------------------------------------------------------------------------

MoveTo::MoveTo() : FiniteTimeAction(0.0f) {}

// Only the end is fixed here. The start is read when the action begins, so one created early still
// moves from where the node is by then.
MoveTo* MoveTo::create(float duration, Vec2 position) {
    return createInitialised<MoveTo>([&](MoveTo& action) {
        action.setDuration(checkedDuration("MoveTo", duration));
        action.end_ = position;
        return true;
    });
}

MoveTo* MoveTo::clone() const {
    return create(getDuration(), end_);
}

void MoveTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // With a null target nothing is read, and update() does nothing either.
    if (target == nullptr) {
        return;
    }
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_ != nullptr) {
        // Sets the position outright, so a change made by others during the move is overwritten,
        // unlike in MoveBy. The last step uses end_ itself to avoid a rounding error.
        target_->setPosition(t >= 1.0f ? end_ : lerp(start_, end_, t));
    }
}

// ---- MoveBy -----------------------------------------------------------------------------

MoveBy::MoveBy() : FiniteTimeAction(0.0f) {}

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    return createInitialised<MoveBy>([&](MoveBy& action) {
        action.setDuration(checkedDuration("MoveBy", duration));
        action.delta_ = delta;
        return true;
    });
}

MoveBy* MoveBy::clone() const {
    return create(getDuration(), delta_);
}

void MoveBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // Both begin at the node's position, so the first step sees an outside change only if the node
    // was moved after the start.
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (target_ != nullptr) {
        // The offset is the whole way covered since the start, not this frame's share. A MoveBy of
        // (100, 0) and one of (0, 50) running together carry the node by (100, 50).
        moveStacked(*target_, start_, delta_ * t, previous_);
    }
}

// ---- BezierBy / BezierTo ----------------------------------------------------------------

BezierBy::BezierBy() : FiniteTimeAction(0.0f) {}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return createInitialised<BezierBy>([&](BezierBy& action) {
        action.setDuration(checkedDuration("BezierBy", duration));
        action.config_ = config;
        return true;
    });
}

BezierBy* BezierBy::clone() const {
    return create(getDuration(), config_);
}

void BezierBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    start_ = previous_ = target->getPosition();
}

void BezierBy::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // The curve begins at a zero offset, so the control points and the end are all relative to
    // where the node started.
    const Vec2 offset =
        cubicBezier({}, config_.controlPoint1, config_.controlPoint2, config_.endPosition, t);
    moveStacked(*target_, start_, offset, previous_);
}

BezierTo::BezierTo() : FiniteTimeAction(0.0f) {}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return createInitialised<BezierTo>([&](BezierTo& action) {
        action.setDuration(checkedDuration("BezierTo", duration));
        action.config_ = config;
        return true;
    });
}

BezierTo* BezierTo::clone() const {
    return create(getDuration(), config_);
}

// Only the start comes from the node; the control points and the end are positions, not offsets as
// in BezierBy.
void BezierTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    start_ = target->getPosition();
}

void BezierTo::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // The curve's weights are rounded products, so the end is set directly to land on it exactly.
    target_->setPosition(t >= 1.0f ? config_.endPosition
                                   : cubicBezier(start_, config_.controlPoint1,
                                                 config_.controlPoint2, config_.endPosition, t));
}

// ---- ScaleTo / ScaleBy ------------------------------------------------------------------

ScaleTo::ScaleTo() : FiniteTimeAction(0.0f) {}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return createInitialised<ScaleTo>([&](ScaleTo& action) {
        action.setDuration(checkedDuration("ScaleTo", duration));
        action.endX_ = scaleX;
        action.endY_ = scaleY;
        return true;
    });
}

ScaleTo* ScaleTo::clone() const {
    return create(getDuration(), endX_, endY_);
}

// Each axis keeps its own start, so a node scaled unevenly reaches both end values at the same
// moment.
void ScaleTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // The last step sets the exact end scales instead of interpolated ones.
    if (t >= 1.0f) {
        target_->setScale(endX_, endY_);
    } else {
        target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
    }
}

ScaleBy::ScaleBy() : FiniteTimeAction(0.0f) {}

ScaleBy* ScaleBy::create(float duration, float factor) {
    return create(duration, factor, factor);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    return createInitialised<ScaleBy>([&](ScaleBy& action) {
        action.setDuration(checkedDuration("ScaleBy", duration));
        action.factorX_ = factorX;
        action.factorY_ = factorY;
        return true;
    });
}

ScaleBy* ScaleBy::clone() const {
    return create(getDuration(), factorX_, factorY_);
}

void ScaleBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleBy::update(float t) {
    if (target_ != nullptr) {
        // The goal is the start times the factor: from 2 with factor 1.5 the scale passes 2.5
        // halfway and ends at 3. The start stays fixed during the run, so two of these at once do
        // not combine; the one stepped last decides.
        target_->setScale(lerp(startX_, startX_ * factorX_, t),
                          lerp(startY_, startY_ * factorY_, t));
    }
}

// ---- RotateTo / RotateBy ----------------------------------------------------------------

RotateTo::RotateTo() : FiniteTimeAction(0.0f) {}

RotateTo* RotateTo::create(float duration, float degrees) {
    return createInitialised<RotateTo>([&](RotateTo& action) {
        action.setDuration(checkedDuration("RotateTo", duration));
        action.end_ = degrees;
        return true;
    });
}

RotateTo* RotateTo::clone() const {
    return create(getDuration(), end_);
}

// From 350 to 10 degrees the difference is -340, which the remainder turns into 20, so the node
// goes on through 360 instead of back through 180.
void RotateTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    start_ = target->getRotation();
    // The shorter way round: the turn is brought into [-180, 180].
    turn_ = std::remainder(end_ - start_, 360.0f);
}

void RotateTo::update(float t) {
    if (target_ != nullptr) {
        // On the way the value can leave the usual range, such as 365 in a turn from 350 to 10;
        // the last step sets end_, so the node finishes at 10 and not at 370.
        target_->setRotation(t >= 1.0f ? end_ : start_ + turn_ * t);
    }
}

RotateBy::RotateBy() : FiniteTimeAction(0.0f) {}

RotateBy* RotateBy::create(float duration, float degrees) {
    return createInitialised<RotateBy>([&](RotateBy& action) {
        action.setDuration(checkedDuration("RotateBy", duration));
        action.delta_ = degrees;
        return true;
    });
}

RotateBy* RotateBy::clone() const {
    return create(getDuration(), delta_);
}

void RotateBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_ != nullptr) {
        // The turn is not shortened as in RotateTo: 720 degrees makes two full turns, and the node
        // keeps the start plus 720 as its rotation.
        target_->setRotation(start_ + delta_ * t);
    }
}

// ---- FadeTo / FadeIn / FadeOut ----------------------------------------------------------

FadeTo::FadeTo() : FiniteTimeAction(0.0f) {}

// Shared by the three fades; the name is used only in warnings. The opacity comes as an int so
// that a value out of range can be noticed: 300 is clamped to 255, where a plain cast to a byte
// would give 44.
bool FadeTo::initFade(const char* name, float duration, int opacity) {
    setDuration(checkedDuration(name, duration));
    if (opacity < 0 || opacity > 255) {
        warn(name, "opacity " + std::to_string(opacity) + " is outside 0..255; clamped");
    }
    end_ = static_cast<std::uint8_t>(std::clamp(opacity, 0, 255));
    // Bad arguments are corrected, not refused, so creation goes on.
    return true;
}

FadeTo* FadeTo::create(float duration, int opacity) {
    return createInitialised<FadeTo>(
        [&](FadeTo& action) { return action.initFade("FadeTo", duration, opacity); });
}

FadeTo* FadeTo::clone() const {
    return create(getDuration(), end_);
}

void FadeTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_ != nullptr) {
        // Needs no special last step: lerpByte() rounds to whole values and gives end_ at t = 1.
        target_->setOpacity(lerpByte(start_, end_, t));
    }
}

// Rises from the opacity the node has at the start and does not set it to 0 first, so a node
// already at 255 shows no change.
FadeIn* FadeIn::create(float duration) {
    return createInitialised<FadeIn>(
        [&](FadeIn& action) { return action.initFade("FadeIn", duration, 255); });
}

// Overridden so that the copy is a FadeIn again and not a plain FadeTo.
FadeIn* FadeIn::clone() const {
    return create(getDuration());
}

// Changes the opacity alone; the node still counts as visible when it ends at 0.
FadeOut* FadeOut::create(float duration) {
    return createInitialised<FadeOut>(
        [&](FadeOut& action) { return action.initFade("FadeOut", duration, 0); });
}

FadeOut* FadeOut::clone() const {
    return create(getDuration());
}

// ---- TintTo -----------------------------------------------------------------------------

TintTo::TintTo() : FiniteTimeAction(0.0f) {}

TintTo* TintTo::create(float duration, Color3B color) {
    return createInitialised<TintTo>([&](TintTo& action) {
        action.setDuration(checkedDuration("TintTo", duration));
        action.end_ = color;
        return true;
    });
}

TintTo* TintTo::create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return create(duration, Color3B{red, green, blue});
}

TintTo* TintTo::clone() const {
    return create(getDuration(), end_);
}

void TintTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    start_ = target->getColor();
}

void TintTo::update(float t) {
    if (target_ != nullptr) {
        // Each channel moves on its own way from start to end, rounded separately.
        target_->setColor({lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t),
                           lerpByte(start_.b, end_.b, t)});
    }
}

// ---- Blink ------------------------------------------------------------------------------

Blink::Blink() : FiniteTimeAction(0.0f) {}

Blink* Blink::create(float duration, int times) {
    return createInitialised<Blink>([&](Blink& action) {
        action.setDuration(checkedDuration("Blink", duration));
        // At least one blink is needed, because update() divides by times_.
        if (times < 1) {
            warn("Blink", "blink count " + std::to_string(times) + " is below 1; using 1");
        }
        action.times_ = std::max(times, 1);
        return true;
    });
}

Blink* Blink::clone() const {
    return create(getDuration(), times_);
}

void Blink::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // Remembered so that both a normal end and an early stop can put it back.
    originalVisible_ = target->isVisible();
    restored_ = false;
}

void Blink::update(float t) {
    // Once the visibility has been put back, further updates leave the node alone until the next
    // start.
    if (target_ == nullptr || restored_) {
        return;
    }
    if (t >= 1.0f) {
        target_->setVisible(originalVisible_);
        restored_ = true;
        return;
    }
    // Each blink gets an equal slice of the progress, hidden in its first half and shown in its
    // second. With two blinks a slice is 0.5: t = 0.1 hides the node, 0.3 shows it, 0.6 hides it
    // and 0.8 shows it. A node hidden at the start is shown in those second halves as well.
    const float slice = 1.0f / static_cast<float>(times_);
    target_->setVisible(std::fmod(t, slice) > slice * 0.5f);
}

// Without this a blink stopped in a hidden half would leave the node invisible. The base call
// comes last because it clears target_.
void Blink::stop() {
    if (target_ != nullptr && !restored_) {
        target_->setVisible(originalVisible_);
        restored_ = true;
    }
    FiniteTimeAction::stop();
}

// ---- DelayTime --------------------------------------------------------------------------

DelayTime::DelayTime() : FiniteTimeAction(0.0f) {}

DelayTime* DelayTime::create(float duration) {
    return createInitialised<DelayTime>([&](DelayTime& action) {
        action.setDuration(checkedDuration("DelayTime", duration));
        return true;
    });
}

DelayTime* DelayTime::clone() const {
    return create(getDuration());
}

// Nothing to change: the base class counts the time and reports when it is over.
void DelayTime::update(float /*t*/) {}

// ---- Instants ---------------------------------------------------------------------------

ActionInstant::ActionInstant() : FiniteTimeAction(0.0f) {}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Cleared at each start, so the same object can act again when it is run again.
    fired_ = false;
}

// The progress is ignored: the first update after a start acts, even at t = 0, and later ones do
// nothing. Since the null target is caught here, execute() may use target_ unchecked.
void ActionInstant::update(float /*t*/) {
    if (fired_ || target_ == nullptr) {
        return;
    }
    // Set before execute(), so a call that leads back into this update does not act twice.
    fired_ = true;
    // What runs here may stop this action or remove its node; both stay alive until it
    // returns, whoever drives the action.
    const RefPtr<Action> keepSelf(this);
    const RefPtr<Node> keepTarget(target_);
    execute();
}

CallFunc::CallFunc() = default;

CallFunc* CallFunc::create(std::function<void()> function) {
    return createInitialised<CallFunc>([&](CallFunc& action) {
        action.function_ = std::move(function);
        return true;
    });
}

// The function is copied with what it captured by value; anything it reaches through pointers or
// references is shared by the copies.
CallFunc* CallFunc::clone() const {
    return create(function_);
}

void CallFunc::execute() {
    // An empty function is allowed and does nothing; calling it would throw.
    if (function_) {
        function_();
    }
}

RemoveSelf::RemoveSelf() = default;

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return createInitialised<RemoveSelf>([&](RemoveSelf& action) {
        action.cleanup_ = cleanup;
        return true;
    });
}

RemoveSelf* RemoveSelf::clone() const {
    return create(cleanup_);
}

// Removal with cleanup can stop this very action, which clears target_, so nothing may use it
// after this call.
void RemoveSelf::execute() {
    target_->removeFromParent(cleanup_);
}

Show::Show() = default;

Show* Show::create() {
    return createInitialised<Show>([](Show&) { return true; });
}

Show* Show::clone() const {
    return create();
}

// Sets only the visible flag; a node faded to opacity 0 stays unseen.
void Show::execute() {
    target_->setVisible(true);
}

Hide::Hide() = default;

Hide* Hide::create() {
    return createInitialised<Hide>([](Hide&) { return true; });
}

Hide* Hide::clone() const {
    return create();
}

void Hide::execute() {
    target_->setVisible(false);
}

Place::Place() = default;

Place* Place::create(Vec2 position) {
    return createInitialised<Place>([&](Place& action) {
        action.position_ = position;
        return true;
    });
}

Place* Place::clone() const {
    return create(position_);
}

// A MoveBy or BezierBy running on the same node takes this jump as an outside change and carries
// on from the new place.
void Place::execute() {
    target_->setPosition(position_);
}

}  // namespace engine
