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

bool ScreenLayer::isCovered() const {
    engine::Node* top = engine::ui::KeyboardFocus::topmostScope(getScene());
    return top != nullptr && top != this;
}

bool ScreenLayer::useFocusKey(engine::KeyCode key) {
    if (left_) {
        return false;
    }
    engine::Node* scope = engine::ui::KeyboardFocus::topmostScope(getScene());
    if (scope == nullptr) {
        return false;
    }
    if (const auto move = engine::ui::focusMoveOf(key)) {
        focus_.move(scope, *move);
        return true;
    }
    if (key == engine::KeyCode::Return || key == engine::KeyCode::Space) {
        return focus_.press(scope);
    }
    return false;
}

void ScreenLayer::leave() {
    if (left_) {
        return;
    }
    left_ = true;
    focus_.clear();
    unscheduleUpdate();
    stopAllActions();
}

}  // namespace screens
