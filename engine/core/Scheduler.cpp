#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Node.h"
#include "engine/core/Prune.h"

namespace engine {

struct Scheduler::Entry {
    RefPtr<Node> target;
    std::string key;
    std::function<void(float)> task;
    float interval = 0.0f;
    float elapsed = 0.0f;
    bool repeat = false;
    bool cancelled = false;
};

namespace {

// Entries are let go of only once out of the lists: an entry owns its target and its task,
// whose destructors (a node's, or one the task kept alive) may unschedule in turn.
constexpr auto isCancelled = [](const auto& entry) { return entry->cancelled; };

}  // namespace

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    unscheduleAll();
}

void Scheduler::scheduleUpdate(Node* target) {
    const bool present = std::any_of(updates_.begin(), updates_.end(), [&](const auto& entry) {
        return !entry->cancelled && entry->target.get() == target;
    });
    if (!present) {
        auto entry = std::make_shared<Entry>();
        entry->target = target;
        updates_.push_back(std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (auto& entry : updates_) {
        if (entry->target.get() == target) {
            entry->cancelled = true;
        }
    }
    const auto dropped = takeOut(updates_, isCancelled);
}

void Scheduler::schedule(Node* target, const std::string& key, std::function<void(float)> task,
                         float interval, bool repeat) {
    unschedule(target, key);
    auto entry = std::make_shared<Entry>();
    entry->target = target;
    entry->key = key;
    entry->task = std::move(task);
    entry->interval = std::max(0.0f, interval);
    entry->repeat = repeat;
    tasks_.push_back(std::move(entry));
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    for (auto& entry : tasks_) {
        if (entry->target.get() == target && entry->key == key) {
            entry->cancelled = true;
        }
    }
    const auto dropped = takeOut(tasks_, isCancelled);
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& entry) {
        return !entry->cancelled && entry->target.get() == target && entry->key == key;
    });
}

void Scheduler::unscheduleAllForTarget(Node* target) {
    // Marked as well as taken out: a snapshot in update() may still hold them.
    for (auto* list : {&updates_, &tasks_}) {
        for (auto& entry : *list) {
            if (entry->target.get() == target) {
                entry->cancelled = true;
            }
        }
    }
    const auto droppedUpdates = takeOut(updates_, isCancelled);
    const auto droppedTasks = takeOut(tasks_, isCancelled);
}

void Scheduler::unscheduleAll() {
    std::vector<std::shared_ptr<Entry>> dropped;
    for (auto* list : {&updates_, &tasks_}) {
        for (auto& entry : *list) {
            entry->cancelled = true;
        }
        std::move(list->begin(), list->end(), std::back_inserter(dropped));
        list->clear();
    }
}

double Scheduler::secondsUntilDue() const {
    const auto runs = [](const auto& entry) {
        return !entry->cancelled && entry->target->isRunning();
    };
    if (std::any_of(updates_.begin(), updates_.end(), runs)) {
        return 0.0;
    }
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& entry : tasks_) {
        if (runs(entry)) {
            soonest = std::min(soonest, std::max(0.0, static_cast<double>(entry->interval) -
                                                          static_cast<double>(entry->elapsed)));
        }
    }
    return soonest;
}

void Scheduler::update(float dt) {
    // Snapshots: a call-back may schedule, unschedule or destroy anything, itself included.
    const auto updates = updates_;
    for (const auto& entry : updates) {
        if (!entry->cancelled && entry->target->isRunning()) {
            const RefPtr<Node> keepAlive = entry->target;
            keepAlive->update(dt);
        }
    }
    const auto tasks = tasks_;
    for (const auto& entry : tasks) {
        if (entry->cancelled || !entry->target->isRunning()) {
            continue;
        }
        entry->elapsed += dt;
        if (entry->elapsed < entry->interval) {
            continue;
        }
        const float ran = entry->elapsed;
        if (entry->repeat) {
            // Whole intervals beyond the one just run are not owed: after a stalled frame the
            // task runs once, told the whole time, and keeps its rhythm.
            entry->elapsed = entry->interval > 0.0f
                                 ? std::fmod(entry->elapsed - entry->interval, entry->interval)
                                 : 0.0f;
        } else {
            entry->cancelled = true;
        }
        // The entry owns the task; keep both alive through the call.
        const auto keepEntry = entry;
        const RefPtr<Node> keepTarget = entry->target;
        entry->task(ran);
    }
    const auto doneUpdates = takeOut(updates_, isCancelled);
    const auto doneTasks = takeOut(tasks_, isCancelled);
}

}  // namespace engine
