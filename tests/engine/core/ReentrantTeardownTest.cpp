// Letting go of an entry (a listener, a task, an action, a child) can run user code: the
// destructor of whatever the entry owned, or a virtual hook. That code may come back into
// the very container being pruned; each fixture here makes it do so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::KeyCode;
using engine::KeyListener;
using engine::Node;
using engine::RefPtr;
using engine::Touch;
using engine::TouchListener;

// A closed panel: when it dies it lets go of everything it registered, as screens do in
// their destructors, and counts its deaths.
class Panel : public Node {
public:
    static Panel* create(int* destroyed) {
        return engine::createInitialised<Panel>([&](Panel& panel) {
            panel.destroyed_ = destroyed;
            return panel.init();
        });
    }
    ~Panel() override {
        stopAllActions();
        unscheduleAllCallbacks();
        unscheduleUpdate();
        engine::director().eventDispatcher().removeListenersForTarget(this, true);
        ++*destroyed_;
    }

private:
    int* destroyed_ = nullptr;
};

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char c : std::string(info.param.label)) {
        name += c == ' ' ? '_' : c;
    }
    return name;
}

// ---- Event dispatcher ------------------------------------------------------------------

class DispatcherTeardownTest;

struct DispatcherCase {
    const char* label;
    // Whether the key listener, not the touch listener, holds the popup.
    bool keptByKeyListener;
    std::function<void(DispatcherTeardownTest&)> drop;
    // Who hears the began of a tap after the drop.
    std::vector<std::string> tapHeardBy;
};

void PrintTo(const DispatcherCase& c, std::ostream* os) {
    *os << c.label;
}

// "Tap outside closes the popup": a listener of the holder keeps a closed popup alive, and
// the popup has listeners of its own. Dropping the holder's listener lets the popup die,
// and the popup's death takes its listeners out of the same dispatcher.
class DispatcherTeardownTest : public testsupport::EngineTest,
                               public ::testing::WithParamInterface<DispatcherCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        holder = Node::create();
        scene()->addChild(holder);
        survivor = Node::create();
        scene()->addChild(survivor);

        const RefPtr<Panel> popup(Panel::create(&popupDestroyed));
        // Listed first, so the pruning has entries to move past it.
        holderTouch = TouchListener::create();
        holderTouch->setSwallowTouches(true);
        holderTouch->onTouchBegan = [this, keep = GetParam().keptByKeyListener ? RefPtr<Panel>()
                                                                               : popup](Touch*) {
            heard.push_back("holder");
            return true;
        };
        dispatcher().addListener(holderTouch, holder);
        holderKey = KeyListener::create();
        holderKey->onKeyReleased =
            [keep = GetParam().keptByKeyListener ? popup : RefPtr<Panel>()](KeyCode) {};
        dispatcher().addListener(holderKey, holder);

        auto* popupTouch = TouchListener::create();
        popupTouch->onTouchBegan = [this](Touch*) {
            heard.push_back("popup");
            return false;
        };
        dispatcher().addListener(popupTouch, popup.get());
        dispatcher().addListener(KeyListener::create(), popup.get());

        auto* survivorTouch = TouchListener::create();
        survivorTouch->onTouchBegan = [this](Touch*) {
            heard.push_back("survivor");
            return false;
        };
        dispatcher().addListener(survivorTouch, survivor);
        dispatcher().addListener(KeyListener::create(), survivor);
        engine::drainAutoreleasePool();
    }

public:  // the cases act on these
    engine::EventDispatcher& dispatcher() { return engine::director().eventDispatcher(); }
    void tap() {
        dispatcher().touchBegan(1, {10, 10});
        dispatcher().touchEnded(1, {10, 10});
    }

    Node* holder = nullptr;
    Node* survivor = nullptr;
    TouchListener* holderTouch = nullptr;
    KeyListener* holderKey = nullptr;
    int popupDestroyed = 0;
    std::vector<std::string> heard;
};

const DispatcherCase kDispatcherCases[] = {
    {"touch listener removed",
     false,
     [](DispatcherTeardownTest& t) { t.dispatcher().removeListener(t.holderTouch); },
     {"survivor"}},
    {"key listener removed",
     true,
     [](DispatcherTeardownTest& t) { t.dispatcher().removeListener(t.holderKey); },
     {"survivor", "holder"}},
    {"listeners of the holder removed",
     false,
     [](DispatcherTeardownTest& t) { t.dispatcher().removeListenersForTarget(t.holder); },
     {"survivor"}},
    {"listeners of the scene removed",
     true,
     [](DispatcherTeardownTest& t) {
         t.dispatcher().removeListenersForTarget(engine::director().getRunningScene(), true);
     },
     {}},
    {"every listener removed",
     false,
     [](DispatcherTeardownTest& t) { t.dispatcher().removeAllListeners(); },
     {}},
    {"holder closed",
     false,
     [](DispatcherTeardownTest& t) {
         t.holder->removeFromParent();
         t.holder = nullptr;
     },
     {"survivor"}},
    {"claimer removed mid touch",
     false,
     [](DispatcherTeardownTest& t) {
         t.dispatcher().touchBegan(1, {10, 10});
         ASSERT_TRUE(t.dispatcher().hasActiveTouch());
         t.dispatcher().removeListener(t.holderTouch);
         t.dispatcher().touchEnded(1, {10, 10});
     },
     {"survivor"}},
};

TEST_P(DispatcherTeardownTest, PopupDiesOnceAndTheOthersStillHear) {
    GetParam().drop(*this);
    engine::drainAutoreleasePool();
    EXPECT_EQ(popupDestroyed, 1);
    heard.clear();
    tap();
    EXPECT_EQ(heard, GetParam().tapHeardBy);
}

INSTANTIATE_TEST_SUITE_P(Drops, DispatcherTeardownTest, ::testing::ValuesIn(kDispatcherCases),
                         caseName<DispatcherCase>);

// ---- Scheduler -------------------------------------------------------------------------

// Runs a count of its frames, to show the scheduler still works after the teardown.
class Counter : public Node {
public:
    static Counter* create() { return engine::createDefault<Counter>(); }
    void update(float) override { ++updates; }
    int updates = 0;
    int ticks = 0;
};

struct SchedulerCase {
    const char* label;
    // Hands the popup's only reference to the scheduler, through the holder.
    std::function<void(Node& holder, const RefPtr<Panel>& popup)> keep;
    std::function<void(Node& holder)> drop;
};

void PrintTo(const SchedulerCase& c, std::ostream* os) {
    *os << c.label;
}

class SchedulerTeardownTest : public testsupport::EngineTest,
                              public ::testing::WithParamInterface<SchedulerCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        holder = Node::create();
        scene()->addChild(holder);
        {
            const RefPtr<Panel> popup(Panel::create(&popupDestroyed));
            GetParam().keep(*holder, popup);
        }
        // Scheduled after the holder's entries, so the pruning has entries to move past.
        survivor = Counter::create();
        scene()->addChild(survivor);
        survivor->scheduleUpdate();
        survivor->schedule([this](float) { ++survivor->ticks; }, 0.0f, "count");
        engine::drainAutoreleasePool();
    }

    Node* holder = nullptr;
    Counter* survivor = nullptr;
    int popupDestroyed = 0;
};

void keepInTask(Node& holder, const RefPtr<Panel>& popup) {
    holder.schedule([popup](float) {}, 1.0f, "tick");
}

const SchedulerCase kSchedulerCases[] = {
    {"task unscheduled", keepInTask, [](Node& holder) { holder.unschedule("tick"); }},
    {"task replaced", keepInTask,
     [](Node& holder) { holder.schedule([](float) {}, 1.0f, "tick"); }},
    {"tasks of the holder unscheduled", keepInTask,
     [](Node& holder) { holder.unscheduleAllCallbacks(); }},
    {"holder leaves with cleanup", keepInTask, [](Node& holder) { holder.removeFromParent(); }},
    {"one shot task has run",
     [](Node& holder, const RefPtr<Panel>& popup) {
         holder.scheduleOnce([popup](float) {}, 0.0f, "tick");
     },
     [](Node&) { engine::director().stepFrame(0.0f); }},
    {"update of a holder kept only by it unscheduled",
     [](Node& holder, const RefPtr<Panel>& popup) {
         holder.addChild(popup.get());
         holder.scheduleUpdate();
         holder.removeFromParent(false);
     },
     [](Node& holder) { holder.unscheduleUpdate(); }},
};

TEST_P(SchedulerTeardownTest, PopupDiesOnceAndTheOthersStillRun) {
    GetParam().drop(*holder);
    engine::drainAutoreleasePool();
    EXPECT_EQ(popupDestroyed, 1);
    const int updates = survivor->updates;
    const int ticks = survivor->ticks;
    runFrames(3);
    EXPECT_EQ(survivor->updates, updates + 3);
    EXPECT_EQ(survivor->ticks, ticks + 3);
}

INSTANTIATE_TEST_SUITE_P(Drops, SchedulerTeardownTest, ::testing::ValuesIn(kSchedulerCases),
                         caseName<SchedulerCase>);

// ---- Action manager --------------------------------------------------------------------

// Runs until stopped, then hands over to follow-ups on another node, as an exit animation
// hands over to the next screen's entry. Enough follow-ups to outgrow the manager's list.
class Relay : public engine::Action {
public:
    static constexpr int kFollowUps = 16;

    static Relay* create(Node* next, int* stops) {
        return engine::createInitialised<Relay>([&](Relay& relay) {
            relay.next_ = next;
            relay.stops_ = stops;
            return true;
        });
    }
    void step(float) override {}
    bool isDone() const override { return false; }
    void stop() override {
        ++*stops_;
        for (int i = 0; i < kFollowUps; ++i) {
            next_->runAction(engine::DelayTime::create(10.0f));
        }
        Action::stop();
    }
    Action* clone() const override { return create(next_.get(), stops_); }

private:
    RefPtr<Node> next_;
    int* stops_ = nullptr;
};

class ActionManagerTeardownTest;

struct ActionCase {
    const char* label;
    std::function<void(ActionManagerTeardownTest&)> drop;
    int stopped;  // of the four relays, how many the drop stops
};

void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.label;
}

class ActionManagerTeardownTest : public testsupport::EngineTest,
                                  public ::testing::WithParamInterface<ActionCase> {
public:  // the cases act on these
    static constexpr int kRelays = 4;
    static constexpr int kTag = 7;

    void SetUp() override {
        EngineTest::SetUp();
        node = Node::create();
        scene()->addChild(node);
        next = Node::create();
        scene()->addChild(next);
        for (int i = 0; i < kRelays; ++i) {
            relays.push_back(Relay::create(next, &stops));
            node->runAction(relays.back());
        }
        relays.front()->setTag(kTag);
        engine::drainAutoreleasePool();
    }

    Node* node = nullptr;
    Node* next = nullptr;
    std::vector<Relay*> relays;
    int stops = 0;
};

const ActionCase kActionCases[] = {
    {"one action stopped", [](ActionManagerTeardownTest& t) { t.node->stopAction(t.relays[0]); },
     1},
    {"action stopped by tag",
     [](ActionManagerTeardownTest& t) { t.node->stopActionByTag(ActionManagerTeardownTest::kTag); },
     1},
    {"actions of the node stopped", [](ActionManagerTeardownTest& t) { t.node->stopAllActions(); },
     4},
    {"node leaves with cleanup", [](ActionManagerTeardownTest& t) { t.node->removeFromParent(); },
     4},
    {"every action stopped",
     [](ActionManagerTeardownTest&) { engine::director().actionManager().removeAllActions(); }, 4},
};

TEST_P(ActionManagerTeardownTest, StopThatStartsActionsIsSafeAndTheFollowUpsRun) {
    const RefPtr<Node> keepNode(node);
    GetParam().drop(*this);
    const int stopped = GetParam().stopped;
    EXPECT_EQ(stops, stopped);
    EXPECT_EQ(keepNode->getNumberOfRunningActions(), static_cast<std::size_t>(kRelays - stopped));
    // Started after the stop was asked for, so no stop of this round takes them.
    EXPECT_EQ(next->getNumberOfRunningActions(),
              static_cast<std::size_t>(stopped * Relay::kFollowUps));
}

INSTANTIATE_TEST_SUITE_P(Drops, ActionManagerTeardownTest, ::testing::ValuesIn(kActionCases),
                         caseName<ActionCase>);

// ---- Node children ---------------------------------------------------------------------

// Leaves its parent as soon as it is told it is leaving the scene.
class Leaver : public Node {
public:
    static Leaver* create(int* exits, int* destroyed) {
        return engine::createInitialised<Leaver>([&](Leaver& node) {
            node.exits_ = exits;
            node.destroyed_ = destroyed;
            return node.init();
        });
    }
    ~Leaver() override { ++*destroyed_; }
    void onExit() override {
        Node::onExit();
        ++*exits_;
        removeFromParent();
    }

private:
    int* exits_ = nullptr;
    int* destroyed_ = nullptr;
};

struct RemovalCase {
    const char* label;
    std::function<void(Node& parent, Node& child)> remove;
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.label;
}

class ChildRemovalTest : public testsupport::EngineTest,
                         public ::testing::WithParamInterface<RemovalCase> {};

const RemovalCase kRemovalCases[] = {
    {"parent removes it", [](Node& parent, Node& child) { parent.removeChild(&child); }},
    {"parent removes all children", [](Node& parent, Node&) { parent.removeAllChildren(); }},
    {"it removes itself", [](Node&, Node& child) { child.removeFromParent(); }},
    {"it removes itself without cleanup",
     [](Node&, Node& child) { child.removeFromParent(false); }},
    {"its parent is removed", [](Node& parent, Node&) { parent.removeFromParent(); }},
    {"the scene is replaced",
     [](Node&, Node&) { engine::director().replaceScene(engine::Scene::create()); }},
};

TEST_P(ChildRemovalTest, ChildLeavingFromItsOwnExitLeavesOnce) {
    int exits = 0;
    int destroyed = 0;
    const RefPtr<Node> parent(Node::create());
    scene()->addChild(parent.get());
    auto* child = Leaver::create(&exits, &destroyed);
    parent->addChild(child);
    parent->addChild(Node::create());
    engine::drainAutoreleasePool();
    {
        const RefPtr<Node> keep(child);
        GetParam().remove(*parent, *child);
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_FALSE(child->isRunning());
        const auto& left = parent->getChildren();
        EXPECT_EQ(std::find(left.begin(), left.end(), child), left.end());
    }
    engine::drainAutoreleasePool();
    EXPECT_EQ(destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Removals, ChildRemovalTest, ::testing::ValuesIn(kRemovalCases),
                         caseName<RemovalCase>);

// Puts a fresh node in its place when it leaves, for as long as its parent lets it.
class Respawner : public Node {
public:
    static Respawner* create(int* exits) {
        return engine::createInitialised<Respawner>([&](Respawner& node) {
            node.exits_ = exits;
            return node.init();
        });
    }
    void onExit() override {
        Node::onExit();
        // Bounded, so that a removal which chases its own additions ends.
        if (++*exits_ < 100 && getParent() != nullptr) {
            getParent()->addChild(create(exits_));
        }
    }

private:
    int* exits_ = nullptr;
};

using ChildrenTeardownTest = testsupport::EngineTest;

TEST_F(ChildrenTeardownTest, RemoveAllChildrenTakesTheChildrenItWasCalledWith) {
    int exits = 0;
    Node* parent = Node::create();
    scene()->addChild(parent);
    parent->addChild(Respawner::create(&exits));
    parent->addChild(Node::create());
    parent->removeAllChildren();
    EXPECT_EQ(exits, 1);
    // The replacement came after the call and stays, running.
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_TRUE(parent->getChildren().front()->isRunning());
    // The respawner counts into this test's own variable: it must go before the variable.
    parent->removeFromParent();
}

// Closes itself the first time it is drawn, as a toast does.
class Toast : public Node {
public:
    static Toast* create(int* destroyed) {
        return engine::createInitialised<Toast>([&](Toast& node) {
            node.destroyed_ = destroyed;
            return node.init();
        });
    }
    ~Toast() override { ++*destroyed_; }
    void draw(engine::Canvas& canvas, const engine::DrawState& state) override {
        canvas.fillRect(state.world, {1, 1}, {});
        removeFromParent();
    }

private:
    int* destroyed_ = nullptr;
};

class CountingCanvas : public engine::Canvas {
public:
    void fillRect(const engine::AffineTransform&, engine::Size, engine::Color4B) override {
        ++draws;
    }
    void drawTexture(const engine::Texture&, const engine::Rect&, const engine::AffineTransform&,
                     engine::Size, engine::Color4B) override {
        ++draws;
    }
    int draws = 0;
};

TEST_F(ChildrenTeardownTest, NodeClosingItselfWhileDrawnLeavesTheFrameWhole) {
    int destroyed = 0;
    auto* layer = Node::create();
    scene()->addChild(layer);
    layer->addChild(Toast::create(&destroyed));
    layer->addChild(engine::LayerColor::create({10, 20, 30, 255}, 5, 5));
    engine::drainAutoreleasePool();
    CountingCanvas canvas;
    engine::director().drawScene(canvas);
    EXPECT_EQ(destroyed, 1);
    // The toast once, and the colour layer after it in the same frame.
    EXPECT_EQ(canvas.draws, 2);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
}

// ---- Director at exit ------------------------------------------------------------------

// Held in static storage made before the director, so destroyed after it at exit.
class Farewell : public Node {
public:
    static Farewell* create() { return engine::createDefault<Farewell>(); }
    ~Farewell() override {
        stopAllActions();
        unscheduleAllCallbacks();
        engine::director().eventDispatcher().removeListenersForTarget(this);
        std::fputs("the kept node said goodbye\n", stderr);
    }
};

TEST(DirectorAtExit, NodeInStaticStorageOutlivesTheDirectorSafely) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: statics made in order
    EXPECT_EXIT(
        {
            static RefPtr<Node> keeper;
            engine::Scene* scene = engine::Scene::create();
            engine::director().runWithScene(scene);
            keeper = Farewell::create();
            scene->addChild(keeper.get());
            keeper->runAction(engine::DelayTime::create(10.0f));
            keeper->schedule([](float) {}, 1.0f, "tick");
            engine::director().eventDispatcher().addListener(TouchListener::create(), keeper.get());
            engine::director().stepFrame(0.0f);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the kept node said goodbye");
}

}  // namespace
