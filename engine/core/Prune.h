#pragma once

#include <utility>
#include <vector>

namespace engine {

// Takes the entries `doomed` picks out of `list`, keeping the order of the rest, and hands
// them to the caller, who lets them go once the list is whole again: letting go of an entry
// may run destructors (of a listener's handler, a task's node, an observer's panel) that
// come back into the same list. T must be empty once moved from, as smart pointers are.
template <class T, class Doomed>
[[nodiscard]] std::vector<T> takeOut(std::vector<T>& list, Doomed doomed) {
    std::vector<T> taken;
    auto kept = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (doomed(*it)) {
            taken.push_back(std::move(*it));
        } else {
            if (kept != it) {
                // *kept was moved from already, so this assignment lets nothing go.
                *kept = std::move(*it);
            }
            ++kept;
        }
    }
    list.erase(kept, list.end());
    return taken;
}

}  // namespace engine
