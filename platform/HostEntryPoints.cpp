/*
 * Moves calls the host makes on its own threads over to the engine's thread. The two exported
 * functions append a small record to one process-wide queue under a mutex; deliverHostCallbacks
 * later takes the queue and runs the registered handlers. The lock does not cover the handlers, so
 * registering them and delivering must happen on the same thread.
 */
#include "platform/HostEntryPoints.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"

namespace platform {
namespace {

struct Callback {
    enum class Kind { Quit, VideoEvent } kind;
    std::int32_t code = 0;
};

struct Callbacks {
    std::mutex mutex;  // guards `queued` only; the host may be on another thread
    std::vector<Callback> queued;
    std::function<void()> quit;
    std::function<void(std::int32_t)> videoEvent;
};

Callbacks& callbacks() {
    // Built on first use, with initialisation the language makes thread-safe, so a host call may
    // come before any handler is set.
    static Callbacks state;
    return state;
}

void enqueue(Callback callback) {
    auto& state = callbacks();
    std::lock_guard lock(state.mutex);
    state.queued.push_back(callback);
}

}  // namespace

void setQuitHandler(std::function<void()> handler) {
    callbacks().quit = std::move(handler);
}

void setVideoEventHandler(std::function<void(std::int32_t)> handler) {
    callbacks().videoEvent = std::move(handler);
}

std::size_t deliverHostCallbacks() {
    auto& state = callbacks();
    std::vector<Callback> batch;
    {
        // The swap takes the whole queue at once and the lock ends with this block. Handlers then
        // run unlocked, so one that causes another host call-back can queue it without deadlock.
        std::lock_guard lock(state.mutex);
        batch.swap(state.queued);
    }
    for (const Callback& callback : batch) {
        if (callback.kind == Callback::Kind::Quit) {
            // A copy, so a handler may replace itself. Without one the host's quit simply
            // ends the engine; the process itself is the host's to end.
            if (auto handler = state.quit) {
                handler();
            } else {
                engine::director().end();
            }
        } else if (auto handler = state.videoEvent) {
            handler(callback.code);
        } else {
            engine::log(engine::LogLevel::Warning, "host",
                        "callFunctionVideoEvent(" + std::to_string(callback.code) +
                            ") arrived before the game registered its handler; ignored");
        }
    }
    // Counts ignored events too: a quit and a video event without a handler give 2.
    return batch.size();
}

std::size_t pendingHostCallbacks() {
    auto& state = callbacks();
    std::lock_guard lock(state.mutex);
    return state.queued.size();
}

}  // namespace platform

extern "C" {

void Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionQuit(void* /*env*/, void* /*cls*/) {
    platform::enqueue({platform::Callback::Kind::Quit});
}

void Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(void* /*env*/, void* /*cls*/,
                                                                       std::int32_t code) {
    platform::enqueue({platform::Callback::Kind::VideoEvent, code});
}
}
