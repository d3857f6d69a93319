/*
 * Stops the layer's own work from whichever exit hook comes first.
 */
#include "screens/ScreenLayer.h"

#include "screens/SceneChange.h"

namespace screens {

void ScreenLayer::onExitTransitionDidStart() {
    leave();
    engine::LayerColor::onExitTransitionDidStart();
}

void ScreenLayer::onExit() {
    leave();
    engine::LayerColor::onExit();
}

void ScreenLayer::addPanel(engine::Node* panel) {
    openOnOwnScene(this, panel);
}

void ScreenLayer::leave() {
    if (left_) {
        return;
    }
    // Nothing sets this back, so a layer that has left once stays that way.
    left_ = true;
    unscheduleUpdate();
    stopAllActions();
}

}  // namespace screens
