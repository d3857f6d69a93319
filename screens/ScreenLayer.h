#pragma once

#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "engine/ui/KeyboardFocus.h"

namespace screens {

// The layer of a whole screen (the main menu, the level chooser). The moment its scene
// starts to leave (the fade lasts a second) it runs no more clocks, delayed steps or
// actions of its own, and what it opens goes to its own scene, never to whatever is running
// then.
class ScreenLayer : public engine::LayerColor {
public:
    void onExitTransitionDidStart() override;
    void onExit() override;

protected:
    // True once the scene has started to leave: handlers and delayed steps then do nothing.
    bool hasLeft() const { return left_; }
    void addPanel(engine::Node* panel);
    // Tab and the arrows move a ring over the buttons of the panel on top (this screen's
    // own when none is open) and Return or Space presses the ringed one. True when the key
    // was used; Return and Space are used only while a ring shows.
    bool useFocusKey(engine::KeyCode key);
    // Whether a panel lies over this screen.
    bool isCovered() const;
    engine::ui::KeyboardFocus& keyboardFocus() { return focus_; }

private:
    void leave();

    bool left_ = false;
    engine::ui::KeyboardFocus focus_;
};

}  // namespace screens
