/*
 * Runs composed actions on nodes of a live scene and checks the position, scale, opacity and
 * visibility they give, how often their call-backs fire and how many actions are left running. A
 * test builds a tree of actions, hands it to runAction() and then moves time by hand with frame().
 * The first frame after runAction() shows the start and uses up none of its own length, so many
 * tests spend a frame of 0 on it and count seconds from the next one. Call-backs report through
 * locals captured by reference, so those locals must outlive the frames that run the action.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/core/ActionsFixture.h"

namespace actions_test {
namespace {

using namespace engine;

class ActionCompositionTest : public ActionsFixture {};

// The delay of 0.5 s is 30 frames of 1/60 s. The trailing delay keeps the sequence running after
// the call-back, so a second firing in its later frames would show.
TEST_F(ActionCompositionTest, CallbackInsideSequenceFiresOnceWhenItsTimeIsReached) {
    int calls = 0;
    node().runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }),
                                      DelayTime::create(0.5f)));
    frame(1.0f / 60);  // starts: shows the start whatever the frame's length
    int frames = 0;
    // The cap of 100 frames ends the loop even if the call-back never fires; the bounds below then
    // fail.
    while (calls == 0 && frames < 100) {
        frame(1.0f / 60);
        ++frames;
    }
    // One frame of slack either way, since 1/60 has no exact float value and the summed steps may
    // reach 0.5 s slightly early or late.
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31);
    EXPECT_EQ(node().getNumberOfRunningActions(), 1u);
    for (int i = 0; i < 120; ++i) {
        frame(1.0f / 60);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
}

TEST_F(ActionCompositionTest, LargeStepFinishesEveryPassedPartInOrder) {
    struct Call {
        std::string label;
        Vec2 position;
    };
    std::vector<Call> calls;
    // The returned call-back copies the label pointer but refers to calls, and reads the node's
    // position at the moment it fires. That shows whether the move before it had been brought to
    // its end first.
    auto record = [&](const char* label) {
        return CallFunc::create([&calls, label, this] {
            calls.push_back({label, node().getPosition()});
        });
    };
    node().runAction(Sequence::create(MoveBy::create(1.0f, Vec2(10, 0)), record("a"),
                                      MoveBy::create(1.0f, Vec2(0, 10)), record("b"),
                                      MoveBy::create(1.0f, Vec2(5, 5)), record("c")));
    // This is the starting frame, so its 0.5 s is not counted. The next step of 2.5 s covers 1 s +
    // 1 s and half of the third move: 10 + 2.5 = 12.5 on both axes.
    frame(0.5f);
    EXPECT_TRUE(calls.empty());
    // One step over two moves and two call-backs, into the middle of the third move.
    frame(2.5f);
    // An ASSERT, because the lines below index into calls and must not run if there are fewer
    // entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].label, "a");
    EXPECT_FLOAT_EQ(calls[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(calls[0].position.y, 0.0f);
    EXPECT_EQ(calls[1].label, "b");
    EXPECT_FLOAT_EQ(calls[1].position.x, 10.0f);
    EXPECT_FLOAT_EQ(calls[1].position.y, 10.0f);
    EXPECT_NEAR(node().getPositionX(), 12.5f, 1e-4f);
    EXPECT_NEAR(node().getPositionY(), 12.5f, 1e-4f);
    // Far more time than is left: the third move must stop at its end, (15, 15), before "c" fires.
    frame(10.0f);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].label, "c");
    EXPECT_FLOAT_EQ(calls[2].position.x, 15.0f);
    EXPECT_FLOAT_EQ(calls[2].position.y, 15.0f);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
    frame(1.0f);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(ActionCompositionTest, EachPartStartsFromWhereThePartBeforeLeftTheNode) {
    // A pop-in: an instant zero scale, then overshoot, undershoot and settle.
    node().setScale(0.7f);
    // The times are sums of powers of two, which floats hold exactly, so the steps below land on
    // the borders between parts without rounding.
    node().runAction(
        Sequence::create({ScaleTo::create(0.0f, 0.0f), ScaleTo::create(0.125f, 1.05f),
                          ScaleTo::create(0.125f, 0.95f), ScaleTo::create(0.25f, 1.0f)}));
    frame(1.0f / 60);
    // The part of no length is already applied in the starting frame, replacing the 0.7 set by
    // hand.
    EXPECT_FLOAT_EQ(node().getScale(), 0.0f);
    frame(0.0625f);
    // Half of the way from 0 to 1.05. Had this part taken its start when it was created, it would
    // run from 0.7 and show 0.875 here.
    EXPECT_NEAR(node().getScale(), 0.525f, 1e-5f);
    frame(0.0625f);
    EXPECT_NEAR(node().getScale(), 1.05f, 1e-5f);
    frame(0.0625f);
    // Halfway down from 1.05 to 0.95, so the third part starts from the overshoot the second one
    // left.
    EXPECT_NEAR(node().getScale(), 1.0f, 1e-5f);
    frame(0.0625f);
    EXPECT_NEAR(node().getScale(), 0.95f, 1e-5f);
    frame(0.125f);
    EXPECT_NEAR(node().getScale(), 0.975f, 1e-5f);
    frame(0.125f);
    EXPECT_FLOAT_EQ(node().getScale(), 1.0f);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
}

// The spawn lasts as long as its longest part, the fade of 2 s, although the move ends after 1 s
// and the call-back takes no time.
TEST_F(ActionCompositionTest, InstantInsideSpawnFiresOnceAtTheStartAndSequenceWaitsForLongest) {
    int spawned = 0;
    int after = 0;
    node().runAction(Sequence::create(
        Spawn::create({MoveBy::create(1.0f, Vec2(10, 0)), CallFunc::create([&] { ++spawned; }),
                       FadeTo::create(2.0f, 55)}),
        CallFunc::create([&] { ++after; })));
    frame(0.25f);
    EXPECT_EQ(spawned, 1);
    // At 1 s the move is complete and the fade is halfway: from 255 to 55 that is 155. The final
    // call-back still has to wait.
    frame(1.0f);
    EXPECT_FLOAT_EQ(node().getPositionX(), 10.0f);
    EXPECT_EQ(node().getOpacity(), 155);
    EXPECT_EQ(after, 0);
    frame(0.5f);
    // The move is over; moving the node by hand is no longer undone by it.
    node().setPosition(3.0f, 0.0f);
    // The fade reaches its end at 2 s, and the finished move must not write its final x of 10 over
    // the 3 set by hand.
    frame(0.5f);
    EXPECT_FLOAT_EQ(node().getPositionX(), 3.0f);
    EXPECT_EQ(node().getOpacity(), 55);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(spawned, 1);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
}

// Three rounds of 0.5 s, each moving 10 to the right, must end at x = 30. A round that went back
// to the first start would leave the node at 10.
TEST_F(ActionCompositionTest, RepeatRunsEachRoundFromWhereTheLastEnded) {
    struct Driving {
        const char* name;
        std::vector<float> steps;
    };
    const std::vector<Driving> drivings = {
        {"frames of 1/60 s", std::vector<float>(200, 1.0f / 60)},
        {"one large step", {0.0f, 10.0f}},
    };
    for (const Driving& driving : drivings) {
        SCOPED_TRACE(driving.name);
        // A new node for each driving, so x starts at 0 and nothing carries over from the driving
        // before.
        Node* n = Node::create();
        scene().addChild(n);
        int rounds = 0;
        n->runAction(Repeat::create(Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)),
                                                     CallFunc::create([&] { ++rounds; })),
                                    3));
        for (float dt : driving.steps) {
            frame(dt);
        }
        EXPECT_EQ(rounds, 3);
        EXPECT_NEAR(n->getPositionX(), 30.0f, 1e-4f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        n->removeFromParent();
    }
}

TEST_F(ActionCompositionTest, RepeatForeverCarriesLeftOverTimeIntoTheNextRound) {
    int rounds = 0;
    // Builds a new action at each call, so the two nodes below do not share one. Both count into
    // the same rounds variable.
    auto swing = [&] {
        return RepeatForever::create(Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)),
                                                      MoveBy::create(0.5f, Vec2(-10, 0)),
                                                      CallFunc::create([&] { ++rounds; })));
    };
    node().runAction(swing());
    frame(1.0f / 60);
    struct Expected {
        int rounds;
        float x;
    };
    // Steps of 0.75 s over rounds of 1 s.
    const std::vector<Expected> afterEachStep = {{0, 5}, {1, 10}, {2, 5}, {3, 0}, {3, 5}};
    for (std::size_t i = 0; i < afterEachStep.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        frame(0.75f);
        EXPECT_EQ(rounds, afterEachStep[i].rounds);
        EXPECT_NEAR(node().getPositionX(), afterEachStep[i].x, 1e-4f);
        EXPECT_EQ(node().getNumberOfRunningActions(), 1u);
    }

    // One step over three and a bit rounds lands at the same phase as many small ones.
    node().stopAllActions();
    Node* other = Node::create();
    scene().addChild(other);
    rounds = 0;
    other->runAction(swing());
    frame(1.0f / 60);
    // 3.6 s is three rounds and 0.6 s: out to 10, then 0.1 s of the way back at 20 units a second,
    // so x = 8.
    frame(3.6f);
    EXPECT_EQ(rounds, 3);
    EXPECT_NEAR(other->getPositionX(), 8.0f, 1e-3f);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionCompositionTest, RepeatForeverOfWarningBlink) {
    node().runAction(
        RepeatForever::create(Sequence::create(FadeTo::create(0.25f, 100), FadeIn::create(0.25f))));
    frame(1.0f / 60);
    // Halfway between 255 and 100 is 177.5, which must round to 178 in both directions. Steps of
    // half a fade show a middle and an end value in turn.
    const std::vector<int> opacities = {178, 100, 178, 255, 178, 100};
    for (int expected : opacities) {
        frame(0.125f);
        EXPECT_EQ(node().getOpacity(), expected);
    }
}

// A round of no length uses up no time, so filling a step with rounds would never finish. One
// round a frame is the rule here, the starting frame included, which makes 5 calls in 5 frames.
TEST_F(ActionCompositionTest, RepeatForeverOfAnInstantRunsOnceAFrame) {
    int calls = 0;
    node().runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    for (int i = 0; i < 5; ++i) {
        frame(1.0f / 60);
    }
    EXPECT_EQ(calls, 5);
}

// Two moves on one node each add their own change since the last frame rather than writing an
// absolute position, so neither overwrites the other.
TEST_F(ActionCompositionTest, RelativeMovesAddUp) {
    node().runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    node().runAction(MoveBy::create(1.0f, Vec2(0, 20)));
    frame(0.0f);
    frame(0.5f);
    EXPECT_NEAR(node().getPositionX(), 5.0f, 1e-4f);
    EXPECT_NEAR(node().getPositionY(), 10.0f, 1e-4f);
    // A position set from outside meanwhile is kept, and the move goes on from it.
    node().setPosition(100, 10);
    // The second half adds (5, 10) to the position set by hand: (100, 10) becomes (105, 20).
    frame(0.5f);
    EXPECT_NEAR(node().getPositionX(), 105.0f, 1e-4f);
    EXPECT_NEAR(node().getPositionY(), 20.0f, 1e-4f);
}

// The same move object is handed to two sequences, and twice to one of them. Progress must be kept
// apart for each use: after 2 s in total one node has moved 10 and the other 10 + 10.
TEST_F(ActionCompositionTest, OneActionObjectServesSeveralGroups) {
    auto* move = MoveBy::create(1.0f, Vec2(10, 0));
    Node* twice = Node::create();
    scene().addChild(twice);
    node().runAction(Sequence::create({move}));
    twice->runAction(Sequence::create({move, move}));
    frame(0.0f);
    frame(0.5f);
    EXPECT_NEAR(node().getPositionX(), 5.0f, 1e-4f);
    EXPECT_NEAR(twice->getPositionX(), 5.0f, 1e-4f);
    frame(1.5f);
    EXPECT_NEAR(node().getPositionX(), 10.0f, 1e-4f);
    EXPECT_NEAR(twice->getPositionX(), 20.0f, 1e-4f);
}

TEST_F(ActionCompositionTest, CloneOfARunningActionStartsAfresh) {
    int calls = 0;
    // The test holds its own reference, so the action can still be cloned after frames have
    // passed.
    RefPtr<Action> original(
        Sequence::create(MoveBy::create(1.0f, Vec2(10, 0)), CallFunc::create([&] { ++calls; })));
    node().runAction(original.get());
    frame(0.0f);
    frame(0.5f);
    Node* other = Node::create();
    scene().addChild(other);
    // The original is at 0.5 s when it is cloned. The clone must start from zero, so it runs half
    // a second behind.
    other->runAction(original->clone());
    frame(0.0f);
    EXPECT_NEAR(other->getPositionX(), 0.0f, 1e-4f);
    frame(0.5f);
    EXPECT_NEAR(node().getPositionX(), 10.0f, 1e-4f);
    EXPECT_NEAR(other->getPositionX(), 5.0f, 1e-4f);
    // The clone's call-back refers to the same counter: the original brings it to 1, and the clone
    // to 2 half a second later.
    EXPECT_EQ(calls, 1);
    frame(0.5f);
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionCompositionTest, CallbackStoppingItsNodesActionsEndsTheRestOfTheSequence) {
    int later = 0;
    Node& n = node();
    // The call-back stops the very sequence that is running it and then starts another action. The
    // new one must survive, while the old sequence must not go on to its next part.
    n.runAction(Sequence::create(CallFunc::create([&n] {
                                     n.stopAllActions();
                                     n.runAction(MoveBy::create(1.0f, Vec2(5, 0)));
                                 }),
                                 MoveBy::create(1.0f, Vec2(100, 0)),
                                 CallFunc::create([&] { ++later; })));
    frame(0.25f);
    EXPECT_EQ(n.getNumberOfRunningActions(), 1u);
    frame(0.0f);
    frame(1.0f);
    frame(5.0f);
    // Exactly the 5 of the new move; any share of the old move of 100 would show in x.
    EXPECT_NEAR(n.getPositionX(), 5.0f, 1e-4f);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(n.getNumberOfRunningActions(), 0u);
}

TEST_F(ActionCompositionTest, StoppedActionsLeaveTheNodeAlone) {
    struct Case {
        const char* name;
        // A function rather than a ready action, so the action is built during its own turn of the
        // loop.
        std::function<Action*()> make;
    };
    const std::vector<Case> cases = {
        {"Sequence", [] { return Sequence::create(MoveBy::create(1.0f, Vec2(10, 0))); }},
        {"Spawn", [] { return Spawn::create(MoveBy::create(1.0f, Vec2(10, 0))); }},
        {"Repeat", [] { return Repeat::create(MoveBy::create(1.0f, Vec2(10, 0)), 2); }},
        {"RepeatForever", [] { return RepeatForever::create(MoveBy::create(1.0f, Vec2(10, 0))); }},
        {"EaseIn", [] { return EaseIn::create(MoveBy::create(1.0f, Vec2(10, 0)), 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node().setPosition(0, 0);
        // runAction() hands back the action, which stopAction() needs to find it again.
        Action* action = node().runAction(c.make());
        frame(0.0f);
        frame(0.5f);
        // The value is read rather than fixed, because the eased move need not be at the midpoint.
        // The check above 0 makes sure the action had taken effect before it is stopped.
        const float x = node().getPositionX();
        EXPECT_GT(x, 0.0f);
        node().stopAction(action);
        frame(0.5f);
        EXPECT_FLOAT_EQ(node().getPositionX(), x);
        EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionCompositionTest, StoppedBlinkGivesBackTheVisibility) {
    Action* blink = node().runAction(Blink::create(2.0f, 2));
    frame(0.0f);
    frame(0.25f);
    // Two blinks in 2 s give 1 s a blink, and at 0.25 s the node is hidden. Were it visible here,
    // the check after stopping would prove nothing.
    ASSERT_FALSE(node().isVisible());
    node().stopAction(blink);
    EXPECT_TRUE(node().isVisible());
}

// For each case, made says whether create() returns an action or null, and logged is text that
// must occur in the new log line, in its tag or its message.
TEST_F(ActionCompositionTest, BadArgumentsGiveALogLineAndASoundDefault) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        bool made;
        const char* logged;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"ease of nothing", [] { return EaseIn::create(nullptr, 2.0f); }, false, "EaseIn"},
        {"sine ease of nothing", [] { return EaseSineOut::create(nullptr); }, false, "EaseSineOut"},
        {"repeat of nothing", [] { return Repeat::create(nullptr, 2); }, false, "Repeat"},
        {"endless repeat of nothing", [] { return RepeatForever::create(nullptr); }, false,
         "RepeatForever"},
        {"missing sequence part",
         [] {
             // Parts are counted from 1 in the message, so the null in second place is "part 2".
             return Sequence::create({DelayTime::create(1.0f), nullptr});
         },
         true, "part 2"},
        {"missing spawn part", [] { return Spawn::create({nullptr}); }, true, "Spawn"},
        {"negative duration", [] { return MoveTo::create(-1.0f, Vec2(1, 1)); }, true, "MoveTo"},
        {"duration not a number", [nan] { return DelayTime::create(nan); }, true, "DelayTime"},
        {"opacity above 255", [] { return FadeTo::create(1.0f, 300); }, true, "FadeTo"},
        {"rate not positive",
         [] { return EaseIn::create(MoveBy::create(1.0f, Vec2(10, 0)), 0.0f); }, true, "rate"},
        {"no blinks", [] { return Blink::create(1.0f, 0); }, true, "Blink"},
        {"negative repeat count",
         [] { return Repeat::create(MoveBy::create(1.0f, Vec2(1, 0)), -2); }, true, "Repeat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so lines logged while an earlier case was running do not
        // count. Creation alone must add exactly one.
        const std::size_t before = logLines().size();
        Action* action = c.make();
        EXPECT_EQ(action != nullptr, c.made);
        ASSERT_EQ(logLines().size(), before + 1);
        EXPECT_NE(logLines().back().find(c.logged), std::string::npos) << logLines().back();
        // Whatever was made runs without harm.
        node().runAction(action);
        frame(0.0f);
        frame(0.5f);
        frame(1.0f);
        node().stopAllActions();
    }
}

TEST_F(ActionCompositionTest, SoundDefaultsBehaveAsDocumented) {
    // A negative duration is 0: the move lands on its first step.
    node().runAction(MoveTo::create(-1.0f, Vec2(7, 7)));
    frame(0.0f);
    EXPECT_FLOAT_EQ(node().getPositionX(), 7.0f);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
    // A rate that is not positive eases linearly.
    node().setPosition(0, 0);
    // With a rate of -3 the move is still at 5 after half its time, as without an ease. The last
    // half second lets it finish before the next check.
    node().runAction(EaseIn::create(MoveBy::create(1.0f, Vec2(10, 0)), -3.0f));
    frame(0.0f);
    frame(0.5f);
    EXPECT_NEAR(node().getPositionX(), 5.0f, 1e-4f);
    frame(0.5f);
    // An opacity above 255 fades to 255.
    node().setOpacity(0);
    node().runAction(FadeTo::create(1.0f, 1000));
    frame(0.0f);
    frame(1.0f);
    EXPECT_EQ(node().getOpacity(), 255);
    // A missing part is left out; the rest runs.
    int calls = 0;
    // The null comes first here, so the sequence must get past it to reach the call-back in the
    // starting frame.
    node().runAction(Sequence::create({nullptr, CallFunc::create([&] { ++calls; })}));
    frame(0.0f);
    EXPECT_EQ(calls, 1);
    // Empty groups finish at once.
    node().runAction(Sequence::create(std::vector<FiniteTimeAction*>{}));
    node().runAction(Spawn::create(std::vector<FiniteTimeAction*>{}));
    frame(0.0f);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
    // Nothing to run is ignored.
    EXPECT_EQ(node().runAction(EaseIn::create(nullptr, 2.0f)), nullptr);
    // The null from create() was passed straight to runAction(), which returned null and must have
    // added no running action.
    frame(0.0f);
    EXPECT_EQ(node().getNumberOfRunningActions(), 0u);
}

}  // namespace
}  // namespace actions_test
