/*
 * Checks what the director does when scenes change: which hooks run, in what order, when the old
 * scene dies and how the fade covers the screen. Scenes and nodes that log append "name.hook"
 * strings to a HookLog, and the tests compare whole sequences, so a hook that is missing, doubled
 * or out of place fails. Time moves through runFrames and runSeconds, at sixty frames to the
 * second. Further tests cover stopping, restarting and ending the loop, and the last two use
 * ScreenGeometry by itself, without the engine fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Scene;

// Scenes and nodes keep a raw pointer to this, and a scene still writes to it from its destructor,
// so a log has to live longer than every scene that was given it.
struct HookLog {
    std::vector<std::string> events;
    int destroyed = 0;
};

class LoggingScene : public Scene {
public:
    static LoggingScene* create(const std::string& name, HookLog* log) {
        // The name and the log are set before init(), so both are in place for whatever runs from
        // then on; the destructor uses log_ without a null check.
        return engine::createInitialised<LoggingScene>([&](LoggingScene& scene) {
            scene.setName(name);
            scene.log_ = log;
            return scene.init();
        });
    }
    ~LoggingScene() override {
        log_->events.push_back(getName() + ".destroyed");
        ++log_->destroyed;
    }
    void onEnter() override {
        // The base hook runs before the entry is logged, here and in the entered hook, so whatever
        // children log from it comes first: a panel's "panel.entered" stands before
        // "chooser.entered".
        Scene::onEnter();
        log_->events.push_back(getName() + ".enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log_->events.push_back(getName() + ".entered");
    }
    void onExitTransitionDidStart() override {
        Scene::onExitTransitionDidStart();
        log_->events.push_back(getName() + ".leaving");
    }
    void onExit() override {
        // Logged before the base call, the reverse of the enter hooks, so the scene's own exit
        // stands ahead of anything logged while the base hook runs.
        log_->events.push_back(getName() + ".exit");
        Scene::onExit();
    }

private:
    HookLog* log_ = nullptr;
};

class SceneTest : public testsupport::EngineTest {
protected:
    // Outlives the scenes, which the fixture's tear-down destroys.
    HookLog log;
};

TEST_F(SceneTest, FadeReplacementRunsTheHooksInOrderAndDropsTheOldScene) {
    engine::director().replaceScene(LoggingScene::create("menu", &log));
    // Lets the plain replacement settle, so that "menu" is the running scene and its own enter
    // events can be cleared from the log.
    runFrames(1);
    log.events.clear();

    engine::director().replaceScene(LoggingScene::create("chooser", &log), 1.0f,
                                    engine::Color3B::WHITE);
    // Both hooks have run by the time replaceScene returns, with no frame in between: the old
    // scene is told it is leaving, then the new one enters beneath the fade.
    EXPECT_EQ(log.events, (std::vector<std::string>{"menu.leaving", "chooser.enter"}));
    EXPECT_TRUE(engine::director().isInTransition());
    EXPECT_FALSE(engine::director().eventDispatcher().isEnabled()) << "no taps during the fade";

    runSeconds(0.9);
    EXPECT_EQ(log.destroyed, 0) << "the old scene is still drawn under the fade";
    // 0.9 s + 0.2 s = 1.1 s, just past the 1 s fade. The old scene exits and is destroyed before
    // the new one hears that its entry has finished.
    runSeconds(0.2);
    EXPECT_FALSE(engine::director().isInTransition());
    EXPECT_EQ(log.events, (std::vector<std::string>{"menu.leaving", "chooser.enter", "menu.exit",
                                                    "menu.destroyed", "chooser.entered"}));
    EXPECT_TRUE(engine::director().eventDispatcher().isEnabled());
    // Long after the fade, to show that the finishing hook does not run again on later frames.
    runSeconds(2.0);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "chooser.entered"), 1);
    EXPECT_EQ(engine::director().getRunningScene()->getName(), "chooser");
}

TEST_F(SceneTest, ReplacingDuringAFadeFinishesTheFirstFade) {
    engine::director().replaceScene(LoggingScene::create("a", &log));
    engine::director().replaceScene(LoggingScene::create("b", &log), 1.0f, engine::Color3B::WHITE);
    runSeconds(0.3);
    // Comes 0.3 s into the fade to "b". That fade is completed and not dropped, so "b" still gets
    // its entered hook once before it becomes the outgoing scene of the next fade.
    engine::director().replaceScene(LoggingScene::create("c", &log), 1.0f, engine::Color3B::WHITE);
    runSeconds(1.5);
    EXPECT_EQ(engine::director().getRunningScene()->getName(), "c");
    // By now "a" and "b" are both gone: 1.5 s is enough for the second 1 s fade to end and release
    // "b".
    EXPECT_EQ(log.destroyed, 2);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "b.entered"), 1);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "c.entered"), 1);
}

// A plain node that logs its hooks, for nodes added while a scene is changing.
class LoggingNode : public engine::Node {
public:
    static LoggingNode* create(const std::string& name, HookLog* log) {
        return engine::createInitialised<LoggingNode>([&](LoggingNode& node) {
            node.setName(name);
            node.log_ = log;
            return node.init();
        });
    }
    void onEnter() override {
        Node::onEnter();
        log_->events.push_back(getName() + ".enter");
        // Checked after the logging, so "panel.enter" is recorded even when the node leaves at
        // once. Its entered hook must then not follow, although the running scene has long
        // finished its own entry.
        if (leaveOnEnter) {
            removeFromParent();
        }
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        log_->events.push_back(getName() + ".entered");
    }
    bool leaveOnEnter = false;

private:
    HookLog* log_ = nullptr;
};

// Screens add panels and other nodes to the incoming scene while the fade still runs; such
// a node has entered, but its entry transition finishes with the scene's, once.
TEST_F(SceneTest, NodeAddedDuringTheFadeFinishesItsEntryWithTheSceneOnce) {
    struct Case {
        const char* name;
        double addedAt;  // seconds into a 1 s fade
        bool intoChild;  // added under a child of the scene instead of the scene itself
        bool leaveOnEnter;
        std::vector<std::string> atOnce;
        std::vector<std::string> afterTheFade;
    };
    const Case cases[] = {
        {"during the fade",
         0.3,
         false,
         false,
         {"panel.enter"},
         {"panel.entered", "chooser.entered"}},
        {"under a child during the fade",
         0.3,
         true,
         false,
         {"panel.enter"},
         {"panel.entered", "chooser.entered"}},
        {"after the fade", 1.5, false, false, {"panel.enter", "panel.entered"}, {}},
        {"leaving again in its enter hook", 1.5, false, true, {"panel.enter"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookLog hooks;
        engine::director().replaceScene(LoggingScene::create("menu", &hooks));
        runFrames(1);
        auto* chooser = LoggingScene::create("chooser", &hooks);
        auto* holder = engine::Node::create();
        // Added before the scene is shown, so the holder enters together with the scene and is
        // already running when the panel is put under it.
        chooser->addChild(holder);
        engine::director().replaceScene(chooser, 1.0f, engine::Color3B::WHITE);
        // 0.3 s falls inside the 1 s fade, where the panel must wait for the scene's finish; 1.5 s
        // falls after it, where both of the panel's hooks run within addChild.
        runSeconds(c.addedAt);
        hooks.events.clear();

        auto* panel = LoggingNode::create("panel", &hooks);
        panel->leaveOnEnter = c.leaveOnEnter;
        (c.intoChild ? holder : static_cast<engine::Node*>(chooser))->addChild(panel);
        EXPECT_EQ(hooks.events, c.atOnce);
        hooks.events.clear();
        runSeconds(2.0);
        // In the cases that add the panel at 0.3 s, the menu exits and is destroyed during these
        // two seconds; its events are not what this test compares.
        std::erase_if(hooks.events, [](const std::string& e) { return e.starts_with("menu."); });
        EXPECT_EQ(hooks.events, c.afterTheFade);
        // The chooser holds a pointer to hooks, which dies at the end of this pass. An empty scene
        // takes its place and one frame runs, so that the chooser's last events are written while
        // the log still exists.
        engine::director().replaceScene(engine::Scene::create());
        runFrames(1);
    }
}

TEST_F(SceneTest, RestartedLoopDoesNotCountTheStoppedTime) {
    auto* node = engine::Node::create();
    scene()->addChild(node);
    float total = 0.0f;
    // An interval of zero calls back on every frame, so total adds up the frame times the
    // scheduler hands out.
    node->schedule([&](float dt) { total += dt; }, 0.0f, "sum");
    runFrames(60);
    EXPECT_NEAR(total, 1.0f, 1e-3);

    engine::director().stopAnimation();
    runFrames(600);  // ten seconds in the background: no frames
    EXPECT_NEAR(total, 1.0f, 1e-3);

    engine::director().startAnimation();
    runFrames(60);
    // Of the 60 frames after the restart the first contributes zero and 59 contribute 1/60 s each:
    // 1 + 59/60 is about 1.983, which is 2 minus one frame. Counting the stopped time would add
    // ten seconds more.
    EXPECT_NEAR(total, 2.0f - engine::ManualClock::kFrame, 1e-3)
        << "the first frame after the restart measures nothing";
}

TEST_F(SceneTest, EndStopsTheLoop) {
    auto* node = engine::Node::create();
    scene()->addChild(node);
    int frames = 0;
    node->schedule([&](float) { ++frames; }, 0.0f, "count");
    runFrames(5);
    // The second run of five frames must leave the count at 5, since an ended director no longer
    // calls the scheduled task.
    engine::director().end();
    runFrames(5);
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(engine::director().isEnded());
}

// Records fills so the fade's cover can be read back without a renderer.
class RecordingCanvas : public engine::Canvas {
public:
    void fillRect(const engine::AffineTransform&, engine::Size, engine::Color4B color) override {
        fills.push_back(color);
    }
    void drawTexture(const engine::Texture&, const engine::Rect&, const engine::AffineTransform&,
                     engine::Size, engine::Color4B) override {}
    std::vector<engine::Color4B> fills;
};

TEST_F(SceneTest, FadeCoversTheScreenAtItsMiddle) {
    engine::director().replaceScene(LoggingScene::create("a", &log));
    engine::director().replaceScene(LoggingScene::create("b", &log), 1.0f, engine::Color3B::WHITE);
    // The times count from the start of the fade, not from the sample before, so the loop runs
    // just the difference: 0.1 s, then 0.4 s twice.
    struct Sample {
        double at;
        int minAlpha;
        int maxAlpha;
    };
    // 0.1 s into a 1 s fade the cover is 0.2 opaque, at the middle full, at 0.9 s 0.2 again.
    const Sample samples[] = {{0.1, 45, 57}, {0.5, 250, 255}, {0.9, 45, 57}};
    double now = 0.0;
    for (const Sample& sample : samples) {
        runSeconds(sample.at - now);
        now = sample.at;
        // A new canvas for each sample keeps the fills of earlier draws out of this one.
        RecordingCanvas canvas;
        engine::director().drawScene(canvas);
        ASSERT_FALSE(canvas.fills.empty());
        // The cover is drawn over the scenes, so it is the last fill of the frame.
        const engine::Color4B cover = canvas.fills.back();
        EXPECT_EQ(cover.r, 255);
        // 0.2 of 255 is 51, and the bounds allow 6 either way. On an even ramp one frame changes
        // the alpha by 2 * 255 / 60 = 8.5, so sampling a frame early or late would already fail.
        EXPECT_GE(cover.a, sample.minAlpha) << "at " << sample.at;
        EXPECT_LE(cover.a, sample.maxAlpha) << "at " << sample.at;
    }
}

TEST(ScreenGeometryTest, PoliciesGiveTheVisibleSize) {
    struct Case {
        engine::Size frame;
        engine::ResolutionPolicy policy;
        engine::Size visible;
    };
    // The policy names the design side that is kept; the other follows from the frame's shape.
    // With the height fixed, 1536x2048 has a scale of 2048 / 1280 = 1.6 and shows 1536 / 1.6 = 960
    // units across. With the width fixed, 1080x2340 has a scale of 1.5 and shows 2340 / 1.5 = 1560
    // units upwards.
    const Case cases[] = {
        {{720, 1280}, engine::ResolutionPolicy::FixedHeight, {720, 1280}},
        {{1080, 1920}, engine::ResolutionPolicy::FixedHeight, {720, 1280}},
        {{1080, 2340}, engine::ResolutionPolicy::FixedWidth, {720, 1560}},
        {{1536, 2048}, engine::ResolutionPolicy::FixedHeight, {960, 1280}},
    };
    for (const Case& c : cases) {
        engine::ScreenGeometry screen;
        screen.setFrameSize(c.frame);
        screen.setDesignResolution({720, 1280}, c.policy);
        EXPECT_NEAR(screen.getVisibleSize().width, c.visible.width, 0.01f);
        EXPECT_NEAR(screen.getVisibleSize().height, c.visible.height, 0.01f);
    }
}

TEST(ScreenGeometryTest, FramePixelsMapToSceneUnitsWithYUp) {
    engine::ScreenGeometry screen;
    screen.setFrameSize({1080, 1920});
    screen.setDesignResolution({720, 1280}, engine::ResolutionPolicy::FixedHeight);
    // Frame pixels count down from the top and scene units up from the bottom, so pixel row 0 maps
    // to the full height of 1280. The corner shows the flip; the middle, at 540 / 1.5 = 360 and
    // 960 / 1.5 = 640, would be the same without it.
    const engine::Vec2 topLeft = screen.frameToScene({0, 0});
    EXPECT_FLOAT_EQ(topLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 1280.0f);
    const engine::Vec2 middle = screen.frameToScene({540, 960});
    EXPECT_FLOAT_EQ(middle.x, 360.0f);
    EXPECT_FLOAT_EQ(middle.y, 640.0f);
    screen.setFrameSize({0, 0});
    EXPECT_EQ(screen.getFrameSize(), engine::Size(1080, 1920)) << "a zero frame is ignored";
}

}  // namespace
