/*
 * Turns a texture and a source rectangle into one tinted drawTexture call. Changes of picture end
 * in show, which sets texture, rectangle and content size together. The create functions make an
 * empty sprite first and then fill it, so a picture that cannot be found still leaves a usable
 * node. The frame is held only to report which one was set; drawing works from the texture and
 * rectangle.
 */
#include "engine/draw/Sprite.h"

namespace engine {

Sprite* Sprite::create() {
    return createDefault<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
    Sprite* sprite = create();
    if (sprite != nullptr) {
        sprite->setTexture(file);
    }
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Sprite* sprite = create();
    if (sprite != nullptr) {
        sprite->setTexture(texture);
    }
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    Sprite* sprite = create();
    if (sprite != nullptr) {
        sprite->show(texture, rect);
    }
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = create();
    if (sprite != nullptr) {
        sprite->setSpriteFrame(frame);
    }
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return createWithSpriteFrame(spriteFrames().getSpriteFrameByName(frameName));
}

bool Sprite::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

// Without a texture the rectangle is dropped too, so an emptied sprite also gets a content size of
// zero.
void Sprite::show(Texture* texture, const Rect& rect) {
    texture_ = texture;
    rect_ = texture != nullptr ? rect : Rect();
    setContentSize(rect_.size);
}

void Sprite::setTexture(Texture* texture) {
    frame_.reset();
    show(texture, texture != nullptr ? Rect(0, 0, texture->getContentSize().width,
                                            texture->getContentSize().height)
                                     : Rect());
}

void Sprite::setTexture(const std::string& file) {
    setTexture(textures().addImage(file));
}

void Sprite::setTextureRect(const Rect& rect) {
    if (texture_) {
        show(texture_.get(), rect);
    }
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    frame_ = frame;
    show(frame->getTexture(), frame->getRect());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    setSpriteFrame(spriteFrames().getSpriteFrameByName(frameName));
}

// Compares what is shown rather than frame_, so a different frame object with the same texture and
// rectangle counts as displayed.
bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    return frame != nullptr && texture_.get() == frame->getTexture() && rect_ == frame->getRect();
}

void Sprite::draw(Canvas& canvas, const DrawState& state) {
    if (!texture_) {
        return;
    }
    const Size size = getContentSize();
    AffineTransform world = state.world;
    // Mirroring happens in the sprite's own units, before the world transform. Negating x alone
    // would throw the picture to the left of its origin, so the width is added back: in a sprite
    // 100 wide, x = 30 goes to -30 + 100 = 70 and the edges 0 and 100 swap.
    if (flippedX_ || flippedY_) {
        world = world * AffineTransform{flippedX_ ? -1.0f : 1.0f,
                                        0.0f,
                                        0.0f,
                                        flippedY_ ? -1.0f : 1.0f,
                                        flippedX_ ? size.width : 0.0f,
                                        flippedY_ ? size.height : 0.0f};
    }
    canvas.drawTexture(*texture_, rect_, world, size, Color4B(state.color, state.opacity));
}

}  // namespace engine
