#pragma once

#include "engine/core/Node.h"
#include "engine/ui/Widget.h"

namespace screens {

// The pictures of one state of a switch button.
struct SwitchPictures {
    const char* normal;
    const char* pressed;
};

// Turns the music off (paused) or on again (resumed; never started: switching on plays
// nothing until a screen next starts its music), stores the choice at once. The new state.
bool switchMusic();
// Turns the sound effects off (volume 0) or on (the game's effect volume), stores the
// choice at once. The new state.
bool switchSoundEffects();
// Gives a switch button the pictures of its state; nothing for anything but a button.
void showSwitch(engine::Node* button, bool on, SwitchPictures onLook, SwitchPictures offLook);
// A touch event of a switch button (the sender): at its end the click (before the switch, so
// it is heard when effects go off and not when they come on), `flip`, and the pictures of the
// new state. A sender that is not a button switches nothing.
void tapSwitch(engine::Ref* sender, engine::ui::Widget::TouchEventType type, bool (*flip)(),
               SwitchPictures onLook, SwitchPictures offLook);

}  // namespace screens
