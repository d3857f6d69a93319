/*
 * Calls the JNI entry points directly and checks that they only queue their call-backs.
 * deliverHostCallbacks later runs what is queued, in order of arrival and on the calling thread,
 * hands it to the handlers set at that moment and returns how many it ran. Queue and handlers are
 * shared by the whole process, so the fixture empties the queue before setting its recorders and
 * again after removing them.
 */
#include "platform/HostEntryPoints.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "tests/support/FakeHost.h"

namespace {

using testing_support::CapturedLog;

void videoEvent(std::int32_t code) {
    // The nulls take the places of the JNI environment and class, so no Java VM is needed.
    Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(nullptr, nullptr, code);
}
void quit() {
    Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionQuit(nullptr, nullptr);
}

// Registers recording handlers and leaves no handler or queued call-back behind.
class HostEntryPoints : public ::testing::Test {
protected:
    HostEntryPoints() {
        platform::deliverHostCallbacks();
        platform::setVideoEventHandler([this](std::int32_t code) {
            events.push_back(code);
            threads.push_back(std::this_thread::get_id());
        });
        platform::setQuitHandler([this] { ++quits; });
    }
    ~HostEntryPoints() override {
        // The handlers capture this fixture, so they go first; anything still queued then runs
        // without them.
        platform::setVideoEventHandler({});
        platform::setQuitHandler({});
        platform::deliverHostCallbacks();
    }

    std::vector<std::int32_t> events;
    std::vector<std::thread::id> threads;
    int quits = 0;
};

TEST_F(HostEntryPoints, CallBacksWaitForDeliveryAndKeepTheirOrder) {
    for (const std::int32_t code : {4, 5, 1, 2, 3, 0}) {
        videoEvent(code);
    }
    quit();
    EXPECT_TRUE(events.empty()) << "nothing runs inside the host's call";
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(platform::pendingHostCallbacks(), 7U);

    EXPECT_EQ(platform::deliverHostCallbacks(), 7U);
    EXPECT_EQ(events, (std::vector<std::int32_t>{4, 5, 1, 2, 3, 0}));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(platform::deliverHostCallbacks(), 0U);
}

TEST_F(HostEntryPoints, CodesTheGameDoesNotKnowArePassedOnUntouched) {
    for (const std::int32_t code : {-1, 6, 1000, INT32_MIN, INT32_MAX}) {
        videoEvent(code);
    }
    platform::deliverHostCallbacks();
    EXPECT_EQ(events, (std::vector<std::int32_t>{-1, 6, 1000, INT32_MIN, INT32_MAX}));
}

TEST_F(HostEntryPoints, ACallBackFromAHostThreadRunsOnTheDeliveringThread) {
    std::thread host([] {
        videoEvent(5);
        quit();
    });
    // Joining first means both calls are queued before the delivery starts.
    host.join();
    EXPECT_TRUE(events.empty());
    platform::deliverHostCallbacks();
    ASSERT_EQ(events, std::vector<std::int32_t>{5});
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_EQ(quits, 1);
}

// The handler for 4 queues 1, yet the first delivery reports one call-back, not two. Otherwise a
// host that answers from inside the handler could keep a single delivery going without end.
TEST_F(HostEntryPoints, CallBacksQueuedDuringDeliveryWaitForTheNextOne) {
    platform::setVideoEventHandler([this](std::int32_t code) {
        events.push_back(code);
        if (code == 4) {
            videoEvent(1);  // a host answering at once, from inside the game's handler
        }
    });
    videoEvent(4);
    EXPECT_EQ(platform::deliverHostCallbacks(), 1U);
    EXPECT_EQ(events, std::vector<std::int32_t>{4});
    EXPECT_EQ(platform::deliverHostCallbacks(), 1U);
    EXPECT_EQ(events, (std::vector<std::int32_t>{4, 1}));
}

TEST_F(HostEntryPoints, AHandlerMayReplaceItselfWhileItRuns) {
    platform::setQuitHandler([this] {
        ++quits;
        // Replaces the function that is running at this moment, so delivery must not depend on the
        // stored handler staying alive during the call.
        platform::setQuitHandler({});
    });
    engine::resetDirector();
    quit();
    quit();
    platform::deliverHostCallbacks();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(engine::director().isEnded()) << "the second quit found no handler";
    engine::resetDirector();
}

TEST_F(HostEntryPoints, WithoutHandlersAVideoEventIsLoggedAndAQuitEndsTheEngine) {
    engine::resetDirector();
    platform::setVideoEventHandler({});
    platform::setQuitHandler({});
    videoEvent(3);
    quit();
    // Capture starts after queueing, so the one line counted below comes from the delivery.
    CapturedLog log;
    EXPECT_EQ(platform::deliverHostCallbacks(), 2U);
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find("callFunctionVideoEvent(3)"), std::string::npos);
    EXPECT_TRUE(engine::director().isEnded());
    engine::resetDirector();
}

}  // namespace
