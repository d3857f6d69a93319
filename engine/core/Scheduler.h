#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Node;

// Per-frame updates and keyed tasks. Every entry keeps its target alive; entries of a
// target that is not in the running scene wait, and cleanup of the target drops them.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    // A task under (target, key) replaces any earlier task under the same pair. A
    // repeating task (repeat = true) runs every `interval` seconds (once a frame at most; a
    // frame longer than the interval runs it once); a one-shot task runs once after
    // `interval` seconds and is then dropped.
    void schedule(Node* target, const std::string& key, std::function<void(float)> task,
                  float interval, bool repeat);
    void unschedule(Node* target, const std::string& key);
    bool isScheduled(const Node* target, const std::string& key) const;
    void unscheduleAllForTarget(Node* target);
    void unscheduleAll();

    // Runs one frame: updates first, in scheduling order, then the due tasks.
    void update(float dt);
    // How long until anything runs: 0 while a per-frame update runs, the time left of the
    // soonest task otherwise, infinity when nothing is scheduled for the running scene.
    double secondsUntilDue() const;

private:
    struct Entry;
    std::vector<std::shared_ptr<Entry>> updates_;
    std::vector<std::shared_ptr<Entry>> tasks_;
};

}  // namespace engine
