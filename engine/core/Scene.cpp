/*
 * Builds the full-window scene and layer nodes and the solid colour layer; the create functions go
 * through createDefault or createInitialised, so a failed init yields nullptr and a good object
 * comes back autoreleased, to be retained by whoever keeps it.
 */
#include "engine/core/Scene.h"

#include "engine/core/Director.h"

namespace engine {

Scene* Scene::create() {
    return createDefault<Scene>();
}

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(director().getWinSize());
    return true;
}

Layer* Layer::create() {
    return createDefault<Layer>();
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(director().getWinSize());
    return true;
}

LayerColor* LayerColor::create(Color4B color) {
    const Size size = director().getWinSize();
    return create(color, size.width, size.height);
}

LayerColor* LayerColor::create(Color4B color, float width, float height) {
    return createInitialised<LayerColor>(
        [&](LayerColor& layer) { return layer.initWithColor(color, width, height); });
}

bool LayerColor::initWithColor(Color4B color, float width, float height) {
    // Layer::init sets the content size to the whole window, so the layer's own size has to be set
    // after it.
    Layer::init();
    setContentSize({width, height});
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Canvas& canvas, const DrawState& state) {
    canvas.fillRect(state.world, getContentSize(), Color4B(state.color, state.opacity));
}

}  // namespace engine
