/*
 * Feeds touches and keys straight into the event dispatcher and checks which listeners hear them
 * and in what order. The fixture's addTarget puts a named node with a listener into the scene, and
 * its handlers append "name.phase" to the shared events list, which the tests compare after a tap.
 * Calls to the dispatcher deliver before they return, so no frames need to run. The tests cover
 * stacking order, claiming and swallowing, pausing, cancelling, and listeners that are removed
 * while a touch is being handed out.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Node.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Node;
using engine::TouchListener;

class TouchTest : public testsupport::EngineTest {
protected:
    // A node with a listener that records every event under the node's name.
    Node* addTarget(Node* parent, const std::string& name, int z, bool claims, bool swallows) {
        auto* node = Node::create();
        node->setName(name);
        parent->addChild(node, z);
        auto* listener = TouchListener::create();
        listener->setSwallowTouches(swallows);
        // The return value of began decides whether the listener claims the touch; swallowing is a
        // separate setting, so the tests can combine the two freely. The name and the answer are
        // captured by value because the handlers outlive this call.
        listener->onTouchBegan = [this, name, claims](engine::Touch*) {
            events.push_back(name + ".began");
            return claims;
        };
        listener->onTouchMoved = [this, name](engine::Touch*) {
            events.push_back(name + ".moved");
        };
        listener->onTouchEnded = [this, name](engine::Touch*) {
            events.push_back(name + ".ended");
        };
        listener->onTouchCancelled = [this, name](engine::Touch*) {
            events.push_back(name + ".cancelled");
        };
        dispatcher().addListener(listener, node);
        return node;
    }

    // One whole touch under id 0. The handlers ignore the position and the nodes are given no
    // size, so the coordinates do not decide who hears it.
    void tap() {
        dispatcher().touchBegan(0, {10, 10});
        dispatcher().touchMoved(0, {12, 10});
        dispatcher().touchEnded(0, {12, 10});
    }

    engine::EventDispatcher& dispatcher() { return engine::director().eventDispatcher(); }
    std::vector<std::string> events;
};

// "above" claims and swallows, so "below" is not even asked with a began.
TEST_F(TouchTest, TopmostListenerIsAskedFirstAndSwallowingStopsTheTouch) {
    addTarget(scene(), "below", 0, true, true);
    addTarget(scene(), "above", 1, true, true);
    tap();
    EXPECT_EQ(events, (std::vector<std::string>{"above.began", "above.moved", "above.ended"}));
}

TEST_F(TouchTest, LaterSiblingIsOnTopAtEqualZOrder) {
    addTarget(scene(), "first", 0, true, true);
    addTarget(scene(), "second", 0, true, true);
    tap();
    ASSERT_FALSE(events.empty());
    // Looking at the first event is enough here: it names the node that was asked first.
    EXPECT_EQ(events.front(), "second.began");
}

// Both have z-order 0, but a child's z-order counts among its siblings, not against its parent;
// the child comes on top.
TEST_F(TouchTest, ChildIsAboveItsParent) {
    Node* parent = addTarget(scene(), "parent", 0, true, true);
    addTarget(parent, "child", 0, true, true);
    tap();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "child.began");
}

TEST_F(TouchTest, NonSwallowingClaimerPassesTheTouchOn) {
    addTarget(scene(), "below", 0, true, true);
    addTarget(scene(), "above", 1, true, false);
    tap();
    // Both claim, so the two follow the touch together: each phase goes to both, the upper one
    // first, before the next phase starts.
    EXPECT_EQ(events, (std::vector<std::string>{"above.began", "below.began", "above.moved",
                                                "below.moved", "above.ended", "below.ended"}));
}

TEST_F(TouchTest, SwallowingListenerThatDeclinesPassesTheTouchOn) {
    addTarget(scene(), "below", 0, true, true);
    addTarget(scene(), "above", 1, false, true);
    tap();
    // Swallowing takes effect only together with a claim. "above" answers false, so the touch
    // moves on to "below", and "above" hears neither the move nor the end.
    EXPECT_EQ(events, (std::vector<std::string>{"above.began", "below.began", "below.moved",
                                                "below.ended"}));
}

TEST_F(TouchTest, PausedSubtreeGetsNothingUntilResumed) {
    addTarget(scene(), "below", 0, true, true);
    Node* panel = addTarget(scene(), "panel", 1, true, true);
    addTarget(panel, "button", 0, true, true);
    // The second argument extends the pause to the descendants, so the button is silent too and
    // the touch falls through to "below".
    dispatcher().pauseListenersForTarget(panel, true);
    tap();
    EXPECT_EQ(events, (std::vector<std::string>{"below.began", "below.moved", "below.ended"}));
    events.clear();
    dispatcher().resumeListenersForTarget(panel, true);
    tap();
    ASSERT_FALSE(events.empty());
    // After the resume the button, as the panel's child, is asked ahead of the panel again.
    EXPECT_EQ(events.front(), "button.began");
}

// Screens pause their listeners while a finger may still be down (a stage banner, a scene
// change): the claimer learns the touch is over, but as a cancel, so it does not act on it.
TEST_F(TouchTest, ClaimerPausedMidTouchHearsTheEndAsACancel) {
    struct Case {
        const char* name;
        bool resumeBeforeTheEnd;
        bool shellCancels;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"paused", false, false, {"panel.began", "panel.cancelled"}},
        {"paused, then cancelled by the shell", false, true, {"panel.began", "panel.cancelled"}},
        {"paused and resumed", true, false, {"panel.began", "panel.ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        Node* panel = addTarget(scene(), "panel", 0, true, true);
        dispatcher().touchBegan(0, {10, 10});
        // The panel has claimed the touch by now, so the dispatcher still owes it an ending
        // although it is paused.
        dispatcher().pauseListenersForTarget(panel, true);
        // This move is sent while the panel is paused, so it is lost in every case, even where the
        // panel is resumed before the end; no case lists "panel.moved".
        dispatcher().touchMoved(0, {12, 10});
        if (c.resumeBeforeTheEnd) {
            // With the listener active again before the finger lifts, the end arrives as an
            // ordinary end and not as a cancel.
            dispatcher().resumeListenersForTarget(panel, true);
        }
        if (c.shellCancels) {
            dispatcher().touchCancelled(0, {12, 10});
        } else {
            dispatcher().touchEnded(0, {12, 10});
        }
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(dispatcher().hasActiveTouch());
        // Takes the panel's listener out with it, so that it does not answer the touches of the
        // next case.
        panel->removeFromParent();
    }
}

TEST_F(TouchTest, InvisibleAndDetachedNodesGetNothing) {
    addTarget(scene(), "below", 0, true, true);
    // At z-order 1 the hidden node would be asked before "below" if it were visible.
    Node* hidden = addTarget(scene(), "hidden", 1, true, true);
    hidden->setVisible(false);
    // Has a listener but no parent, so it is not part of the running scene and its claim must not
    // get in the way.
    auto* detached = Node::create();
    auto* listener = TouchListener::create();
    listener->onTouchBegan = [this](engine::Touch*) {
        events.push_back("detached.began");
        return true;
    };
    dispatcher().addListener(listener, detached);
    tap();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "below.began");
}

TEST_F(TouchTest, OneTouchAtATime) {
    addTarget(scene(), "only", 0, true, true);
    dispatcher().touchBegan(0, {1, 1});
    // A second finger while the first is still down: neither its began nor its end reaches the
    // listener that holds touch 0.
    dispatcher().touchBegan(1, {2, 2});
    dispatcher().touchEnded(1, {2, 2});
    dispatcher().touchEnded(0, {1, 1});
    EXPECT_EQ(events, (std::vector<std::string>{"only.began", "only.ended"}));
}

TEST_F(TouchTest, ListenerRemovingItsNodeDuringBeganIsSafe) {
    Node* node = addTarget(scene(), "victim", 1, false, true);
    addTarget(scene(), "below", 0, true, true);
    auto* remover = TouchListener::create();
    // Runs first, at z-order 5, and takes "victim" out while the same began is still on its way
    // down. The victim must then be skipped and "below" still asked. The captured node is a raw
    // pointer that may dangle after the removal, so this handler must not run for a second tap.
    remover->onTouchBegan = [node](engine::Touch*) {
        node->removeFromParent();
        return false;
    };
    auto* top = Node::create();
    scene()->addChild(top, 5);
    dispatcher().addListener(remover, top);
    tap();
    EXPECT_EQ(events, (std::vector<std::string>{"below.began", "below.moved", "below.ended"}));
}

// A screen may take its listener off and put it back (a panel hidden and shown again).
TEST_F(TouchTest, ListenerRemovedAndAddedAgainHearsEachTouchOnce) {
    struct Case {
        const char* name;
        bool duringATouch;  // taken off and put back by its own handler
    };
    for (const Case& c : {Case{"between touches", false}, Case{"from its own handler", true}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        auto* node = Node::create();
        scene()->addChild(node);
        // This reference keeps the listener, and with it the running handler, alive while it is
        // out of the dispatcher. The handler captures it by reference; a copy inside the handler
        // would make the listener own itself.
        engine::RefPtr<TouchListener> listener = TouchListener::create();
        bool again = c.duringATouch;
        listener->onTouchBegan = [&, node](engine::Touch*) {
            events.push_back("began");
            // exchange clears the flag as it reads it, so the handler takes itself off and back on
            // during the first began only, and the second tap runs plainly.
            if (std::exchange(again, false)) {
                dispatcher().removeListener(listener.get());
                dispatcher().addListener(listener.get(), node);
            }
            return true;
        };
        dispatcher().addListener(listener.get(), node);
        if (!c.duringATouch) {
            dispatcher().removeListener(listener.get());
            dispatcher().addListener(listener.get(), node);
        }
        tap();
        tap();
        // One began for each of the two taps. An entry left over from before the removal, or a new
        // entry asked again within the same touch, would add a third.
        EXPECT_EQ(events, (std::vector<std::string>{"began", "began"}));
        // The handler refers to locals of this pass, so it has to be out of the dispatcher before
        // they go out of scope.
        dispatcher().removeListener(listener.get());
        node->removeFromParent();
    }
}

TEST_F(TouchTest, CancelReachesTheClaimer) {
    addTarget(scene(), "only", 0, true, true);
    dispatcher().touchBegan(0, {1, 1});
    dispatcher().touchCancelled(0, {1, 1});
    EXPECT_EQ(events, (std::vector<std::string>{"only.began", "only.cancelled"}));
    // A cancel closes the touch just as an end does, which leaves the dispatcher free for the next
    // one.
    EXPECT_FALSE(dispatcher().hasActiveTouch());
}

TEST_F(TouchTest, KeyReleaseReachesRunningListeners) {
    std::vector<engine::KeyCode> keys;
    auto* node = Node::create();
    scene()->addChild(node);
    auto* listener = engine::KeyListener::create();
    listener->onKeyReleased = [&](engine::KeyCode key) { keys.push_back(key); };
    dispatcher().addListener(listener, node);
    dispatcher().keyReleased(engine::KeyCode::Back);
    // Pausing covers key listeners as well as touch listeners: Back was released before the pause
    // and is recorded, Return comes after it and is not.
    dispatcher().pauseListenersForTarget(node);
    dispatcher().keyReleased(engine::KeyCode::Return);
    EXPECT_EQ(keys, std::vector<engine::KeyCode>{engine::KeyCode::Back});
}

}  // namespace
