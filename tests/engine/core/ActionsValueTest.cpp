/*
 * Runs the actions on nodes one frame at a time and compares what the nodes then report with
 * figures worked out by hand. A table of cases feeds one parameterised test, which prepares a
 * node, starts an action and reads the node at listed instants. Separate tests measure easing
 * curves as the x of a 1000-unit move and check Bezier paths against an independent construction
 * of the curve. Throughout, the first frame after runAction only starts the action and its length
 * is not counted, so a test must spend one frame before it measures progress.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/core/ActionsFixture.h"

namespace actions_test {
namespace {

using engine::Action;
using engine::Node;
using engine::Vec2;

// The node's value an action changes, as numbers.
using Reader = std::function<std::vector<float>(const Node&)>;

// The readers below return plain float lists, so one comparison loop can serve actions that change
// quite different properties. The order of the numbers must match the order in the samples of the
// case.
std::vector<float> position(const Node& n) {
    return {n.getPositionX(), n.getPositionY()};
}
std::vector<float> scale(const Node& n) {
    return {n.getScaleX(), n.getScaleY()};
}
// The angle is compared as the node reports it, with no wrapping into 0 to 360. Turning from 350
// to 10 passes through 360 halfway, and turning from 10 to 300 goes back by 70 degrees, through
// -7.5 at a quarter and -25 at half, before the end reads 300.
std::vector<float> rotation(const Node& n) {
    return {n.getRotation()};
}
// Opacity is a whole number, so the expected values already include the rounding. Fading in from 0
// over 2 s gives 255 × 0.25 = 63.75 at half a second, read as 64, and 127.5 at one second, read as
// 128.
std::vector<float> opacity(const Node& n) {
    return {static_cast<float>(n.getOpacity())};
}
std::vector<float> color(const Node& n) {
    return {static_cast<float>(n.getColor().r), static_cast<float>(n.getColor().g),
            static_cast<float>(n.getColor().b)};
}
// Visibility becomes 1 or 0 for the numeric comparison. Two blinks in 2 s last 1 s each and hide
// the node in their first half, so it is hidden at 1.25 s and shown at 0.75 s and 1.75 s. The end
// restores the visibility the node had before.
std::vector<float> visible(const Node& n) {
    return {n.isVisible() ? 1.0f : 0.0f};
}
// The tag serves as a call counter for the CallFunc case: it is set to 0, the callback adds 1, and
// it must still be 1 a second later.
std::vector<float> tag(const Node& n) {
    return {static_cast<float>(n.getTag())};
}
// Read after the action may have removed the node from its parent, so the node itself has to
// outlive that removal.
std::vector<float> inTree(const Node& n) {
    return {n.getParent() != nullptr ? 1.0f : 0.0f};
}
// Mixes two properties so that both parts of a Spawn are checked in the same frame.
std::vector<float> xAndOpacity(const Node& n) {
    return {n.getPositionX(), static_cast<float>(n.getOpacity())};
}

// After the frames that bring the action to `time` seconds: the values read and whether
// the action still runs.
struct Sample {
    // Seconds since the start frame. Times must rise within a case, because the test advances by
    // the difference between neighbours, and the first must be 0 to account for the frame that
    // only starts the action.
    float time;
    std::vector<float> values;
    // False from the sample at which the action ends, so an action that finishes a frame late
    // fails even when its values are right.
    bool running;
};

// One row of the table. The test calls prepare, then make, then read after each frame, all on the
// same node.
struct ValueCase {
    // Also becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<void(Node&)> prepare;
    // Gets the node so that an action can capture it, as the CallFunc case does; the others ignore
    // the argument.
    std::function<Action*(Node&)> make;
    Reader read;
    std::vector<Sample> samples;
};

// Test names say which case failed; the parameter prints as its name too.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

// Stands in for prepare where a case starts from the node's defaults. It is needed because the
// test calls prepare without checking for an empty function.
void nothing(Node&) {}

// The table is a local static built on the first call, so it is complete whenever the suite
// instantiation asks for it, and the returned reference stays valid for the rest of the program.
const std::vector<ValueCase>& valueCases() {
    using namespace engine;
    // Values follow start + (end - start) × time / duration unless an ease bends the progress.
    // MoveTo goes from x 10 to 110 in 2 s, so at 0.5 s it is at 10 + 100 × 0.25 = 35. ScaleBy
    // multiplies the starting scale: 1.5 × 2 = 3 is the end, and a quarter of the way is 1.5 + 1.5
    // × 0.25 = 1.875. Samples past the end check that the final value stays put.
    static const std::vector<ValueCase> cases = {
        {"MoveTo",
         [](Node& n) { n.setPosition(10, 20); },
         [](Node&) { return MoveTo::create(2.0f, Vec2(110, -20)); },
         position,
         {{0.0f, {10, 20}, true},
          {0.5f, {35, 10}, true},
          {1.0f, {60, 0}, true},
          {2.0f, {110, -20}, false},
          {3.0f, {110, -20}, false}}},
        {"MoveBy",
         [](Node& n) { n.setPosition(10, 20); },
         [](Node&) { return MoveBy::create(2.0f, Vec2(100, -40)); },
         position,
         {{0.0f, {10, 20}, true},
          {0.5f, {35, 10}, true},
          {1.0f, {60, 0}, true},
          {2.0f, {110, -20}, false},
          {3.0f, {110, -20}, false}}},
        {"ScaleToUniform",
         nothing,
         [](Node&) { return ScaleTo::create(2.0f, 3.0f); },
         scale,
         {{0.0f, {1, 1}, true},
          {0.5f, {1.5f, 1.5f}, true},
          {1.0f, {2, 2}, true},
          {2.0f, {3, 3}, false},
          {3.0f, {3, 3}, false}}},
        {"ScaleToPerAxis",
         nothing,
         [](Node&) { return ScaleTo::create(2.0f, 3.0f, -1.0f); },
         scale,
         {{0.0f, {1, 1}, true},
          {0.5f, {1.5f, 0.5f}, true},
          {1.0f, {2, 0}, true},
          {2.0f, {3, -1}, false},
          {3.0f, {3, -1}, false}}},
        {"ScaleBy",
         [](Node& n) { n.setScale(1.5f, 2.0f); },
         [](Node&) { return ScaleBy::create(2.0f, 2.0f, 0.5f); },
         scale,
         {{0.0f, {1.5f, 2}, true},
          {0.5f, {1.875f, 1.75f}, true},
          {1.0f, {2.25f, 1.5f}, true},
          {2.0f, {3, 1}, false},
          {3.0f, {3, 1}, false}}},
        {"RotateTo",
         nothing,
         [](Node&) { return RotateTo::create(2.0f, 90.0f); },
         rotation,
         {{0.0f, {0}, true}, {0.5f, {22.5f}, true}, {1.0f, {45}, true}, {2.0f, {90}, false}}},
        {"RotateToTurnsTheShorterWayForwards",
         [](Node& n) { n.setRotation(350); },
         [](Node&) { return RotateTo::create(2.0f, 10.0f); },
         rotation,
         {{0.0f, {350}, true},
          {0.5f, {355}, true},
          {1.0f, {360}, true},
          {2.0f, {10}, false},
          {3.0f, {10}, false}}},
        {"RotateToTurnsTheShorterWayBackwards",
         [](Node& n) { n.setRotation(10); },
         [](Node&) { return RotateTo::create(2.0f, 300.0f); },
         rotation,
         {{0.0f, {10}, true}, {0.5f, {-7.5f}, true}, {1.0f, {-25}, true}, {2.0f, {300}, false}}},
        {"RotateBy",
         [](Node& n) { n.setRotation(30); },
         [](Node&) { return RotateBy::create(2.0f, -180.0f); },
         rotation,
         {{0.0f, {30}, true},
          {0.5f, {-15}, true},
          {1.0f, {-60}, true},
          {2.0f, {-150}, false},
          {3.0f, {-150}, false}}},
        {"FadeTo",
         nothing,
         [](Node&) { return FadeTo::create(2.0f, 55); },
         opacity,
         {{0.0f, {255}, true},
          {0.5f, {205}, true},
          {1.0f, {155}, true},
          {2.0f, {55}, false},
          {3.0f, {55}, false}}},
        {"FadeInFromTransparent",
         [](Node& n) { n.setOpacity(0); },
         [](Node&) { return FadeIn::create(2.0f); },
         opacity,
         {{0.0f, {0}, true}, {0.5f, {64}, true}, {1.0f, {128}, true}, {2.0f, {255}, false}}},
        {"FadeOut",
         [](Node& n) { n.setOpacity(200); },
         [](Node&) { return FadeOut::create(2.0f); },
         opacity,
         {{0.0f, {200}, true}, {0.5f, {150}, true}, {1.0f, {100}, true}, {2.0f, {0}, false}}},
        {"TintTo",
         nothing,
         [](Node&) {
             // Each channel moves by itself and is rounded to a whole number. At 0.5 s red is 255
             // - 255 × 0.25 = 191.25, read as 191, and green is 255 - 155 × 0.25 = 216.25, read as
             // 216; blue starts at its target and does not move.
             return TintTo::create(2.0f, Color3B{0, 100, 255});
         },
         color,
         {{0.0f, {255, 255, 255}, true},
          {0.5f, {191, 216, 255}, true},
          {1.0f, {128, 178, 255}, true},
          {2.0f, {0, 100, 255}, false}}},
        {"DelayTimeOnlyTakesTime",
         [](Node& n) { n.setPosition(4, 5); },
         [](Node&) { return DelayTime::create(2.0f); },
         position,
         {{0.0f, {4, 5}, true}, {1.0f, {4, 5}, true}, {2.0f, {4, 5}, false}}},
        {"BlinkHidesTheFirstHalfOfEachBlink",
         nothing,
         [](Node&) { return Blink::create(2.0f, 2); },
         visible,
         {{0.0f, {0}, true},
          {0.75f, {1}, true},
          {1.25f, {0}, true},
          {1.75f, {1}, true},
          {2.0f, {1}, false},
          {3.0f, {1}, false}}},
        {"BlinkEndsAsTheNodeStarted",
         [](Node& n) { n.setVisible(false); },
         [](Node&) { return Blink::create(2.0f, 2); },
         visible,
         {{0.0f, {0}, true}, {0.75f, {1}, true}, {2.0f, {0}, false}}},
        {"Show",
         [](Node& n) { n.setVisible(false); },
         [](Node&) { return Show::create(); },
         visible,
         {{0.0f, {1}, false}}},
        {"Hide", nothing, [](Node&) { return Hide::create(); }, visible, {{0.0f, {0}, false}}},
        {"Place",
         nothing,
         [](Node&) { return Place::create(Vec2(7, 8)); },
         position,
         {{0.0f, {7, 8}, false}}},
        {"CallFuncRunsOnce",
         [](Node& n) { n.setTag(0); },
         [](Node& n) { return CallFunc::create([&n] { n.setTag(n.getTag() + 1); }); },
         tag,
         {{0.0f, {1}, false}, {1.0f, {1}, false}}},
        {"RemoveSelf",
         nothing,
         [](Node&) { return RemoveSelf::create(); },
         inTree,
         {{0.0f, {0}, false}}},
        {"EaseInMove",
         nothing,
         [](Node&) { return EaseIn::create(MoveBy::create(2.0f, Vec2(100, 0)), 2.0f); },
         position,
         {{0.0f, {0, 0}, true},
          {0.5f, {6.25f, 0}, true},
          {1.0f, {25, 0}, true},
          {2.0f, {100, 0}, false}}},
        {"EaseSineOutMove",
         nothing,
         [](Node&) { return EaseSineOut::create(MoveBy::create(2.0f, Vec2(100, 0))); },
         position,
         {{0.0f, {0, 0}, true},
          {0.5f, {38.2683f, 0}, true},
          {1.0f, {70.7107f, 0}, true},
          {2.0f, {100, 0}, false}}},
        {"Sequence",
         nothing,
         [](Node&) {
             // At 1 s the first move is complete and the second has not yet shown any movement,
             // giving (10, 0). Half a second later only y has grown, to 5, which shows that the
             // second move starts from where the first one ended.
             return Sequence::create(MoveBy::create(1.0f, Vec2(10, 0)),
                                     MoveBy::create(1.0f, Vec2(0, 10)));
         },
         position,
         {{0.0f, {0, 0}, true},
          {0.5f, {5, 0}, true},
          {1.0f, {10, 0}, true},
          {1.5f, {10, 5}, true},
          {2.0f, {10, 10}, false},
          {3.0f, {10, 10}, false}}},
        {"SpawnLastsAsLongAsItsLongestPart",
         nothing,
         [](Node&) {
             // The fade is over after 1 s, but the action counts as running until the 2 s move
             // ends. At 0.5 s the move is a quarter done (x 25) while the fade is half done (255 -
             // 200 × 0.5 = 155).
             return Spawn::create({MoveBy::create(2.0f, Vec2(100, 0)), FadeTo::create(1.0f, 55)});
         },
         xAndOpacity,
         {{0.0f, {0, 255}, true},
          {0.5f, {25, 155}, true},
          {1.0f, {50, 55}, true},
          {2.0f, {100, 55}, false}}},
        {"RepeatThreeTimes",
         nothing,
         [](Node&) { return Repeat::create(MoveBy::create(0.5f, Vec2(10, 0)), 3); },
         position,
         {{0.0f, {0, 0}, true},
          {0.5f, {10, 0}, true},
          {1.0f, {20, 0}, true},
          {1.25f, {25, 0}, true},
          {1.5f, {30, 0}, false},
          {3.0f, {30, 0}, false}}},
        {"RepeatForever",
         nothing,
         [](Node&) { return RepeatForever::create(MoveBy::create(1.0f, Vec2(10, 0))); },
         position,
         {{0.0f, {0, 0}, true},
          {0.5f, {5, 0}, true},
          {1.0f, {10, 0}, true},
          {2.0f, {20, 0}, true},
          {3.5f, {35, 0}, true}}},
    };
    // The last case jumps from 2 s to 3.5 s in one frame, longer than a single 1 s repetition.
    // Reaching x 35 requires the leftover half second to carry over into the next repetition.
    return cases;
}

class ActionValueTest : public ActionsFixture, public ::testing::WithParamInterface<ValueCase> {};

// Advances through the samples in order, so each result builds on the frames before it.
TEST_P(ActionValueTest, ValueAtStartMiddleEndAndPastTheEnd) {
    const ValueCase& c = GetParam();
    // The starting values must be in place before the action starts, since relative and absolute
    // actions alike interpolate from them.
    c.prepare(node());
    node().runAction(c.make(node()));
    float now = 0.0f;
    for (const Sample& sample : c.samples) {
        // Names the instant in a failure message, because the assertions below are shared by all
        // samples.
        SCOPED_TRACE("at " + std::to_string(sample.time) + " s");
        // The first frame after starting shows the start value, whatever its length.
        frame(now == 0.0f && sample.time == 0.0f ? 0.25f : sample.time - now);
        now = sample.time;
        const std::vector<float> values = c.read(node());
        // Stops the test on a length mismatch, which would otherwise let the loop index past the
        // end of the expected values.
        ASSERT_EQ(values.size(), sample.values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(values[i], sample.values[i], 1e-3f) << "value " << i;
        }
        // Exactly one action was started, so the count can only be 1 while it runs and 0 once it
        // is done.
        EXPECT_EQ(node().getNumberOfRunningActions(), sample.running ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionValueTest, ::testing::ValuesIn(valueCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Easing curves ------------------------------------------------------------------------

struct EaseCase {
    // Used only as a trace label, so spaces and dots are fine here, unlike in ValueCase.
    const char* name;
    float duration;
    // Wraps the plain move in the curve under test; the duration of the move sets the duration of
    // the whole.
    std::function<engine::FiniteTimeAction*(engine::FiniteTimeAction*)> ease;
    // (seconds into the action, progress of a 1000-unit move)
    std::vector<std::pair<float, float>> samples;
};

class ActionEaseTest : public ActionsFixture {};

TEST_F(ActionEaseTest, CurvesAtSeveralInstants) {
    using namespace engine;
    // With p as elapsed time over duration, EaseIn gives p to the power of the rate: 3 s of 10 at
    // rate 2 is 0.09, or 90 units. EaseOut uses the inverse power, so 6.4 s gives the square root
    // of 0.64, or 800. EaseInOut applies the power to each half: 2.5 s gives 0.5 × 0.5² = 0.125.
    // EaseSineIn is 1 - cos(p × 90°), which at a third is 1 - cos 30° = 0.133975.
    const std::vector<EaseCase> cases = {
        {"EaseIn rate 2",
         10.0f,
         [](FiniteTimeAction* a) { return EaseIn::create(a, 2.0f); },
         {{1, 10}, {3, 90}, {5, 250}, {8, 640}, {10, 1000}}},
        {"EaseIn rate 3",
         10.0f,
         [](FiniteTimeAction* a) { return EaseIn::create(a, 3.0f); },
         {{5, 125}, {8, 512}, {10, 1000}}},
        {"EaseIn rate 0.5",
         10.0f,
         [](FiniteTimeAction* a) { return EaseIn::create(a, 0.5f); },
         {{2.5f, 500}, {10, 1000}}},
        {"EaseOut rate 2",
         10.0f,
         [](FiniteTimeAction* a) { return EaseOut::create(a, 2.0f); },
         {{2.5f, 500}, {6.4f, 800}, {10, 1000}}},
        {"EaseInOut rate 2",
         10.0f,
         [](FiniteTimeAction* a) { return EaseInOut::create(a, 2.0f); },
         {{2.5f, 125}, {5, 500}, {7.5f, 875}, {10, 1000}}},
        {"EaseSineIn",
         3.0f,
         [](FiniteTimeAction* a) { return EaseSineIn::create(a); },
         {{1, 133.975f}, {2, 500}, {3, 1000}}},
        {"EaseSineOut",
         3.0f,
         [](FiniteTimeAction* a) { return EaseSineOut::create(a); },
         {{1, 500}, {2, 866.025f}, {3, 1000}}},
        {"EaseSineInOut",
         3.0f,
         [](FiniteTimeAction* a) { return EaseSineInOut::create(a); },
         {{1, 250}, {1.5f, 500}, {2, 750}, {3, 1000}}},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node per curve starts at x 0 with no actions, so x reads directly as progress in
        // thousandths.
        Node* n = Node::create();
        scene().addChild(n);
        n->runAction(c.ease(MoveBy::create(c.duration, Vec2(1000, 0))));
        // The start frame: a full second passes, yet the node must not have moved.
        frame(1.0f);
        EXPECT_FLOAT_EQ(n->getPositionX(), 0.0f);
        float now = 0.0f;
        for (const auto& [time, expected] : c.samples) {
            frame(time - now);
            now = time;
            EXPECT_NEAR(n->getPositionX(), expected, 0.05f) << "at " << time << " s";
        }
        // One frame beyond the end shows that the curve does not overshoot and that the action has
        // been dropped.
        frame(1.0f);
        EXPECT_FLOAT_EQ(n->getPositionX(), 1000.0f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        n->removeFromParent();
    }
}

// ---- Bezier paths -------------------------------------------------------------------------

// De Casteljau's construction, independent of the form the engine evaluates.
Vec2 deCasteljau(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    auto mix = [t](Vec2 a, Vec2 b) { return a + (b - a) * t; };
    const Vec2 a = mix(p0, p1), b = mix(p1, p2), c = mix(p2, p3);
    const Vec2 d = mix(a, b), e = mix(b, c);
    return mix(d, e);
}

class ActionBezierTest : public ActionsFixture {};

TEST_F(ActionBezierTest, RelativeAndAbsolutePathsFollowTheCubicCurve) {
    using namespace engine;
    const Vec2 start(50, 50);
    const BezierConfig relative{{0, 100}, {100, 100}, {100, 0}};
    // The same curve with the start added to its three points, so both actions must trace one path
    // and can share the expected values.
    const BezierConfig absolute{start + relative.controlPoint1, start + relative.controlPoint2,
                                start + relative.endPosition};
    const std::vector<std::pair<const char*, std::function<FiniteTimeAction*()>>> paths = {
        {"BezierBy", [&] { return BezierBy::create(2.0f, relative); }},
        {"BezierTo", [&] { return BezierTo::create(2.0f, absolute); }},
    };
    for (const auto& [name, makePath] : paths) {
        SCOPED_TRACE(name);
        // Both paths reuse the fixture's node, so it has to return to the start before the second
        // action begins.
        node().setPosition(start);
        node().runAction(makePath());
        frame(0.5f);
        EXPECT_FLOAT_EQ(node().getPositionX(), start.x);
        EXPECT_FLOAT_EQ(node().getPositionY(), start.y);
        for (float t : {0.25f, 0.5f, 0.75f}) {
            // Half a second of a 2 s action is a quarter of the path, which keeps the frames in
            // step with t.
            frame(0.5f);
            const Vec2 expected = deCasteljau(start, absolute.controlPoint1, absolute.controlPoint2,
                                              absolute.endPosition, t);
            EXPECT_NEAR(node().getPositionX(), expected.x, 1e-3f) << "t = " << t;
            EXPECT_NEAR(node().getPositionY(), expected.y, 1e-3f) << "t = " << t;
            if (t == 0.5f) {
                // (1/8)·p0 + (3/8)·p1 + (3/8)·p2 + (1/8)·p3
                EXPECT_NEAR(node().getPositionX(), 100.0f, 1e-3f);
                EXPECT_NEAR(node().getPositionY(), 125.0f, 1e-3f);
            }
        }
        frame(0.5f);
        EXPECT_FLOAT_EQ(node().getPositionX(), 150.0f);
        EXPECT_FLOAT_EQ(node().getPositionY(), 50.0f);
        EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
        frame(1.0f);
        EXPECT_FLOAT_EQ(node().getPositionX(), 150.0f);
    }
}

// A pair of tiles flying together: an eased relative curve and a fade at once, then a
// rise, an eased drop and the removal.
TEST_F(ActionBezierTest, EasedCurveWithFadeThenRiseAndDrop) {
    using namespace engine;
    const Vec2 start(200, 300);
    const BezierConfig curve{{20, 20}, {60, 60}, {-80, 40}};
    node().setPosition(start);
    // The steps last 0.5, 0.25 and 0.5 s, with the removal taking no time, so five frames of 0.25
    // s after the start frame end exactly on the removal.
    node().runAction(Sequence::create(
        Spawn::create(EaseIn::create(BezierBy::create(0.5f, curve), 2.0f),
                      FadeTo::create(0.375f, 147)),
        MoveTo::create(0.25f, Vec2(120, 440)),
        EaseIn::create(MoveTo::create(0.5f, Vec2(120, -310)), 2.0f), RemoveSelf::create()));
    frame(1.0f / 60);
    frame(0.25f);
    // Eased progress 0.5² on the curve; the fade is linear over its own time.
    const Vec2 quarter =
        start + deCasteljau({}, curve.controlPoint1, curve.controlPoint2, curve.endPosition, 0.25f);
    EXPECT_NEAR(node().getPositionX(), quarter.x, 1e-3f);
    EXPECT_NEAR(node().getPositionY(), quarter.y, 1e-3f);
    // The fade has run 0.25 of its 0.375 s: 255 - 108 × 2/3 = 183, with one unit allowed for
    // rounding.
    EXPECT_NEAR(node().getOpacity(), 183, 1);
    frame(0.25f);
    // The curve ends at the start plus its end offset: 200 - 80 = 120 and 300 + 40 = 340. The rise
    // then begins from there.
    EXPECT_NEAR(node().getPositionX(), 120.0f, 1e-3f);
    EXPECT_NEAR(node().getPositionY(), 340.0f, 1e-3f);
    EXPECT_EQ(node().getOpacity(), 147);
    frame(0.25f);
    EXPECT_NEAR(node().getPositionY(), 440.0f, 1e-3f);
    frame(0.25f);
    // Half the drop's time, a quarter of its way.
    EXPECT_NEAR(node().getPositionY(), 440.0f - 750.0f * 0.25f, 1e-2f);
    // Still attached in the middle of the drop, so the removal really waits for its turn in the
    // sequence.
    ASSERT_NE(node().getParent(), nullptr);
    frame(0.25f);
    // The drop's last value and the removal fall in the same frame, and the position can still be
    // read after the node has left the tree.
    EXPECT_NEAR(node().getPositionY(), -310.0f, 1e-3f);
    EXPECT_EQ(node().getParent(), nullptr);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
}

}  // namespace
}  // namespace actions_test
