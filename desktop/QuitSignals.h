#pragma once

namespace desktop {

// SIGTERM and SIGINT ask the process to end. The first one only sets a flag, which the
// shell reads between launch steps and every frame, so the player's data is saved on the
// way out; a second one, while the first is still being acted on, ends the process at
// once with status 128 + the signal's number.
void installQuitSignals();
// The signal that asked the process to end; 0 when none has.
int quitSignal();
inline bool quitRequested() {
    return quitSignal() != 0;
}
// Forgets a request (tests, which raise the signals in-process).
void clearQuitRequest();

}  // namespace desktop
