/*
 * Resolves a picture name to a texture and a rectangle within it, then draws all or a horizontal
 * slice of that rectangle into a box. Loading decides which cache is asked; drawing needs only the
 * texture and rectangle it left behind. A full draw is the slice from 0 to 1, so both go through
 * the same checks.
 */
#include "engine/ui/Picture.h"

#include <algorithm>

#include "engine/draw/SpriteFrame.h"

namespace engine::ui {

bool Picture::load(const std::string& name, TextureResType type) {
    // Clearing first means a failed load never leaves the previous picture showing.
    clear();
    if (name.empty()) {
        return false;
    }
    // Name and type are kept even if the lookup below fails, so they still tell what was asked
    // for.
    name_ = name;
    type_ = type;
    if (type == TextureResType::Frame) {
        if (SpriteFrame* frame = spriteFrames().getSpriteFrameByName(name)) {
            texture_ = frame->getTexture();
            rect_ = frame->getRect();
        }
    } else if (Texture* texture = textures().addImage(name)) {
        texture_ = texture;
        rect_ = Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height);
    }
    if (!texture_) {
        rect_ = Rect();
    }
    return !empty();
}

void Picture::clear() {
    texture_.reset();
    rect_ = Rect();
    name_.clear();
    type_ = TextureResType::File;
}

void Picture::draw(Canvas& canvas, const AffineTransform& world, Size box, Color4B tint) const {
    drawHorizontalPart(canvas, world, box, 0.0f, 1.0f, tint);
}

void Picture::drawHorizontalPart(Canvas& canvas, const AffineTransform& world, Size box,
                                 float fromFraction, float toFraction, Color4B tint) const {
    fromFraction = std::clamp(fromFraction, 0.0f, 1.0f);
    // The lower bound is the clamped start, so a reversed range becomes empty and is not drawn.
    toFraction = std::clamp(toFraction, fromFraction, 1.0f);
    if (empty() || toFraction <= fromFraction || box.width <= 0.0f || box.height <= 0.0f ||
        tint.a == 0) {
        return;
    }
    // With a 200 wide rectangle starting at x 40, a box 100 wide and fractions 0.25 to 0.75, the
    // source starts at 90 and is 100 wide; it lands 25 into the box, 50 wide.
    const Rect source(rect_.minX() + rect_.size.width * fromFraction, rect_.minY(),
                      rect_.size.width * (toFraction - fromFraction), rect_.size.height);
    const AffineTransform place =
        world * AffineTransform::translation(box.width * fromFraction, 0.0f);
    canvas.drawTexture(*texture_, source, place,
                       Size(box.width * (toFraction - fromFraction), box.height), tint);
}

Color4B tintOf(const DrawState& state, std::uint8_t darken) {
    // Darkening scales colour only: 200 with darken 128 becomes 100, while the opacity passes
    // through.
    auto scale = [darken](std::uint8_t channel) {
        return static_cast<std::uint8_t>(channel * darken / 255);
    };
    return {scale(state.color.r), scale(state.color.g), scale(state.color.b), state.opacity};
}

}  // namespace engine::ui
