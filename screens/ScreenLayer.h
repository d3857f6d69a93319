#pragma once

#include "engine/core/Scene.h"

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

private:
    void leave();

    bool left_ = false;
};

}  // namespace screens
