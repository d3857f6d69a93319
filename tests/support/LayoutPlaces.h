#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"
#include "engine/ui/Widget.h"

namespace testsupport {

// How far a screen moved the node `name` of its layout from where the layout file puts it:
// its place under `root` less its place under `plain`, the same file loaded untouched.
// A node missing from either fails the test and reads as a move no screen makes.
inline engine::Vec2 movedFromLayout(const engine::Node* root, const engine::Node* plain,
                                    const std::string& name) {
    const engine::Node* now = root == nullptr ? nullptr : engine::ui::findNodeByName(root, name);
    const engine::Node* before =
        plain == nullptr ? nullptr : engine::ui::findNodeByName(plain, name);
    EXPECT_NE(now, nullptr) << name << " is not on the screen";
    EXPECT_NE(before, nullptr) << name << " is not in the layout file";
    if (now == nullptr || before == nullptr) {
        return {-9999.0f, -9999.0f};
    }
    return now->getPosition() - before->getPosition();
}

}  // namespace testsupport
