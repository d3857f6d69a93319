/*
 * Plays movements from a small armature file written inline and checks what a game can observe:
 * events, bone poses, log lines and draw calls. A test puts an armature in the running scene,
 * starts a movement and advances the engine with step, in frames of 1/60 s, so the expected values
 * can be worked out from the keyframes. The fixture loads the file before the test and records
 * events with a frame number counted from startFrame. Those numbers equal the frames since play if
 * play directly follows makeHero or a reset of startFrame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/media/Armature.h"
#include "tests/engine/media/ArmatureTestFixture.h"

namespace {

using engine::Armature;
using engine::MovementEventType;

// The numbers expected in the tests come from this data, so a changed keyframe, duration or
// position means working them out again. "hero" gives no frameRate and runs at 60 per second, so
// one step is one movement frame; "slow" sets 30, so a step is half a frame. The order of the
// movements counts too, because playWithIndex uses it: index 2 is "eased" and 4 is one past the
// end.
const char* const kHeroFile = R"({
  "format": "orchard-armature-1",
  "armatures": [{
    "name": "hero",
    "bones": [
      {"name": "body", "displays": [{"frame": "body.png"}]},
      {"name": "arm", "parent": "body", "x": 10, "z": -1,
       "displays": [{"frame": "arm.png"}, {"frame": "hand.png"}]}
    ],
    "movements": [
      {"name": "once", "duration": 30,
       "bones": {"body": [{"frame": 0, "x": 0}, {"frame": 30, "x": 60}]}},
      {"name": "spin", "duration": 20, "loop": true,
       "bones": {"arm": [{"frame": 0, "rotation": 0}, {"frame": 20, "rotation": 360}]}},
      {"name": "eased", "duration": 10,
       "bones": {"body": [{"frame": 0, "x": 0, "easing": "easeIn"}, {"frame": 10, "x": 100}],
                 "arm": [{"frame": 0, "display": 0}, {"frame": 6, "display": 1}]}},
      {"name": "fade", "duration": 10, "blend": 5,
       "bones": {"body": [{"frame": 0, "x": 200, "opacity": 255}, {"frame": 10, "x": 200, "opacity": 0}]}}
    ]
  }, {
    "name": "slow",
    "frameRate": 30,
    "bones": [{"name": "b"}],
    "movements": [{"name": "go", "duration": 15, "bones": {"b": [{"frame": 0, "x": 0}, {"frame": 15, "x": 15}]}}]
  }]
})";

// One recorded callback. The defaulted comparison lets a test compare whole lists, so an extra,
// missing or misplaced event fails just as a wrong frame number does.
struct Event {
    MovementEventType type;
    std::string movement;
    std::uint64_t frame;
    bool operator==(const Event&) const = default;
};

class ArmatureAnimationTest : public media_test::MediaTest {
protected:
    // The picture names must match the displays in the file. Their sizes matter to the drawing
    // test, which expects the 20 × 10 body to start 10 left of its bone and 5 below it. A failed
    // ASSERT here makes GoogleTest skip the test body, so no test runs on a file that did not
    // load.
    void SetUp() override {
        MediaTest::SetUp();
        addFrame("body.png", 20, 10);
        addFrame("arm.png", 8, 8);
        addFrame("hand.png", 6, 4);
        writeFile("hero.ExportJson", kHeroFile);
        ASSERT_TRUE(engine::armatureData().addArmatureFileInfo("hero.ExportJson"));
    }

    // An armature in the running scene whose events are recorded with the frame number.
    Armature* makeHero(const char* name = "hero") {
        Armature* armature = Armature::create(name);
        // The scene keeps the armature alive from here on, so the returned pointer must not be
        // used after removeFromParent.
        scene()->addChild(armature);
        // The handler reads startFrame when an event arrives, not when it is bound, so a test can
        // move the zero point later by assigning startFrame again. If startFrame is 100, an event
        // at total frame 101 is recorded as 1.
        armature->getAnimation()->setMovementEventCallFunc(
            [this, armature](Armature* sender, MovementEventType type, const std::string& id) {
                EXPECT_EQ(sender, armature);
                events.push_back({type, id, engine::director().getTotalFrames() - startFrame});
            });
        startFrame = engine::director().getTotalFrames();
        return armature;
    }

    std::vector<Event> events;
    std::uint64_t startFrame = 0;
};

// Completion belongs to the step that reaches the last frame: 29 steps into a 30-frame movement
// there is just the Start, and step 30 brings Complete. Start carries 1 rather than 0 because it
// is delivered in the first step, not inside play.
TEST_F(ArmatureAnimationTest, CompleteOfAMovementThatDoesNotLoopFiresOnceAtItsEnd) {
    Armature* hero = makeHero();
    hero->getAnimation()->play("once");
    step(29);
    EXPECT_EQ(events, (std::vector<Event>{{MovementEventType::Start, "once", 1}}));
    EXPECT_FALSE(hero->getAnimation()->isComplete());
    step(1);
    EXPECT_EQ(events, (std::vector<Event>{{MovementEventType::Start, "once", 1},
                                          {MovementEventType::Complete, "once", 30}}));
    // Two more seconds add no events. The movement ID stays set after completion, whereas stop
    // clears it.
    step(120);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(hero->getAnimation()->isComplete());
    EXPECT_FALSE(hero->getAnimation()->isPlaying());
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "once");
    EXPECT_FLOAT_EQ(hero->getBonePose("body")->x, 60.0f);  // holds the last pose
}

TEST_F(ArmatureAnimationTest, LoopCompleteFiresOncePerLoopAndCompleteNever) {
    Armature* hero = makeHero();
    hero->getAnimation()->play("spin");
    step(100);
    std::vector<Event> expected = {{MovementEventType::Start, "spin", 1}};
    for (std::uint64_t frame : {20u, 40u, 60u, 80u, 100u}) {
        expected.push_back({MovementEventType::LoopComplete, "spin", frame});
    }
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(hero->getAnimation()->isPlaying());
    // Step 100 ends the fifth loop of 20 frames, and the position has wrapped to 0 instead of
    // resting at 20.
    EXPECT_NEAR(hero->getAnimation()->getCurrentFrame(), 0.0f, 1e-3f);
}

// The third argument decides looping for this one play: 0 makes the looping "spin" end with
// Complete at 20, and 1 makes "once" report LoopComplete at 30 and 60 instead of ending.
TEST_F(ArmatureAnimationTest, LoopArgumentOverridesTheMovementsOwnSetting) {
    Armature* hero = makeHero();
    hero->getAnimation()->play("spin", -1, 0);
    step(60);
    EXPECT_EQ(events, (std::vector<Event>{{MovementEventType::Start, "spin", 1},
                                          {MovementEventType::Complete, "spin", 20}}));
    // Both are reset so that the second half counts from its own play; with the old startFrame its
    // Start would be recorded as 61.
    events.clear();
    startFrame = engine::director().getTotalFrames();
    hero->getAnimation()->play("once", -1, 1);
    step(60);
    EXPECT_EQ(events, (std::vector<Event>{{MovementEventType::Start, "once", 1},
                                          {MovementEventType::LoopComplete, "once", 30},
                                          {MovementEventType::LoopComplete, "once", 60}}));
}

// A single frame can be far longer than the movement. The position must then be the remainder
// after whole loops, while the events stop at 100 for one step: the hour-long stall passes 10800
// loops but reports 100.
TEST_F(ArmatureAnimationTest, OneStepPassingTheEndOfALoopManyTimesLandsWhereTheTimeSays) {
    struct Case {
        const char* label;
        float speedScale;
        float seconds;  // one engine frame of this length after the first
        float frame;    // where "spin" (20 frames, looping) lands; < 0: anywhere in it
        std::size_t loopEvents;
    };
    const Case cases[] = {
        {"three loops and a bit", 1.0f, 65.0f / 60.0f, 5.0f, 3},
        {"an hour-long stall", 1.0f, 3600.0f + 7.0f / 60.0f, 7.0f, 100},
        // Far more frames than a float can count down one loop at a time.
        {"a huge speed", 1e9f, 1.0f / 60.0f, -1.0f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Armature* hero = makeHero();
        hero->getAnimation()->play("spin", 0);
        // This frame delivers Start and puts the movement at frame 1, which is the 1 added to the
        // expected position below. In the first case the long frame then leads from 1 to 66, which
        // is three loops and 6 frames.
        step(1);
        events.clear();
        hero->getAnimation()->setSpeedScale(c.speedScale);
        engine::director().stepFrame(c.seconds);
        const float frame = hero->getAnimation()->getCurrentFrame();
        // The tolerance leaves room for float rounding: seconds near 3600 are about 0.00024 apart,
        // or 0.015 of a frame. Near 1e9 frames the spacing is 64, wider than a whole loop, so in
        // that case the test can ask for no more than a position inside the loop.
        if (c.frame >= 0.0f) {
            EXPECT_NEAR(frame, c.frame + 1.0f, 0.05f);
        } else {
            EXPECT_GE(frame, 0.0f);
            EXPECT_LT(frame, 20.0f);
        }
        EXPECT_EQ(events.size(), c.loopEvents);
        for (const Event& event : events) {
            EXPECT_EQ(event.type, MovementEventType::LoopComplete);
        }
        // It plays on as before.
        hero->getAnimation()->setSpeedScale(1.0f);
        events.clear();
        // Twenty frames are exactly one loop, so one LoopComplete is due wherever in the loop the
        // long frame landed.
        step(20);
        EXPECT_EQ(events.size(), 1u);
        EXPECT_TRUE(hero->getAnimation()->isPlaying());
        // An armature left in the scene would go on writing to events and spoil the count of the
        // next case.
        hero->removeFromParent();
    }
}

// Start waits for the next step, so a handler bound after play still hears it. Firing it inside
// play would lose it for callers that bind in this order.
TEST_F(ArmatureAnimationTest, StartFiresForEveryPlayEvenWithTheHandlerBoundAfterPlay) {
    Armature* hero = Armature::create("hero");
    scene()->addChild(hero);
    hero->getAnimation()->play("spin");
    std::vector<std::string> starts;
    hero->getAnimation()->setMovementEventCallFunc(
        [&](Armature*, MovementEventType type, const std::string& id) {
            if (type == MovementEventType::Start) {
                starts.push_back(id);
            }
        });
    step(1);
    EXPECT_EQ(starts, std::vector<std::string>{"spin"});
    hero->getAnimation()->play("once");
    step(1);
    // The index counts from 0 in file order, so 2 is "eased". It replaces "once" while that is
    // still running, and a Start is due all the same.
    hero->getAnimation()->playWithIndex(2);
    step(1);
    EXPECT_EQ(starts, (std::vector<std::string>{"spin", "once", "eased"}));
}

// The pose expected of both bones at one moment. A bone without keys in the movement is expected
// at rest: x 0 for the body, rotation 0 and the first picture for the arm.
struct PoseCase {
    const char* movement;
    int frames;  // engine frames of 1/60 s after play
    float bodyX;
    float armRotation;
    const char* armPicture;
};

// Worked values: "once" moves 60 in 30 frames, so frame 24 gives 60 × 24/30 = 48; "eased" squares
// the time, so frame 6 of 10 gives 100 × 0.36 = 36. "spin" must interpolate its angles as plain
// numbers, giving 360 × 5/20 = 90, because the shortest way from 0 to 360 would be no turn at all.
TEST_F(ArmatureAnimationTest, PoseFollowsTheKeyframesAtChosenFrames) {
    const PoseCase cases[] = {
        {"once", 0, 0.0f, 0.0f, "arm.png"},      {"once", 15, 30.0f, 0.0f, "arm.png"},
        {"once", 24, 48.0f, 0.0f, "arm.png"},    {"spin", 5, 0.0f, 90.0f, "arm.png"},
        {"spin", 25, 0.0f, 90.0f, "arm.png"},   // the second loop starts over
        {"eased", 5, 25.0f, 0.0f, "arm.png"},   // ease-in: a quarter at half time
        {"eased", 6, 36.0f, 0.0f, "hand.png"},  // the picture switches on its keyframe
        {"eased", 10, 100.0f, 0.0f, "hand.png"},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(std::string(c.movement) + " after " + std::to_string(c.frames) + " frames");
        Armature* hero = makeHero();
        hero->getAnimation()->play(c.movement, 0);
        step(c.frames);
        EXPECT_NEAR(hero->getBonePose("body")->x, c.bodyX, 1e-3f);
        EXPECT_NEAR(hero->getBonePose("arm")->rotation, c.armRotation, 1e-2f);
        const engine::Sprite* picture = hero->getBoneDisplay("arm");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getSpriteFrame(), engine::spriteFrames().findSpriteFrame(c.armPicture));
        hero->removeFromParent();
    }
}

// The two rates multiply: a step is 30/60 = 0.5 movement frames, and 1 at double speed. The three
// stretches give 5 + 5 + 5 = 15 frames, the full duration, so Complete falls on step 20.
TEST_F(ArmatureAnimationTest, TimeRunsAtTheArmaturesFrameRateAndSpeedScale) {
    Armature* slow = makeHero("slow");
    slow->getAnimation()->play("go");
    step(10);  // 1/6 s: 5 frames at 30 per second
    EXPECT_NEAR(slow->getBonePose("b")->x, 5.0f, 1e-3f);
    slow->getAnimation()->setSpeedScale(2.0f);
    step(5);  // 5 more at double speed
    EXPECT_NEAR(slow->getBonePose("b")->x, 10.0f, 1e-3f);
    step(5);
    EXPECT_EQ(events.back(), (Event{MovementEventType::Complete, "go", 20}));
}

// Turning clockwise with y pointing up takes the point 1 right of the arm's origin to 1 below it;
// the arm's own offset of 10 then gives (10, -1).
TEST_F(ArmatureAnimationTest, ChildBonesFollowTheirParent) {
    Armature* hero = makeHero();
    hero->getAnimation()->play("spin", 0);
    step(5);  // the arm turned 90 degrees clockwise about its own origin, 10 right of the body
    const engine::Vec2 tip = hero->getBoneTransform("arm").apply({1.0f, 0.0f});
    EXPECT_NEAR(tip.x, 10.0f, 1e-4f);
    EXPECT_NEAR(tip.y, -1.0f, 1e-4f);
    hero->getAnimation()->play("once", 0);
    step(15);  // the body moved 30 right and took the arm along
    // The body stands at 60 × 15/30 = 30 and the arm's offset adds 10. The arm's origin is a good
    // point to measure because the arm's own rotation cannot shift it.
    const engine::Vec2 origin = hero->getBoneTransform("arm").apply({0.0f, 0.0f});
    EXPECT_NEAR(origin.x, 40.0f, 1e-3f);
}

// "fade" holds x at 200, so the change in x comes from the blend alone: 140 over 5 frames is 28 a
// frame, giving 88 after the first. The movement's own time runs during the blend, which is why
// the opacity is already down to half of 255 when the blend ends.
TEST_F(ArmatureAnimationTest, BlendCrossFadesFromThePreviousPose) {
    Armature* hero = makeHero();
    hero->getAnimation()->play("once");
    step(30);
    ASSERT_FLOAT_EQ(hero->getBonePose("body")->x, 60.0f);
    hero->getAnimation()->play("fade");  // its own blend: 5 frames
    // A blend starts from the pose on show, so play itself must not move the bone.
    EXPECT_FLOAT_EQ(hero->getBonePose("body")->x, 60.0f);
    step(1);
    EXPECT_NEAR(hero->getBonePose("body")->x, 60.0f + 140.0f / 5.0f, 1e-3f);
    step(4);
    EXPECT_NEAR(hero->getBonePose("body")->x, 200.0f, 1e-3f);
    // Opacity reaches the child bone too.
    EXPECT_NEAR(hero->getBoneDisplayedOpacity("arm"), 255.0f * 5.0f / 10.0f, 0.5f);

    hero->getAnimation()->play("once", 0);
    EXPECT_FLOAT_EQ(hero->getBonePose("body")->x, 0.0f);  // no blend: at once
}

// Paused time is not caught up: 10 frames before the pause and 5 after it make 15, so x is 30
// despite the 100 steps between. stop ends a movement without sending Complete, so code that waits
// for Complete will not hear of it.
TEST_F(ArmatureAnimationTest, StopPauseAndResume) {
    Armature* hero = makeHero();
    hero->getAnimation()->play("once");
    step(10);
    hero->getAnimation()->pause();
    EXPECT_TRUE(hero->getAnimation()->isPaused());
    step(100);
    EXPECT_NEAR(hero->getBonePose("body")->x, 20.0f, 1e-3f);
    hero->getAnimation()->resume();
    step(5);
    EXPECT_NEAR(hero->getBonePose("body")->x, 30.0f, 1e-3f);
    hero->getAnimation()->stop();
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "");
    step(100);
    EXPECT_NEAR(hero->getBonePose("body")->x, 30.0f, 1e-3f);  // the pose stays
    EXPECT_EQ(events.size(), 1u);                             // the Start only
}

// The handler takes the armature out of the scene in the very step that reports its end. The live
// object count from before creation must then be reached again: a higher one would mean a leak, a
// lower one a release too many.
TEST_F(ArmatureAnimationTest, HandlerRemovingTheArmatureOnCompleteReleasesItOnce) {
    const std::int64_t before = engine::Ref::liveObjects();
    Armature* hero = Armature::create("hero");
    scene()->addChild(hero, 6000);
    hero->getAnimation()->play("once");
    int completes = 0;
    hero->getAnimation()->setMovementEventCallFunc(
        [&](Armature* armature, MovementEventType type, const std::string& id) {
            if (type == MovementEventType::Complete && id == "once") {
                ++completes;
                armature->removeFromParent();
            }
        });
    step(29);
    EXPECT_EQ(scene()->getChildrenCount(), 1u);
    step(1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    // More frames show that the removed armature gets no further events. The pointer hero is dead
    // by now, so the checks use the scene and the counters.
    step(30);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(engine::Ref::liveObjects(), before);
}

// A movement played from the handler begins in the step of the Complete, but its Start follows one
// step later: Complete at 30, Start at 31. Its first loop of 20 frames therefore ends at 50; a
// late beginning would show as 51.
TEST_F(ArmatureAnimationTest, HandlerMayPlayTheNextMovement) {
    Armature* hero = makeHero();
    auto record = hero->getAnimation();
    // This replaces the handler bound by makeHero, so it has to record the events itself.
    hero->getAnimation()->setMovementEventCallFunc(
        [&](Armature* armature, MovementEventType type, const std::string& id) {
            events.push_back({type, id, engine::director().getTotalFrames() - startFrame});
            if (type == MovementEventType::Complete) {
                armature->getAnimation()->play("spin", 0);
            }
        });
    record->play("once");
    step(50);
    EXPECT_EQ(events, (std::vector<Event>{{MovementEventType::Start, "once", 1},
                                          {MovementEventType::Complete, "once", 30},
                                          {MovementEventType::Start, "spin", 31},
                                          {MovementEventType::LoopComplete, "spin", 50}}));
}

TEST_F(ArmatureAnimationTest, UnknownMovementsAreLoggedOnceAndChangeNothing) {
    Armature* hero = makeHero();
    hero->getAnimation()->play("spin");
    logLines().clear();
    hero->getAnimation()->play("dance");
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("\"dance\""), std::string::npos);
    EXPECT_NE(logLines()[0].find("\"hero\""), std::string::npos);
    // Valid indexes are 0 to 3, so these are the nearest misses on either side. Each adds one line
    // to the one from "dance".
    hero->getAnimation()->playWithIndex(4);
    hero->getAnimation()->playWithIndex(-1);
    EXPECT_EQ(logLines().size(), 3u);
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "spin");
    EXPECT_EQ(hero->getAnimation()->getMovementNames(),
              (std::vector<std::string>{"once", "spin", "eased", "fade"}));
}

// create returns a usable node even for an unknown name, so the caller can add it and play on it
// as usual. The one log line comes from create; play on an armature without data adds none.
TEST_F(ArmatureAnimationTest, UnknownArmatureIsAnEmptyNodeAfterOneLine) {
    logLines().clear();
    Armature* ghost = Armature::create("ghost");
    ASSERT_NE(ghost, nullptr);
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("\"ghost\""), std::string::npos);
    scene()->addChild(ghost);
    ghost->getAnimation()->play("Animation1");
    step(10);
    EXPECT_EQ(ghost->getBoneCount(), 0u);
    EXPECT_EQ(ghost->getAnimation()->getCurrentMovementID(), "");
    EXPECT_EQ(logLines().size(), 1u);
}

// No movement has been played, so the bones stand in their resting pose. The z value outranks file
// order: the arm is listed second but drawn first.
TEST_F(ArmatureAnimationTest, BonesDrawCentredOnTheirBonesInZOrder) {
    Armature* hero = makeHero();
    hero->setPosition(100.0f, 200.0f);
    hero->setOpacity(128);
    media_test::RecordingCanvas canvas;
    engine::director().drawScene(canvas);
    ASSERT_EQ(canvas.draws.size(), 2u);
    const auto* arm = engine::spriteFrames().findSpriteFrame("arm.png");
    const auto* body = engine::spriteFrames().findSpriteFrame("body.png");
    // The arm (z -1) first, centred 10 right of the body.
    EXPECT_EQ(canvas.draws[0].texture, arm->getTexture()->getId());
    // The translation is the lower left corner of the picture: the arm's centre lies at 100 + 10,
    // and half its width of 8 is 4, which gives 106.
    EXPECT_FLOAT_EQ(canvas.draws[0].world.tx, 110.0f - 4.0f);
    EXPECT_FLOAT_EQ(canvas.draws[0].world.ty, 200.0f - 4.0f);
    EXPECT_EQ(canvas.draws[0].size, engine::Size(8.0f, 8.0f));
    EXPECT_EQ(canvas.draws[1].texture, body->getTexture()->getId());
    EXPECT_FLOAT_EQ(canvas.draws[1].world.tx, 100.0f - 10.0f);
    EXPECT_FLOAT_EQ(canvas.draws[1].world.ty, 200.0f - 5.0f);
    EXPECT_EQ(canvas.draws[1].tint.a, 128);

    // Fading the body out hides both bones.
    hero->getAnimation()->play("fade", 0);
    // Ten steps reach the keyframe with opacity 0. The arm has no opacity keys and takes the
    // body's value, and a bone at zero is left out instead of being drawn transparent.
    step(10);
    canvas.draws.clear();
    engine::director().drawScene(canvas);
    EXPECT_TRUE(canvas.draws.empty());
}

}  // namespace
