#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/Prune.h"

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
    const auto dead = takeOut(entries_, [](const auto& entry) { return entry->removed; });
}

template <class Match>
void ActionManager::stopWhere(Match match, bool firstOnly) {
    // stop() is anyone's code: it may start or stop actions, so the list can change under
    // it. Pick the entries first, then stop them from a list of our own.
    std::vector<std::shared_ptr<Entry>> doomed;
    for (const auto& entry : entries_) {
        if (!entry->removed && match(*entry)) {
            entry->removed = true;
            doomed.push_back(entry);
            if (firstOnly) {
                break;
            }
        }
    }
    for (const auto& entry : doomed) {
        entry->action->stop();
    }
    dropRemoved();
}

void ActionManager::removeAction(Action* action) {
    stopWhere([action](const Entry& entry) { return entry.action.get() == action; }, false);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    stopWhere(
        [tag, target](const Entry& entry) {
            return entry.target.get() == target && entry.action->getTag() == tag;
        },
        true);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    stopWhere([target](const Entry& entry) { return entry.target.get() == target; }, false);
}

void ActionManager::removeAllActions() {
    stopWhere([](const Entry&) { return true; }, false);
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

bool ActionManager::hasRunningActions() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const auto& e) { return !e->removed && e->target->isRunning(); });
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
