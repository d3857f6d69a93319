#pragma once

#include <functional>

#include "engine/core/Events.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/KeyboardFocus.h"
#include "screens/SceneChange.h"

namespace screens {

// The layer of a whole screen (the main menu, the level chooser, the play scene), over the
// engine layer it is built on. The moment its scene starts to leave (the fade lasts a
// second) it runs no more clocks, delayed steps or actions of its own, and what it opens
// goes to its own scene, never to whatever is running then.
template <class Base>
class ScreenBase : public Base {
public:
    void onExitTransitionDidStart() override {
        leave();
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        leave();
        Base::onExit();
    }

protected:
    // True once the scene has started to leave: handlers and delayed steps then do nothing.
    bool hasLeft() const { return left_; }
    void addPanel(engine::Node* panel) { openOnOwnScene(this, panel); }
    // Tab and the arrows move a ring over the buttons of the panel on top (this screen's
    // own when none is open) and Return or Space presses the ringed one. True when the key
    // was used; Return and Space are used only while a ring shows.
    bool useFocusKey(engine::KeyCode key) {
        engine::Node* scope = engine::ui::KeyboardFocus::topmostScope(this->getScene());
        if (left_ || scope == nullptr) {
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
    // Whether a panel lies over this screen.
    bool isCovered() const {
        const engine::Node* top = engine::ui::KeyboardFocus::topmostScope(this->getScene());
        return top != nullptr && top != this;
    }
    engine::ui::KeyboardFocus& keyboardFocus() { return focus_; }
    // What the screen stops when its scene starts to leave; run once. By default its own
    // clock and actions.
    virtual void onLeave() {
        this->unscheduleUpdate();
        this->stopAllActions();
    }

private:
    void leave() {
        if (left_) {
            return;
        }
        left_ = true;
        focus_.clear();
        onLeave();
    }

    bool left_ = false;
    engine::ui::KeyboardFocus focus_;
};

// The screens laid out as a full-window colour layer, which also hear the engine's keys.
class ScreenLayer : public ScreenBase<engine::LayerColor> {
protected:
    ~ScreenLayer() override;
    // The engine's key releases go to `onReleased` while the layer lives.
    void listenForKeys(std::function<void(engine::KeyCode)> onReleased);

private:
    engine::RefPtr<engine::KeyListener> keyListener_;
};

}  // namespace screens
