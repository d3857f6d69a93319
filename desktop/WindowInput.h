#pragma once

#include <SDL.h>

#include <optional>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"

namespace desktop {

// The engine's key for a desktop key: Escape and Backspace are both the phone's back key
// (players reach for either), Return is return, Tab with Shift is BackTab; Unknown for
// keys the engine has no code for.
engine::KeyCode keyCodeOf(SDL_Keycode key, Uint16 modifiers = 0);
// The key a turn of the mouse wheel stands for (a page up or down), Unknown for none:
// wheel and page keys page alike wherever something pages.
engine::KeyCode keyCodeOfWheel(int notchesUp);

// A point of a window of windowWidth x windowHeight showing the frame letterboxed (see
// engine::letterbox) as a point of the frame in frame pixels, y down; nothing on the bars.
std::optional<engine::Vec2> windowToFrame(float x, float y, int windowWidth, int windowHeight,
                                          int frameWidth, int frameHeight);
// The same, but a point on the bars is taken to the nearest edge of the picture: a finger
// that went down on the picture and slid off still moves and lifts somewhere.
engine::Vec2 windowToFrameClamped(float x, float y, int windowWidth, int windowHeight,
                                  int frameWidth, int frameHeight);
// A finger's place as SDL hands it over from a window with a renderer: SDL has already
// made it relative to the picture drawn between the bars (0 to 1 across it), and put a
// finger on a bar at the picture's edge. As a point of the frame in frame pixels, y down;
// a finger on a bar of a window of windowWidth x windowHeight is on nothing, unless
// onBarsToo (a finger that slid off the picture moves and lifts at its edge).
std::optional<engine::Vec2> fingerToFrame(float x, float y, int windowWidth, int windowHeight,
                                          int frameWidth, int frameHeight, bool onBarsToo);

}  // namespace desktop
