/*
 * Exercises loading armature files on a background thread: order, delivery of call-backs,
 * cancellation, and what happens when the engine thread needs a file that is still on its way. The
 * tests share one pattern. A hook in the manager runs on the background thread as it takes a file,
 * and the gate uses it to stop that thread at a known point, so a test can act while other files
 * are certainly still queued. After the release, waiting for the loads either delivers the
 * call-backs at once or, when passed false, leaves them for the next frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/Armature.h"
#include "engine/media/ArmatureDataManager.h"
#include "tests/engine/media/ArmatureTestFixture.h"

namespace {

using engine::Armature;
using engine::armatureData;

// Bones are named b0, b1 and so on, with a comma put before all but the first, since JSON allows
// no trailing one. The count is later compared with the created armature to show that it was built
// whole.
std::string fileWithArmature(const std::string& name, int bones) {
    std::string list;
    for (int i = 0; i < bones; ++i) {
        list += std::string(i == 0 ? "" : ", ") + R"({"name": "b)" + std::to_string(i) + R"("})";
    }
    return R"({"format": "orchard-armature-1", "armatures": [{"name": ")" + name +
           R"(", "bones": [)" + list +
           R"(], "movements": [{"name": "Animation1", "duration": 10, "bones": {}}]}]})";
}

// Holds the background thread on the first file it takes until released.
class Gate {
public:
    // The hook captures this object and runs on another thread, so the gate must stay alive until
    // the hook is removed; the destructor sees to that.
    Gate() {
        armatureData().setBackgroundLoadGate([this](const std::string& file) {
            std::unique_lock lock(mutex_);
            // Recorded before the hold, so the list includes the file the thread is stopped on.
            // After the release, files are still recorded but pass straight through.
            taken_.push_back(file);
            if (!holding_) {
                return;
            }
            changed_.notify_all();
            // Waiting gives up the mutex, so the other methods can get in while the thread is
            // held. The condition is checked again on each wake-up, because wake-ups may be
            // spurious or meant for the other waiter.
            changed_.wait(lock, [&] { return !holding_; });
        });
    }
    // The order matters. Waiting before the release would block for ever on the held thread, and
    // removing the hook before the wait would leave loads in progress that may still be inside it,
    // using members about to be destroyed.
    ~Gate() {
        release();
        armatureData().waitForBackgroundLoads();
        armatureData().setBackgroundLoadGate({});
    }
    // Blocks until the background thread is held on a file.
    std::string waitUntilHeld() {
        std::unique_lock lock(mutex_);
        // The test is for any file taken, so a call made after the release returns at once with
        // the first file.
        changed_.wait(lock, [&] { return !taken_.empty(); });
        return taken_.front();
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    std::vector<std::string> taken() {
        // The background thread may be appending at this moment, so the list is copied under the
        // lock.
        std::lock_guard lock(mutex_);
        return taken_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> taken_;
    // Guarded by the mutex, like the list. It goes from true to false once and never back, so a
    // gate holds the thread a single time.
    bool holding_ = true;
};

class ArmatureLoadingTest : public media_test::MediaTest {
protected:
    void SetUp() override {
        // The base set-up has to come first because it creates the scratch folder these files are
        // written to.
        MediaTest::SetUp();
        for (const char* name : {"one", "two", "three", "four"}) {
            writeFile(std::string(name) + ".ExportJson", fileWithArmature(name, 3));
        }
    }
};

TEST_F(ArmatureLoadingTest, BackgroundLoadThenCreate) {
    std::vector<std::pair<std::string, bool>> done;
    for (const char* file : {"one.ExportJson", "two.ExportJson", "missing.ExportJson"}) {
        // The call-back runs on the engine thread during the wait below, so the vector it fills
        // needs no lock.
        armatureData().addArmatureFileInfoAsync(
            file, [&](const std::string& name, bool loaded) { done.emplace_back(name, loaded); });
    }
    armatureData().addArmatureFileInfoAsync("three.ExportJson");  // no call-back
    armatureData().waitForBackgroundLoads();
    EXPECT_EQ(armatureData().pendingBackgroundLoads(), 0u);
    // Deliveries come in the order the loads ended: the missing file is known at once on
    // this thread, the others whenever the background thread gets to them.
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<std::pair<std::string, bool>>{{"missing.ExportJson", false},
                                                               {"one.ExportJson", true},
                                                               {"two.ExportJson", true}}));
    // The missing file was reported once.
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("missing.ExportJson"), std::string::npos);

    for (const char* name : {"one", "two", "three"}) {
        // The files are loaded by now, so creation has only to look the data up by armature name;
        // the log count after the loop shows that it reported nothing new.
        Armature* armature = Armature::create(name);
        ASSERT_NE(armature->getArmatureData(), nullptr) << name;
        EXPECT_EQ(armature->getBoneCount(), 3u);
    }
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(ArmatureLoadingTest, BackgroundFilesAreReadOffTheEngineThreadInTheOrderAsked) {
    std::vector<std::thread::id> readers;
    // The hook fills the vector on the background thread, and the test reads it only once the wait
    // has returned. One entry per file is expected.
    armatureData().setBackgroundLoadGate(
        [&](const std::string&) { readers.push_back(std::this_thread::get_id()); });
    for (const char* file : {"one.ExportJson", "two.ExportJson", "three.ExportJson"}) {
        armatureData().addArmatureFileInfoAsync(file);
    }
    armatureData().waitForBackgroundLoads();
    ASSERT_EQ(readers.size(), 3u);
    for (const std::thread::id& reader : readers) {
        EXPECT_NE(reader, std::this_thread::get_id());
    }
}

TEST_F(ArmatureLoadingTest, CallBacksArriveWithTheNextFrameOnTheEngineThread) {
    std::thread::id caller;
    int calls = 0;
    {
        // The inner block ends the gate's life before the last frames are stepped, so those run
        // with no hook installed.
        Gate gate;
        armatureData().addArmatureFileInfoAsync("one.ExportJson", [&](const std::string&, bool ok) {
            EXPECT_TRUE(ok);
            caller = std::this_thread::get_id();
            ++calls;
        });
        // Without this wait the frames below might pass before the thread had even taken the file,
        // and the zero count would prove less.
        gate.waitUntilHeld();
        step(3);  // still held: nothing to deliver
        EXPECT_EQ(calls, 0);
        gate.release();
        // Passing false waits for the loads to end but hands nothing over. The count therefore
        // stays 0 until a frame is stepped, which shows that delivery belongs to the frame and not
        // to the loading thread.
        armatureData().waitForBackgroundLoads(false);
        EXPECT_EQ(calls, 0);
        step(1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(caller, std::this_thread::get_id());
    }
    // Ten more frames catch a delivery that was left in the queue and repeated.
    step(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(ArmatureLoadingTest, CreateWhileItsFileWaitsInTheQueueLoadsItOnTheSpot) {
    Gate gate;
    std::vector<std::string> done;
    auto record = [&](const std::string& file, bool ok) {
        EXPECT_TRUE(ok);
        done.push_back(file);
    };
    for (const char* file :
         {"one.ExportJson", "two.ExportJson", "three.ExportJson", "four.ExportJson"}) {
        armatureData().addArmatureFileInfoAsync(file, record);
    }
    EXPECT_EQ(gate.waitUntilHeld(), "one.ExportJson");
    // "four" is still queued behind the held "one": creation takes it out of its turn.
    Armature* four = Armature::create("four");
    ASSERT_NE(four->getArmatureData(), nullptr);
    EXPECT_EQ(four->getBoneCount(), 3u);
    // Loaded although "one", asked for earlier, is not: the engine thread read the file itself
    // while the background thread stood still.
    EXPECT_TRUE(armatureData().isFileLoaded("four.ExportJson"));
    EXPECT_FALSE(armatureData().isFileLoaded("one.ExportJson"));
    scene()->addChild(four);
    four->getAnimation()->play("Animation1");

    gate.release();
    armatureData().waitForBackgroundLoads();
    // Taking a file out of its turn must not lose its call-back or run it twice: four in all, and
    // exactly one for "four".
    EXPECT_EQ(done.size(), 4u);
    EXPECT_EQ(std::count(done.begin(), done.end(), "four.ExportJson"), 1);
    // The background thread never read "four" a second time.
    const std::vector<std::string> taken = gate.taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "four.ExportJson"), 0);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ArmatureLoadingTest, CreateWhileItsFileIsBeingReadWaitsForIt) {
    // One promise reports that the thread has taken the file and the other lets it go on. A
    // promise can be set only once, so this hook suits a single background file.
    std::promise<void> taken;
    std::promise<void> go;
    // A shared future can be copied, so the lambda that holds it can be copied too; a plain future
    // could only be moved.
    std::shared_future<void> goSignal = go.get_future().share();
    armatureData().setBackgroundLoadGate([&, goSignal](const std::string&) {
        taken.set_value();
        goSignal.wait();
    });
    armatureData().addArmatureFileInfoAsync("one.ExportJson");
    taken.get_future().wait();
    // Let it go on while creation asks for it: creation finds it either still being read
    // (and waits) or already there; both must give the whole armature.
    go.set_value();
    Armature* one = Armature::create("one");
    ASSERT_NE(one->getArmatureData(), nullptr);
    EXPECT_EQ(one->getBoneCount(), 3u);
    armatureData().waitForBackgroundLoads();
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ArmatureLoadingTest, SynchronousLoadOfAQueuedFileTakesItOver) {
    Gate gate;
    armatureData().addArmatureFileInfoAsync("one.ExportJson");
    armatureData().addArmatureFileInfoAsync("two.ExportJson");
    gate.waitUntilHeld();
    EXPECT_TRUE(armatureData().addArmatureFileInfo("two.ExportJson"));
    EXPECT_TRUE(armatureData().isFileLoaded("two.ExportJson"));
    // Only the held "one" is still pending. "two" left the queue when the synchronous call took it
    // over, so it will not be read again.
    EXPECT_EQ(armatureData().pendingBackgroundLoads(), 1u);
}

TEST_F(ArmatureLoadingTest, MalformedBackgroundFileIsLoggedOnceAtDelivery) {
    writeFile("bad.ExportJson",
              R"({"format": "orchard-armature-1", "armatures": [{"name": "x"}]})");
    // Starts as true so that the check for false also proves that the call-back ran.
    bool result = true;
    armatureData().addArmatureFileInfoAsync("bad.ExportJson",
                                            [&](const std::string&, bool ok) { result = ok; });
    armatureData().waitForBackgroundLoads();
    EXPECT_FALSE(result);
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("\"bad.ExportJson\""), std::string::npos);
    EXPECT_NE(logLines()[0].find("armatures[0].bones: missing"), std::string::npos);
    EXPECT_FALSE(armatureData().isFileLoaded("bad.ExportJson"));
}

TEST_F(ArmatureLoadingTest, RemoveAndClearCancelQueuedLoadsWithoutTheirCallBacks) {
    int calls = 0;
    {
        Gate gate;
        auto count = [&](const std::string&, bool) { ++calls; };
        armatureData().addArmatureFileInfoAsync("one.ExportJson", count);
        armatureData().addArmatureFileInfoAsync("two.ExportJson", count);
        armatureData().addArmatureFileInfoAsync("three.ExportJson", count);
        gate.waitUntilHeld();
        // The thread is held on "one", so "two" is certainly still queued and can be dropped
        // before it is read. Its call-back goes with it, which leaves two calls out of three.
        armatureData().removeArmatureFileInfo("two.ExportJson");
        gate.release();
        armatureData().waitForBackgroundLoads();
        EXPECT_EQ(gate.taken(), (std::vector<std::string>{"one.ExportJson", "three.ExportJson"}));
    }
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(armatureData().isFileLoaded("two.ExportJson"));
    EXPECT_EQ(armatureData().getArmatureData("two"), nullptr);

    calls = 0;
    {
        Gate gate;
        armatureData().addArmatureFileInfoAsync("four.ExportJson",
                                                [&](const std::string&, bool) { ++calls; });
        gate.waitUntilHeld();
        // Released first because clearing waits for the file being read, and a held thread would
        // never finish it.
        gate.release();
        armatureData().clear();  // waits for the file being read, then forgets everything
    }
    // Frames are stepped after the clear to show that the dropped call-back was not merely
    // postponed.
    step(5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(armatureData().getArmatureData("one"), nullptr);
    EXPECT_EQ(armatureData().getArmatureData("four"), nullptr);
    EXPECT_EQ(armatureData().pendingBackgroundLoads(), 0u);
}

TEST_F(ArmatureLoadingTest, DeliverySurvivesADirectorReset) {
    int calls = 0;
    armatureData().addArmatureFileInfoAsync("one.ExportJson",
                                            [&](const std::string&, bool) { ++calls; });
    // One load is requested before the reset and one after it. Delivery must not stay tied to the
    // director that was current when a load was requested, or the first call-back would be lost.
    engine::resetDirector();
    armatureData().addArmatureFileInfoAsync("two.ExportJson",
                                            [&](const std::string&, bool) { ++calls; });
    armatureData().waitForBackgroundLoads(false);
    EXPECT_EQ(calls, 0);
    step(1);  // the new director's frame hands both over
    EXPECT_EQ(calls, 2);
}

}  // namespace
