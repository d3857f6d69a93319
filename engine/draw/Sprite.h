#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"

namespace engine {

// A picture, or a frame of an atlas, as a node. Anchored at its centre; its content size
// is the picture's size in units; its colour multiplies the picture, its opacity fades it.
//
// A picture or frame that cannot be found gives an empty sprite (drawing nothing, size
// zero) rather than none, after one log line, so callers never hold a null node.
class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& file);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    bool init() override;

    // The whole texture; the content size follows. nullptr empties the sprite.
    void setTexture(Texture* texture);
    void setTexture(const std::string& file);
    Texture* getTexture() const { return texture_.get(); }
    // A part of the texture in its pixels (origin top-left); the content size follows.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }

    // Shows another frame. The sprite keeps its place (position and anchor) and its content
    // size becomes the frame's. A null or unknown frame leaves the sprite as it is.
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // The frame shown, or nullptr when the sprite shows a texture set directly.
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    bool isFrameDisplayed(const SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    void show(Texture* texture, const Rect& rect);

    RefPtr<Texture> texture_;
    RefPtr<SpriteFrame> frame_;
    Rect rect_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace engine
