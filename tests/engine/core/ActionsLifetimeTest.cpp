/*
 * Lets actions take nodes out of the scene while they run, and checks when and how often those
 * nodes are destroyed. CountedNode adds to a counter in its destructor, and Ref::liveObjects() is
 * compared with a value taken beforehand to catch anything left over. The autorelease pool is
 * drained before that value is read, since objects still waiting in it would be counted and then
 * vanish later. Further counters show that no call-back runs for a node whose actions were stopped
 * by its removal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/core/ActionsFixture.h"

namespace actions_test {
namespace {

using namespace engine;

class ActionLifetimeTest : public ActionsFixture {};

// An action that ends by taking its own node out of the tree, 0.5 s after it starts;
// `after` counts anything that must not run once the node is gone.
struct RemovalCase {
    const char* name;
    // The node is passed in for call-backs that remove it themselves; after must point to an int
    // that outlives the action.
    std::function<Action*(Node* node, int* after)> make;
};

// The table is built once and holds functions, not actions, so it adds nothing to the live object
// count and gives a new action for each run.
const std::vector<RemovalCase>& removalCases() {
    static const std::vector<RemovalCase> cases = {
        {"RemoveSelf in a sequence",
         [](Node*, int* after) {
             return Sequence::create(DelayTime::create(0.5f), RemoveSelf::create(),
                                     CallFunc::create([after] { ++*after; }));
         }},
        {"call-back removing its own node",
         [](Node* node, int* after) {
             // The call-back captures a plain pointer, so it does not itself keep the node alive
             // and upset the release count. The move behind it would touch the node if the
             // sequence went on.
             return Sequence::create(
                 DelayTime::create(0.5f), CallFunc::create([node] { node->removeFromParent(); }),
                 CallFunc::create([after] { ++*after; }), MoveBy::create(1.0f, Vec2(10, 0)));
         }},
        {"RemoveSelf inside a spawn",
         [](Node*, int* after) {
             // The move and the fade still have 0.5 s to run when their sibling removes the node,
             // so the spawn is cut short and its follow-up must not fire.
             return Sequence::create(
                 Spawn::create(MoveBy::create(1.0f, Vec2(10, 0)),
                               Sequence::create(DelayTime::create(0.5f), RemoveSelf::create()),
                               FadeOut::create(1.0f)),
                 CallFunc::create([after] { ++*after; }));
         }},
        {"RemoveSelf inside a repeat",
         [](Node*, int* after) {
             // Neither the rest of the first round nor the two further rounds may run after the
             // removal.
             return Repeat::create(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create(),
                                                    CallFunc::create([after] { ++*after; })),
                                   3);
         }},
        {"RemoveSelf inside a repeat for ever",
         [](Node*, int* after) {
             // A round is 1 s long, so a single step of 5 s would pass through several rounds if
             // the removal did not break the loop.
             return RepeatForever::create(Sequence::create(
                 DelayTime::create(0.5f), RemoveSelf::create(),
                 CallFunc::create([after] { ++*after; }), DelayTime::create(0.5f)));
         }},
        {"RemoveSelf inside an ease",
         [](Node*, int* after) {
             // The removal sits at the end of the eased sequence, where the ease ends too, so it
             // still comes at 0.5 s.
             return Sequence::create(
                 EaseIn::create(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create()),
                                2.0f),
                 CallFunc::create([after] { ++*after; }));
         }},
    };
    return cases;
}

TEST_F(ActionLifetimeTest, NodeRemovedByItsOwnActionIsReleasedOnce) {
    struct Driving {
        const char* name;
        std::vector<float> steps;
    };
    // Small frames let the removal happen with frames still to come; the single step of 5 s has it
    // happen with plenty of time left over inside the same step.
    const std::vector<Driving> drivings = {
        {"frames of 1/60 s", std::vector<float>(60, 1.0f / 60)},
        {"one large step", {0.0f, 5.0f}},
    };
    for (const RemovalCase& c : removalCases()) {
        for (const Driving& driving : drivings) {
            SCOPED_TRACE(std::string(c.name) + ", " + driving.name);
            drainAutoreleasePool();
            const std::int64_t baseline = Ref::liveObjects();
            int destroyed = 0;
            int after = 0;
            {
                CountedNode* node = CountedNode::create(&destroyed);
                scene().addChild(node);
                node->runAction(c.make(node, &after));
            }
            // The starting frame; nothing may be removed yet, whatever the case.
            frame(1.0f / 60);
            ASSERT_EQ(destroyed, 0);
            for (float dt : driving.steps) {
                frame(dt);
            }
            // The pool is not drained by the test here, so the release must be complete once the
            // frames are over.
            EXPECT_EQ(destroyed, 1);
            EXPECT_EQ(after, 0);
            EXPECT_EQ(scene().getChildrenCount(), 1u);  // only the fixture's node
            // Back at the starting count means that the node, its actions and their parts are
            // gone, not just the node.
            EXPECT_EQ(Ref::liveObjects(), baseline);
            frame(1.0f);
            EXPECT_EQ(destroyed, 1);
        }
    }
}

TEST_F(ActionLifetimeTest, CallbackRemovingItsParentReleasesBothOnce) {
    drainAutoreleasePool();
    const std::int64_t baseline = Ref::liveObjects();
    int parentsDestroyed = 0;
    int childrenDestroyed = 0;
    int after = 0;
    {
        CountedNode* parent = CountedNode::create(&parentsDestroyed);
        CountedNode* child = CountedNode::create(&childrenDestroyed);
        scene().addChild(parent);
        parent->addChild(child);
        // The child's call-back removes the parent, and with it the child whose action is running
        // at that moment. Both must last until the call-back has returned.
        child->runAction(Sequence::create(
            DelayTime::create(0.5f),
            CallFunc::create([child] { child->getParent()->removeFromParent(); }),
            CallFunc::create([&after] { ++after; }), MoveBy::create(1.0f, Vec2(10, 0))));
        // The parent's own action comes after the child's in the same frame.
        parent->runAction(
            Sequence::create(DelayTime::create(0.5f), CallFunc::create([&after] { ++after; })));
    }
    frame(0.0f);
    frame(0.25f);
    EXPECT_EQ(parentsDestroyed + childrenDestroyed, 0);
    // This step reaches 0.5 s, when both actions are due. The counter after must stay at 0 for the
    // rest of the child's sequence and for the parent's own call-back.
    frame(0.25f);
    EXPECT_EQ(parentsDestroyed, 1);
    EXPECT_EQ(childrenDestroyed, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(Ref::liveObjects(), baseline);
    frame(1.0f);
    EXPECT_EQ(parentsDestroyed, 1);
    EXPECT_EQ(childrenDestroyed, 1);
}

TEST_F(ActionLifetimeTest, ParentRemovingItselfStopsItsChildsActionsDueInTheSameFrame) {
    drainAutoreleasePool();
    const std::int64_t baseline = Ref::liveObjects();
    // Both nodes count into this one, so 2 means that each was destroyed.
    int destroyed = 0;
    int childCalls = 0;
    {
        CountedNode* parent = CountedNode::create(&destroyed);
        CountedNode* child = CountedNode::create(&destroyed);
        scene().addChild(parent);
        parent->addChild(child);
        // Started before the child's action, so at 0.5 s the removal comes first and must also
        // stop the child's call-back due in that frame.
        parent->runAction(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create()));
        child->runAction(Sequence::create(DelayTime::create(0.5f),
                                          CallFunc::create([&childCalls] { ++childCalls; })));
    }
    frame(0.0f);
    frame(0.5f);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(childCalls, 0);
    EXPECT_EQ(Ref::liveObjects(), baseline);
}

TEST_F(ActionLifetimeTest, RunningActionKeepsARemovedNodeAliveUntilItsFrameEnds) {
    int destroyed = 0;
    bool aliveInLaterCallback = false;
    CountedNode* node = CountedNode::create(&destroyed);
    scene().addChild(node);
    // The removal with cleanup stops the sequence; a second, separate action on another
    // node reads the removed node in the same frame.
    node->runAction(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create()));
    // The local variable node hides the fixture's method of that name, hence this->.
    Node& watcher = this->node();
    watcher.runAction(Sequence::create(
        DelayTime::create(0.5f), CallFunc::create([&] { aliveInLaterCallback = destroyed == 0; })));
    frame(0.0f);
    frame(0.5f);
    EXPECT_TRUE(aliveInLaterCallback);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ActionLifetimeTest, RemovalWithoutCleanupKeepsTheActionWaitingUntilTheNodeReturns) {
    int destroyed = 0;
    int calls = 0;
    CountedNode* node = CountedNode::create(&destroyed);
    // Once removed, the node has no parent to own it; this reference keeps it alive until it is
    // added again.
    RefPtr<Node> keep(node);
    scene().addChild(node);
    // The argument false means removal without cleanup, so the rest of the sequence is kept rather
    // than stopped.
    node->runAction(Sequence::create(RemoveSelf::create(false), DelayTime::create(0.5f),
                                     CallFunc::create([&] { ++calls; })));
    frame(0.0f);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frame(1.0f);
    EXPECT_EQ(calls, 0);  // out of the tree: the action waits
    scene().addChild(node);
    // The 1 s spent outside the tree did not count towards the delay, so the full 0.5 s is needed
    // here.
    frame(0.5f);
    EXPECT_EQ(calls, 1);
    // The scene owns the node again, so giving up this reference destroys nothing. Removing the
    // node below does, at once and without a frame, and the plain pointer is invalid from then on.
    keep.reset();
    EXPECT_EQ(destroyed, 0);
    node->removeFromParent();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ActionLifetimeTest, DirectorResetReleasesNodesWithRunningActions) {
    int destroyed = 0;
    {
        CountedNode* node = CountedNode::create(&destroyed);
        scene().addChild(node);
        // At 0.25 s the first move is still under way and RemoveSelf has not been reached, so the
        // one destruction counted below comes from the reset. TearDown() resets the director once
        // more afterwards.
        node->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(1.0f, Vec2(1, 0)), RemoveSelf::create())));
    }
    frame(0.0f);
    frame(0.25f);
    resetDirector();
    drainAutoreleasePool();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace actions_test
