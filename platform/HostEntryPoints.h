#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The only two ways in which the host calls back into the game. Their names follow the
// host's native-method naming for the static native methods `callFunctionQuit()` and
// `callFunctionVideoEvent(int)` of com.Tarnwick.tools.TarnwickJavaBridge. The first two
// parameters are the host's environment and class; they are not used, so they are
// declared without the host's headers (on every supported target they are pointers and
// the code is a 32-bit int).
#define ORCHARD_HOST_EXPORT __attribute__((visibility("default")))

extern "C" {
ORCHARD_HOST_EXPORT void Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionQuit(void* env,
                                                                                     void* cls);
ORCHARD_HOST_EXPORT void Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(
    void* env, void* cls, std::int32_t code);
}

namespace platform {

// The game registers what the call-backs do; an empty function unregisters.
// Quit: end the engine (scenes torn down at the next frame; the process is the host's).
void setQuitHandler(std::function<void()> handler);
// Video event: the host's code as sent, any value; the game ignores codes it does not know.
void setVideoEventHandler(std::function<void(std::int32_t code)> handler);

// The host may call from any of its threads, so a call-back only queues itself; this runs
// every queued call-back, in arrival order, on the calling thread, which is to be the
// engine's. The shell calls it once per pass of its loop, also while the frame loop is
// stopped (a video's end is what restarts it). Call-backs queued while it runs wait for
// the next call. Returns how many ran.
std::size_t deliverHostCallbacks();

// Call-backs waiting for delivery.
std::size_t pendingHostCallbacks();

}  // namespace platform
