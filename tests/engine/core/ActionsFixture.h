#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace actions_test {

// A running scene holding one node; time moves only by exact frame steps.
class ActionsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::resetDirector();
        scene_ = engine::Scene::create();
        engine::director().runWithScene(scene_);
        node_ = engine::Node::create();
        scene_->addChild(node_.get());
        engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
            logLines_.push_back(std::string(tag) + ": " + std::string(text));
        });
        engine::drainAutoreleasePool();
    }

    void TearDown() override {
        engine::setLogSink({});
        node_.reset();
        engine::resetDirector();
        engine::drainAutoreleasePool();
    }

    static void frame(float dt) { engine::director().stepFrame(dt); }

    engine::Node& node() { return *node_; }
    engine::Scene& scene() { return *scene_; }
    const std::vector<std::string>& logLines() const { return logLines_; }

private:
    engine::Scene* scene_ = nullptr;
    // Held here too, so a test can still read the node after an action removed it.
    engine::RefPtr<engine::Node> node_;
    std::vector<std::string> logLines_;
};

// Counts its destructions, to show a node is released exactly once.
class CountedNode : public engine::Node {
public:
    static CountedNode* create(int* destroyed) {
        return engine::createInitialised<CountedNode>([&](CountedNode& node) {
            node.destroyed_ = destroyed;
            return node.init();
        });
    }
    ~CountedNode() override { ++*destroyed_; }

private:
    int* destroyed_ = nullptr;
};

}  // namespace actions_test
