#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

void ActionManager::addAction(Action* action, Node* target) {
    if (action == nullptr || target == nullptr) {
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->action = action;
    entry->target = target;
    entries_.push_back(entry);
    // Started at once, so the action sees the node as it is when the action is run.
    action->startWithTarget(target);
}

void ActionManager::dropRemoved() {
    // Dropping releases targets that may die and stop their own actions, re-entering
    // this manager; take the dead entries out before letting them go.
    std::vector<std::shared_ptr<Entry>> dead;
    auto split = std::stable_partition(entries_.begin(), entries_.end(),
                                       [](const auto& entry) { return !entry->removed; });
    std::move(split, entries_.end(), std::back_inserter(dead));
    entries_.erase(split, entries_.end());
}

void ActionManager::removeAction(Action* action) {
    for (auto& entry : entries_) {
        if (entry->action.get() == action && !entry->removed) {
            entry->removed = true;
            entry->action->stop();
        }
    }
    dropRemoved();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto& entry : entries_) {
        if (!entry->removed && entry->target.get() == target && entry->action->getTag() == tag) {
            entry->removed = true;
            entry->action->stop();
            break;
        }
    }
    dropRemoved();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (auto& entry : entries_) {
        if (!entry->removed && entry->target.get() == target) {
            entry->removed = true;
            entry->action->stop();
        }
    }
    dropRemoved();
}

void ActionManager::removeAllActions() {
    for (auto& entry : entries_) {
        if (!entry->removed) {
            entry->removed = true;
            entry->action->stop();
        }
    }
    dropRemoved();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& entry : entries_) {
        if (!entry->removed && entry->target.get() == target && entry->action->getTag() == tag) {
            return entry->action.get();
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [&](const auto& e) { return !e->removed && e->target.get() == target; }));
}

void ActionManager::update(float dt) {
    // A snapshot: call-backs may add or stop actions, or remove their own node.
    const auto entries = entries_;
    for (const auto& entry : entries) {
        if (entry->removed || !entry->target->isRunning()) {
            continue;
        }
        entry->action->step(dt);
        if (!entry->removed && entry->action->isDone()) {
            entry->removed = true;
            entry->action->stop();
        }
    }
    dropRemoved();
}

}  // namespace engine
