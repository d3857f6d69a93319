/*
 * Checks how engine::NotificationCenter delivers posts, above all when handlers change the list,
 * post again or throw while a post is running. Fixture tests use a centre of their own; most
 * handlers append a label to calls, which is compared with the expected sequence after a post.
 * Removals during a post come from a table of cases that share one test body. The tests at the end
 * use the process-wide centre, one of them in a child process to see that the centre is still
 * usable while the program exits.
 */
#include "engine/store/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace {

using engine::NotificationCenter;

// Owners are only compared by address.
struct Owners {
    // Separate members give separate addresses; the values play no part.
    int a = 0, b = 0, c = 0;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenter centre;
    Owners owners;
    std::vector<std::string> calls;

    // A handler that records its label; it owns a heap string so that a handler freed
    // while it runs shows up under the address sanitizer.
    std::function<void()> record(const std::string& label) {
        auto text = std::make_shared<std::string>(label + " (a label long enough for the heap)");
        // Each call reads the heap string through text. It is not empty, so the question mark
        // stays out and just the label is recorded.
        return [this, text, label] { calls.push_back(label + (text->empty() ? "?" : "")); };
    }
};

TEST_F(NotificationCenterTest, PostCallsObserversOfThatNameInOrderAdded) {
    // b is added before a although a has the lower address, so a centre that sorted by owner would
    // fail here.
    centre.addObserver(&owners.b, "changed", record("b"));
    centre.addObserver(&owners.a, "changed", record("a"));
    centre.addObserver(&owners.c, "other", record("c"));
    centre.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
    calls.clear();
    centre.post("other");
    centre.post("nobody listens");
    EXPECT_EQ(calls, (std::vector<std::string>{"c"}));
}

TEST_F(NotificationCenterTest, RemovedObserversAreNotCalled) {
    centre.addObserver(&owners.a, "changed", record("a"));
    centre.addObserver(&owners.a, "other", record("a other"));
    centre.addObserver(&owners.b, "changed", record("b"));
    // Both owner and name must match: a stays registered for "other", and b stays registered for
    // "changed".
    centre.removeObserver(&owners.a, "changed");
    centre.post("changed");
    centre.post("other");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a other"}));
    calls.clear();
    centre.removeAllObservers(&owners.a);
    centre.post("other");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(centre.observerCount("changed"), 1u);
    // Removing what is not there is harmless.
    centre.removeObserver(&owners.c, "changed");
    centre.removeAllObservers(&owners.c);
    EXPECT_EQ(centre.observerCount("changed"), 1u);
}

TEST_F(NotificationCenterTest, AddingTheSameOwnerAndNameAgainReplacesTheHandler) {
    centre.addObserver(&owners.a, "changed", record("first"));
    centre.addObserver(&owners.a, "changed", record("second"));
    centre.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
    // The second add must not leave two entries behind for the same pair of owner and name.
    EXPECT_EQ(centre.observerCount("changed"), 1u);
}

// What the first observer does to the list while the post is running, and who must be
// called as a result (a and c are added after b).
struct RemovalCase {
    const char* label;
    std::function<void(NotificationCenter&, Owners&)> action;
    // b runs first and records itself before it acts, so it appears here even when it removes
    // itself.
    std::vector<std::string> calledInThisPost;
    std::vector<std::string> calledInTheNext;
};

// The in-post lists show that a removal counts at once: with c removed by b, the running post
// gives b, a and skips c. With everyone removed, only b, which had already started, is recorded.
const RemovalCase kRemovalCases[] = {
    {"itself",
     [](NotificationCenter& n, Owners& o) { n.removeObserver(&o.b, "changed"); },
     {"b", "a", "c"},
     {"a", "c"}},
    {"a later observer",
     [](NotificationCenter& n, Owners& o) { n.removeObserver(&o.c, "changed"); },
     {"b", "a"},
     {"b", "a"}},
    {"all of its own",
     [](NotificationCenter& n, Owners& o) { n.removeAllObservers(&o.b); },
     {"b", "a", "c"},
     {"a", "c"}},
    {"all of a later owner",
     [](NotificationCenter& n, Owners& o) { n.removeAllObservers(&o.a); },
     {"b", "c"},
     {"b", "c"}},
    {"everyone",
     [](NotificationCenter& n, Owners& o) {
         n.removeAllObservers(&o.a);
         n.removeAllObservers(&o.b);
         n.removeAllObservers(&o.c);
     },
     {"b"},
     {}},
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.label;
}

class RemovalDuringPostTest : public NotificationCenterTest,
                              public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalDuringPostTest, IsSafeAndTakesEffectAtOnce) {
    const RemovalCase& param = GetParam();
    bool acted = false;
    // The label is recorded before the action, which may remove this very handler. The acted flag
    // limits the action to the first post, so the second one shows just the list that was left
    // behind.
    centre.addObserver(&owners.b, "changed", [&, label = record("b")] {
        label();
        if (!acted) {
            acted = true;
            param.action(centre, owners);
        }
    });
    centre.addObserver(&owners.a, "changed", record("a"));
    centre.addObserver(&owners.c, "changed", record("c"));
    centre.post("changed");
    EXPECT_EQ(calls, param.calledInThisPost);
    calls.clear();
    centre.post("changed");
    EXPECT_EQ(calls, param.calledInTheNext);
}

INSTANTIATE_TEST_SUITE_P(Removals, RemovalDuringPostTest, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.label)) {
                                 // gtest names may not contain spaces, so "a later observer"
                                 // becomes a_later_observer.
                                 name += c == ' ' ? '_' : c;
                             }
                             return name;
                         });

TEST_F(NotificationCenterTest, HandlerThatRemovesItselfMayStillUseWhatItCaptured) {
    auto captured = std::make_shared<std::vector<int>>(100, 7);
    int sum = 0;
    centre.addObserver(&owners.a, "changed", [this, captured, &sum] {
        // Removal drops the entry of the handler that is now running, so the centre has to keep
        // the callable alive until it returns. Otherwise the loop below would read a freed vector.
        centre.removeObserver(&owners.a, "changed");
        // The handler object must still be alive here.
        for (const int value : *captured) {
            sum += value;
        }
    });
    // Gives up the test's own reference, so the vector lives only as long as the handler does. The
    // sum of 700 is 100 elements of 7 each.
    captured.reset();
    centre.post("changed");
    EXPECT_EQ(sum, 700);
    EXPECT_EQ(centre.observerCount("changed"), 0u);
}

TEST_F(NotificationCenterTest, ObserversAddedDuringAPostHearTheNextOne) {
    bool added = false;
    centre.addObserver(&owners.a, "changed", [this, &added] {
        calls.push_back("a");
        if (!added) {
            added = true;
            // b joins while the post is running and must wait: the first post gives just a, the
            // second a and then b.
            centre.addObserver(&owners.b, "changed", record("b"));
        }
    });
    centre.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    calls.clear();
    centre.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(NotificationCenterTest, HandlerReplacingItselfRunsTheNewOneNextTime) {
    centre.addObserver(&owners.a, "changed", [this] {
        calls.push_back("old");
        // Replaces the entry whose handler is still running. The new handler must not run in this
        // same post, or "new" would already be recorded after the first one.
        centre.addObserver(&owners.a, "changed", record("new"));
    });
    centre.post("changed");
    centre.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"old", "new"}));
}

TEST_F(NotificationCenterTest, PostFromInsideAHandlerReachesEveryone) {
    centre.addObserver(&owners.a, "outer", [this] {
        calls.push_back("outer");
        // The nested post runs its handlers before this one returns, so the centre must cope with
        // one post inside another.
        centre.post("inner");
    });
    centre.addObserver(&owners.b, "inner", record("inner"));
    centre.post("outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(NotificationCenterTest, ThrowingHandlerIsLoggedAndTheOthersStillRun) {
    store_test::LogCapture logs;
    // The exception must not leave post or stop b, which was added later. The log line has to name
    // both the notification and the exception's text.
    centre.addObserver(&owners.a, "changed", [] { throw std::runtime_error("broken"); });
    centre.addObserver(&owners.b, "changed", record("b"));
    centre.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].message.find("changed"), std::string::npos);
    EXPECT_NE(logs.lines()[0].message.find("broken"), std::string::npos);
}

TEST_F(NotificationCenterTest, EmptyHandlerIsRefused) {
    store_test::LogCapture logs;
    // A null handler becomes an empty std::function, which throws when called. It is refused when
    // added, so no entry is made, and the count of one log line covers the add and the post
    // together.
    centre.addObserver(&owners.a, "changed", nullptr);
    EXPECT_EQ(centre.observerCount("changed"), 0u);
    centre.post("changed");
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST(NotificationCenterGlobal, IsOneCentreForTheProcess) {
    int heard = 0;
    int owner = 0;
    engine::notifications().addObserver(&owner, "global test", [&heard] { ++heard; });
    EXPECT_EQ(&engine::notifications(), &engine::notifications());
    engine::notifications().post("global test");
    // The owner is a local variable while the centre lives on, so the entry has to go before the
    // test ends. The second post then leaves heard at 1.
    engine::notifications().removeAllObservers(&owner);
    engine::notifications().post("global test");
    EXPECT_EQ(heard, 1);
}

// A screen that observes while it exists and stops observing in its destructor.
class ObservingLayer : public engine::Node {
public:
    bool init() override {
        // The handler does nothing; the entry exists so that the destructor has something to
        // remove.
        engine::notifications().addObserver(this, "refresh", [] {});
        return true;
    }
    ~ObservingLayer() override {
        // Posting from the destructor makes the centre's state at that moment visible to the
        // watcher in the exit test.
        engine::notifications().post("goodbye");
        engine::notifications().removeAllObservers(this);
    }
};

// At exit the director, made before the centre was first used, destroys the scenes it still
// runs; the screens' destructors then reach the centre, which must still be there.
TEST(NotificationCenterGlobal, OutlivesTheDirectorAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: statics made in order
    // Function-local statics are destroyed in reverse order of creation, so an ordinary static
    // centre, first used after the director, would be gone before the director's scenes. std::exit
    // runs static destructors, which the test depends on. The watcher turns the layer's goodbye
    // into text on stderr, and EXPECT_EXIT demands both that text and exit code 0. The watcher is
    // itself static, so its address remains valid as an owner during exit.
    EXPECT_EXIT(
        {
            engine::director();
            engine::Scene* scene = engine::Scene::create();
            engine::director().runWithScene(scene);
            scene->addChild(engine::createDefault<ObservingLayer>());
            static int watcher = 0;
            engine::notifications().addObserver(
                &watcher, "goodbye", [] { std::fputs("the centre heard the goodbye\n", stderr); });
            engine::drainAutoreleasePool();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the centre heard the goodbye");
}

}  // namespace
