#include "desktop/QuitSignals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace desktop {
namespace {

// Written from the handler: a lock-free atomic is the one thing it may safely touch.
std::atomic<int> gQuitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onQuitSignal(int signal) {
    if (gQuitSignal.exchange(signal) != 0) {
        _exit(128 + signal);
    }
}

}  // namespace

void installQuitSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep a file being saved from failing half-way.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int quitSignal() {
    return gQuitSignal.load();
}

void clearQuitRequest() {
    gQuitSignal.store(0);
}

}  // namespace desktop
