/*
 * Exercises the node tree through a scene driven by simulated frames: lifetime, scheduled tasks,
 * drawing order, lookup, transforms and the hooks for entering and leaving. Attaching a node to
 * the running scene is what lets its tasks run, and removing it drops them, so most tests attach
 * first and then advance frames or seconds. Lifetime is checked by counting destructor calls or
 * live objects. Nodes kept outside the tree while frames run, or read after their removal, are
 * held by a RefPtr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Node;
using engine::Vec2;

// Counts destructions so a test can prove a node was released exactly once.
class CountedNode : public Node {
public:
    // The counter is set before init, because the destructor writes through it and would otherwise
    // use a null pointer if the node were destroyed early. The counter must outlive the node.
    static CountedNode* create(int* destroyed) {
        return engine::createInitialised<CountedNode>([&](CountedNode& node) {
            node.destroyed_ = destroyed;
            return node.init();
        });
    }
    ~CountedNode() override { ++*destroyed_; }

    // Lets a test run code, such as detaching nodes, from inside the node's own update; left
    // empty, update does nothing.
    std::function<void(CountedNode&)> onUpdate;
    void update(float) override {
        if (onUpdate) {
            onUpdate(*this);
        }
    }

private:
    int* destroyed_ = nullptr;
};

class NodeTest : public testsupport::EngineTest {};

TEST_F(NodeTest, NodeRemovingItselfFromItsOwnTaskIsReleasedOnce) {
    int destroyed = 0;
    auto* node = CountedNode::create(&destroyed);
    scene()->addChild(node);
    // The task removes the node that owns it, so the node must stay alive until the callback has
    // returned. Three frames end before the 0.1 s delay does, hence the first check for 0.
    node->scheduleOnce([node](float) { node->removeFromParent(); }, 0.1f, "leave");
    runFrames(3);
    EXPECT_EQ(destroyed, 0);
    runFrames(10);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(NodeTest, NodeRemovingItsParentFromItsUpdateIsReleasedOnce) {
    int parentDestroyed = 0;
    int childDestroyed = 0;
    auto* parent = CountedNode::create(&parentDestroyed);
    auto* child = CountedNode::create(&childDestroyed);
    parent->addChild(child);
    scene()->addChild(parent);
    // Removing the parent takes away the subtree whose child is being updated at that moment. Both
    // counters must end at 1: 0 would be a leak, 2 a double release.
    child->onUpdate = [](CountedNode& self) { self.getParent()->removeFromParent(); };
    child->scheduleUpdate();
    runFrames(2);
    EXPECT_EQ(parentDestroyed, 1);
    EXPECT_EQ(childDestroyed, 1);
}

TEST_F(NodeTest, RepeatingTaskThatUnschedulesItselfStops) {
    auto* node = Node::create();
    scene()->addChild(node);
    int runs = 0;
    node->schedule(
        [&](float) {
            // The task cancels itself during its third run. The remaining frames of the ten would
            // show further runs if the cancellation did not hold.
            if (++runs == 3) {
                node->unschedule("tick");
            }
        },
        0.0f, "tick");
    runFrames(10);
    EXPECT_EQ(runs, 3);
}

// A stalled frame (the process held up without the loop being stopped) brings one huge dt.
// A repeating task then runs once for it, told the whole time, and keeps its rhythm after
// it instead of running again on every frame until it has caught up.
TEST_F(NodeTest, RepeatingTaskRunsOnceForAStalledFrameAndKeepsItsRhythm) {
    struct Case {
        const char* name;
        float interval;
        double stall;
        // One second divided by the interval: a task every 0.25 s gives 4.
        int runsInTheSecondAfter;
    };
    const Case cases[] = {
        {"every second, 10 s stall", 1.0f, 10.0, 1},
        {"every second, stall of half a second", 1.0f, 0.5, 1},
        {"every 0.25 s, 5 s stall", 0.25f, 5.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        scene()->addChild(node);
        std::vector<float> ran;
        node->schedule([&](float dt) { ran.push_back(dt); }, c.interval, "tick");
        runSeconds(c.interval + 0.01);  // the first run, and a little of the next interval
        ASSERT_EQ(ran.size(), 1u);
        // Moves the clock without running a frame, so the single mainLoop call that follows sees
        // the whole stall as one step.
        clock().advance(c.stall);
        engine::director().mainLoop();
        // A half-second stall is shorter than the 1 s interval, so no run is due yet and only the
        // rhythm check below applies. Where a run is due, its dt also covers the time since the
        // previous run, so it is at least the stall.
        if (c.stall >= c.interval) {
            ASSERT_EQ(ran.size(), 2u);
            EXPECT_GE(ran.back(), c.stall);
        }
        // Taken after the stalled frame, so its run is not counted. For the 0.25 s task the stall
        // ends near 5.26 s, and the next second holds the runs due at about 5.5, 5.75, 6 and 6.25
        // s.
        const std::size_t before = ran.size();
        runSeconds(1.0);
        EXPECT_EQ(static_cast<int>(ran.size() - before), c.runsInTheSecondAfter);
        // The task refers to the loop's local vector, so it must be gone before the next round
        // destroys that vector.
        node->removeFromParent();
    }
}

TEST_F(NodeTest, ChildrenDrawInZOrderThenInsertionOrder) {
    auto* parent = Node::create();
    std::vector<Node*> made;
    const int zOrders[] = {5, -1, 5, 0, -1};
    for (int i = 0; i < 5; ++i) {
        auto* child = Node::create();
        child->setTag(i);
        parent->addChild(child, zOrders[i]);
    }
    std::vector<int> order;
    for (Node* child : parent->getChildren()) {
        order.push_back(child->getTag());
    }
    // Tags 1 and 4 share z -1, tag 3 has 0, and tags 0 and 2 share 5; equal values keep the order
    // in which they were added.
    EXPECT_EQ(order, (std::vector<int>{1, 4, 3, 0, 2}));

    // Changing the z-order of a child puts it last among its new equals.
    parent->getChildByTag(1)->setLocalZOrder(5);
    order.clear();
    for (Node* child : parent->getChildren()) {
        order.push_back(child->getTag());
    }
    EXPECT_EQ(order, (std::vector<int>{4, 3, 0, 2, 1}));
}

TEST_F(NodeTest, LookupByTagAndName) {
    auto* parent = Node::create();
    auto* a = Node::create();
    auto* b = Node::create();
    parent->addChild(a, 0, 7);
    // The third argument is a tag or a name depending on its type, so this child can be found by
    // name only in these checks.
    parent->addChild(b, 0, std::string("_close"));
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByName("_close"), b);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(NodeTest, WorldTransformAndBoundingBox) {
    auto* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2.0f);
    auto* child = Node::create();
    child->setContentSize({10, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(5, 5);
    parent->addChild(child);
    scene()->addChild(parent);

    // The box is in the parent's coordinates: the position (5, 5) minus half the size gives the
    // corner (0, -5). The parent's scale of 2 does not enter into it.
    const engine::Rect box = child->getBoundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 0.0f);
    EXPECT_FLOAT_EQ(box.minY(), -5.0f);
    EXPECT_FLOAT_EQ(box.size.width, 10.0f);
    EXPECT_FLOAT_EQ(box.size.height, 20.0f);

    // The child's centre in world space: parent position + 2 × child position.
    const Vec2 centre = child->convertToWorldSpace({5, 10});
    EXPECT_FLOAT_EQ(centre.x, 110.0f);
    EXPECT_FLOAT_EQ(centre.y, 210.0f);
    const Vec2 back = child->convertToNodeSpace(centre);
    EXPECT_NEAR(back.x, 5.0f, 1e-4);
    EXPECT_NEAR(back.y, 10.0f, 1e-4);
}

TEST_F(NodeTest, RotationIsClockwise) {
    auto* node = Node::create();
    node->setRotation(90.0f);
    // A quarter turn takes (1, 0) to (0, -1), which is clockwise when y points up.
    const Vec2 p = node->getNodeToParentTransform().apply({1, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-5);
    EXPECT_NEAR(p.y, -1.0f, 1e-5);
}

TEST_F(NodeTest, EnterAndExitHooksFollowTheRunningTree) {
    // Records each hook before handing over to Node, so a line marks the moment the hook is
    // reached. The log pointer must be set before the node enters a running tree.
    struct Hooked : Node {
        std::vector<std::string>* log = nullptr;
        void onEnter() override {
            log->push_back(getName() + ".enter");
            Node::onEnter();
        }
        void onEnterTransitionDidFinish() override {
            log->push_back(getName() + ".entered");
            Node::onEnterTransitionDidFinish();
        }
        void onExit() override {
            log->push_back(getName() + ".exit");
            Node::onExit();
        }
    };
    std::vector<std::string> log;
    auto make = [&](const std::string& name) {
        auto* node = engine::createDefault<Hooked>();
        node->log = &log;
        node->setName(name);
        return node;
    };
    auto* parent = make("parent");
    parent->addChild(make("child"));
    EXPECT_TRUE(log.empty()) << "not running yet";
    scene()->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    parent->removeFromParent();
    // The whole subtree enters before the first node reports having entered, and in each phase the
    // parent comes before the child.
    EXPECT_EQ(log, (std::vector<std::string>{"parent.enter", "child.enter", "parent.entered",
                                             "child.entered", "parent.exit", "child.exit"}));
}

TEST_F(NodeTest, TasksOfANodeOutsideTheTreeWaitAndCleanupDropsThem) {
    // Held by a reference of its own, because no parent keeps the node alive while frames run
    // outside the tree or between removal and re-adding.
    engine::RefPtr<Node> node = Node::create();
    int runs = 0;
    node->scheduleOnce([&](float) { ++runs; }, 0.0f, "once");
    runFrames(3);
    EXPECT_EQ(runs, 0) << "a node that is not running does not run its tasks";
    scene()->addChild(node.get());
    runFrames(1);
    EXPECT_EQ(runs, 1);
    node->scheduleOnce([&](float) { ++runs; }, 0.5f, "later");
    node->removeFromParent();
    // Back in the tree, a task that had survived the removal could run again and raise the count
    // to 2.
    scene()->addChild(node.get());
    runFrames(60);
    EXPECT_EQ(runs, 1) << "leaving the tree with cleanup dropped the pending task";
}

TEST_F(NodeTest, KeyedTaskReplacesTheEarlierOne) {
    auto* node = Node::create();
    scene()->addChild(node);
    std::vector<int> ran;
    node->scheduleOnce([&](float) { ran.push_back(1); }, 0.1f, "k");
    // Both delays fit into the 0.5 s run below, so a first task still in place would leave a 1 in
    // the list.
    node->scheduleOnce([&](float) { ran.push_back(2); }, 0.2f, "k");
    EXPECT_TRUE(node->isScheduled("k"));
    runSeconds(0.5);
    EXPECT_EQ(ran, std::vector<int>{2});
    EXPECT_FALSE(node->isScheduled("k"));
}

TEST_F(NodeTest, NoObjectOutlivesTheDirectorReset) {
    // Counted while the scene already exists. The reset releases that scene too, which is why the
    // final count must be lower than this one and not merely equal.
    const auto before = engine::Ref::liveObjects();
    for (int i = 0; i < 10; ++i) {
        auto* node = Node::create();
        scene()->addChild(node);
        // Due long after the two frames, so the nodes are torn down with tasks still waiting;
        // those tasks must not keep them alive.
        node->scheduleOnce([](float) {}, 5.0f, "pending");
    }
    runFrames(2);
    EXPECT_GT(engine::Ref::liveObjects(), before);
    engine::resetDirector();
    // Objects the autorelease pool still holds would count as live, so it is emptied before the
    // final count.
    engine::drainAutoreleasePool();
    EXPECT_LT(engine::Ref::liveObjects(), before) << "the scene and its nodes are gone";
}

}  // namespace

namespace {

TEST_F(NodeTest, KnowsTheSceneItStandsInAtAnyDepthAndNoneOutsideOne) {
    engine::Node* loose = engine::Node::create();
    EXPECT_EQ(loose->getScene(), nullptr);
    engine::Node* layer = engine::Node::create();
    engine::Node* deep = engine::Node::create();
    layer->addChild(deep);
    EXPECT_EQ(deep->getScene(), nullptr) << "a tree outside any scene";
    scene()->addChild(layer);
    EXPECT_EQ(deep->getScene(), scene());
    EXPECT_EQ(layer->getScene(), scene());
    EXPECT_EQ(scene()->getScene(), nullptr) << "a scene stands in no scene";
    // Keeps the layer, and through it the deep node, alive after removal so that getScene can
    // still be asked.
    const engine::RefPtr<engine::Node> keep(layer);
    layer->removeFromParent();
    EXPECT_EQ(deep->getScene(), nullptr);
}

}  // namespace
