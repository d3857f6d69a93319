/*
 * Starts from the node that asks, not from the running scene: one function climbs to the top of
 * its tree to silence it before the fade, the other adds a panel to its scene.
 */
#include "screens/SceneChange.h"

#include "engine/core/Director.h"

namespace screens {

bool replaceSceneFrom(engine::Node* opener, engine::Scene* next) {
    engine::Node* root = opener;
    while (root != nullptr && root->getParent() != nullptr) {
        root = root->getParent();
    }
    auto& dispatcher = engine::director().eventDispatcher();
    if (root != nullptr) {
        dispatcher.pauseListenersForTarget(root, true);
    }
    // Checked after the pause, so the listeners must be resumed here or the opener would stay
    // deaf.
    if (next == nullptr) {
        if (root != nullptr) {
            dispatcher.resumeListenersForTarget(root, true);
        }
        return false;
    }
    engine::director().replaceScene(next, 1.0f, engine::Color3B::WHITE);
    return true;
}

void openOnOwnScene(const engine::Node* opener, engine::Node* panel) {
    if (opener == nullptr || panel == nullptr) {
        return;
    }
    if (engine::Scene* scene = opener->getScene()) {
        scene->addChild(panel);
    }
}

}  // namespace screens
