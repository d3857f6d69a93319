#pragma once

#include <memory>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Ref.h"

namespace engine {

class Node;

// Runs the actions of every node. Actions of a node that is not in the running scene
// wait; cleanup of the node drops them.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void update(float dt);
    // Whether an action would run at the next update (one of a node in the running scene).
    bool hasRunningActions() const;

private:
    struct Entry {
        RefPtr<Action> action;
        RefPtr<Node> target;
        bool removed = false;
    };
    void dropRemoved();
    // Stops the running entries that match (only the first when asked), and drops them.
    template <class Match>
    void stopWhere(Match match, bool firstOnly);
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace engine
