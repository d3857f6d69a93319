#pragma once

#include "engine/core/Node.h"

namespace engine {

// The root of a running tree; it covers the whole visible area.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

// A full-screen node that screens and panels derive from.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

// A layer filled with one colour; opacity is its alpha.
class LayerColor : public Layer {
public:
    static LayerColor* create(Color4B color);
    static LayerColor* create(Color4B color, float width, float height);
    bool initWithColor(Color4B color, float width, float height);
    void draw(Canvas& canvas, const DrawState& state) override;
};

}  // namespace engine
