#pragma once

#include "engine/core/Node.h"

namespace engine::ui {

// An outline around a rectangle: the keyboard's focus shown on a button or any other
// node. Anchored at its centre; its content size is the rectangle inside the outline.
class FocusRing : public Node {
public:
    static FocusRing* create(Color4B color, float thickness);
    bool init() override;

    // Fits the ring around a node's content rectangle, in that node's parent's space (or in
    // the node's own space, for a ring added as the node's child), a margin outside it.
    void surround(const Node& node, bool asChild, float margin);

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    Color4B color_;
    float thickness_ = 4.0f;
};

}  // namespace engine::ui
