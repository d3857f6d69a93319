#pragma once

#include "engine/core/Node.h"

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

}  // namespace screens
