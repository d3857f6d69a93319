/*
 * Checks how many seconds the director reports until a frame next has work: infinity when nothing
 * is pending, zero when something changes every frame, and otherwise the time left to the nearest
 * scheduled task. The tests put nodes in the running scene and read due(); two of them also let
 * time pass and read it again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "tests/support/EngineTest.h"

namespace {

using FrameDueTest = testsupport::EngineTest;

double due() {
    return engine::director().secondsUntilDue();
}

TEST_F(FrameDueTest, NothingScheduledLetsTheLoopSleepUntilInputComes) {
    auto* still = engine::Node::create();
    scene()->addChild(still);
    EXPECT_TRUE(std::isinf(due()));
    engine::director().stopAnimation();
    EXPECT_TRUE(std::isinf(due()));
}

TEST_F(FrameDueTest, TheSoonestTaskOfTheRunningSceneIsWhenTheNextFrameHasWork) {
    auto* node = engine::Node::create();
    scene()->addChild(node);
    node->scheduleOnce([](float) {}, 2.0f, "later");
    node->schedule([](float) {}, 0.5f, "ticks");
    EXPECT_NEAR(due(), 0.5, 1e-6);
    runSeconds(0.25);
    EXPECT_NEAR(due(), 0.25, 1e-3);
    node->unschedule("ticks");
    // The one-shot was set for 2 s and 0.25 s have gone by, so 1.75 s remain once the nearer task
    // is out of the way.
    EXPECT_NEAR(due(), 1.75, 1e-3);
    runSeconds(1.8);
    EXPECT_TRUE(std::isinf(due())) << "the one-shot task has run";

    // A task of a node out of the running scene waits, and so does not wake the loop.
    auto* away = engine::Node::create();
    // With no parent to hold it, the node needs this reference until the release below.
    away->retain();
    away->scheduleOnce([](float) {}, 0.1f, "away");
    EXPECT_TRUE(std::isinf(due()));
    away->release();
}

TEST_F(FrameDueTest, AnythingThatMovesEveryFrameIsDueAtOnce) {
    auto* node = engine::Node::create();
    scene()->addChild(node);
    node->runAction(engine::MoveBy::create(0.5f, {10, 0}));
    EXPECT_EQ(due(), 0.0);
    runSeconds(0.6);
    EXPECT_TRUE(std::isinf(due())) << "the move is over";

    node->scheduleUpdate();
    EXPECT_EQ(due(), 0.0);
    node->unscheduleUpdate();
    EXPECT_TRUE(std::isinf(due()));

    engine::director().replaceScene(engine::Scene::create(), 1.0f, {255, 255, 255});
    EXPECT_EQ(due(), 0.0) << "a scene change fades every frame";
    runSeconds(1.1);
    EXPECT_TRUE(std::isinf(due()));

    engine::director().runAfterDraw([] {});
    EXPECT_EQ(due(), 0.0);
    runFrames(1);
    EXPECT_TRUE(std::isinf(due()));

    // The old scene, and the node with it, left with the fade.
    auto* moving = engine::Node::create();
    engine::director().getRunningScene()->addChild(moving);
    // Stopping must win over the running action, which alone would give zero as at the top of this
    // test.
    engine::director().stopAnimation();
    moving->runAction(engine::MoveBy::create(0.5f, {10, 0}));
    EXPECT_TRUE(std::isinf(due())) << "a stopped loop runs no frames";
}

}  // namespace
