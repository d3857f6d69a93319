#pragma once

#include "engine/core/Geometry.h"

namespace engine {

class Texture;

// How drawn colour meets what is already there: laid over it, or added to it (light,
// sparks and glows).
enum class BlendMode { Normal, Additive };

// What a node needs to draw itself. The draw module implements it over SDL2; the core
// only walks the tree and hands each node the canvas with its world transform.
class Canvas {
public:
    virtual ~Canvas() = default;

    // A solid rectangle of the given size at the origin of `world`.
    virtual void fillRect(const AffineTransform& world, Size size, Color4B color) = 0;
    // The part `source` (pixels of the texture) drawn into a box of `size` units at the
    // origin of `world`, its colour multiplied by `tint` (alpha included).
    virtual void drawTexture(const Texture& texture, const Rect& source,
                             const AffineTransform& world, Size size, Color4B tint) = 0;

    // Applies to the draws that follow; whoever changes it sets it back to Normal after.
    void setBlendMode(BlendMode mode) { blendMode_ = mode; }
    BlendMode getBlendMode() const { return blendMode_; }

private:
    BlendMode blendMode_ = BlendMode::Normal;
};

// What a frame of the node tree is drawn into: a window, an offscreen surface, or
// nothing at all (headless tests run without one).
class FrameTarget {
public:
    virtual ~FrameTarget() = default;
    virtual Canvas& beginFrame() = 0;
    virtual void endFrame() = 0;
};

}  // namespace engine
