#pragma once

#include "engine/core/Scene.h"

namespace screens {

// A new scene holding one new screen layer, or nullptr when the layer cannot be made (the
// caller then keeps the scene it has).
template <class Layer>
engine::Scene* sceneHolding() {
    Layer* layer = Layer::create();
    if (layer == nullptr) {
        return nullptr;
    }
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

// Replaces the running scene with `next` through the one-second fade through white. The
// opener's scene takes no second tap while it leaves; when there is no next scene the
// opener stays usable and false is returned.
bool replaceSceneFrom(engine::Node* opener, engine::Scene* next);

// Adds a panel to the scene the opener stands in, never to whatever scene runs at the
// moment (during a fade that is already the next screen's); nothing when it stands in none.
void openOnOwnScene(const engine::Node* opener, engine::Node* panel);

}  // namespace screens
