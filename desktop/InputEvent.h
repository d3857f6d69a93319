#pragma once

#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"

namespace desktop {

// One thing the player did, as the game hears it: touches in scene units (after the
// window's letterbox), the engine's keys, and the app leaving for the background and
// coming back. The window's own events become these before the game sees them, which is
// what recordings keep and replays and scripted players feed back.
struct InputEvent {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        KeyReleased,
        Hover,  // the pointer rests at `at` with no button down (off the scene: it left)
        Background,
        Foreground,
        Quit
    };

    Kind kind = Kind::TouchBegan;
    int finger = 0;                                  // touches only
    engine::Vec2 at{};                               // touches and hover, in the scene
    engine::KeyCode key = engine::KeyCode::Unknown;  // KeyReleased only

    static InputEvent touch(Kind kind, int finger, engine::Vec2 at) {
        InputEvent event;
        event.kind = kind;
        event.finger = finger;
        event.at = at;
        return event;
    }
    static InputEvent hover(engine::Vec2 at) {
        InputEvent event;
        event.kind = Kind::Hover;
        event.at = at;
        return event;
    }
    static InputEvent keyReleased(engine::KeyCode key) {
        InputEvent event;
        event.kind = Kind::KeyReleased;
        event.key = key;
        return event;
    }
    static InputEvent moment(Kind kind) {
        InputEvent event;
        event.kind = kind;
        return event;
    }
};

// Input that comes from a script instead of the window: a replay, or a program playing.
// The shell asks it once at each pass of its loop (pass 0 is the first frame), before the
// frame runs; while a script drives, the window's own input is not heard.
class InputScript {
public:
    virtual ~InputScript() = default;
    // Appends this pass's events, in order.
    virtual void eventsAt(long pass, std::vector<InputEvent>& out) = 0;
    // How many frame intervals the clock moves at this pass: one, unless the recorded
    // machine was late (more) or early (none).
    virtual int clockStepsAt(long /*pass*/) { return 1; }
    // True when the run is to end after this pass.
    virtual bool endsAfter(long pass) const = 0;
};

}  // namespace desktop
