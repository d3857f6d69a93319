/*
 * Draws a rectangular outline as four filled bars lying outside the node's content rectangle.
 * surround sets that rectangle from another node and must be called again if the node's size
 * changes, since the ring keeps no link to it.
 */
#include "engine/ui/FocusRing.h"

#include "engine/core/Canvas.h"

namespace engine::ui {

FocusRing* FocusRing::create(Color4B color, float thickness) {
    FocusRing* ring = createDefault<FocusRing>();
    if (ring != nullptr) {
        ring->color_ = color;
        ring->thickness_ = thickness;
    }
    return ring;
}

bool FocusRing::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void FocusRing::surround(const Node& node, bool asChild, float margin) {
    const Size size = node.getContentSize();
    setContentSize({size.width + 2 * margin, size.height + 2 * margin});
    // A child inherits the node's rotation and scale through its parent, so its own stay neutral;
    // a sibling has to copy them.
    if (asChild) {
        setPosition(size.width / 2, size.height / 2);
        setRotation(0.0f);
        setScale(1.0f);
        return;
    }
    const Rect box = node.getBoundingBox();
    setPosition(box.midX(), box.midY());
    setRotation(node.getRotation());
    setScale(node.getScaleX(), node.getScaleY());
}

void FocusRing::draw(Canvas& canvas, const DrawState& state) {
    const Size size = getContentSize();
    const float t = thickness_;
    const Color4B colour(color_.r, color_.g, color_.b,
                         static_cast<std::uint8_t>(color_.a * state.opacity / 255));
    const auto bar = [&](float x, float y, float w, float h) {
        canvas.fillRect(state.world * AffineTransform::translation(x, y), {w, h}, colour);
    };
    // The horizontal bars take the corners and the side bars stop short of them, so a translucent
    // colour is not laid twice anywhere.
    bar(-t, -t, size.width + 2 * t, t);           // below
    bar(-t, size.height, size.width + 2 * t, t);  // above
    bar(-t, 0, t, size.height);                   // left
    bar(size.width, 0, t, size.height);           // right
}

}  // namespace engine::ui
