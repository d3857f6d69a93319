#include "engine/store/NotificationCenter.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Prune.h"

namespace engine {

template <class Match>
void NotificationCenter::removeWhere(Match match) {
    // Let go of once out of the list: a handler may keep a panel alive whose destructor stops
    // observing, coming back here.
    const auto removed = takeOut(
        observers_, [&](const std::shared_ptr<Observer>& observer) { return match(*observer); });
    for (const auto& observer : removed) {
        observer->removed = true;
    }
}

void NotificationCenter::addObserver(const void* owner, const std::string& name,
                                     std::function<void()> handler) {
    removeObserver(owner, name);
    if (!handler) {
        log(LogLevel::Warning, "notifications",
            "observer of \"" + name + "\" added without a handler; ignored");
        return;
    }
    observers_.push_back(std::make_shared<Observer>(Observer{owner, name, std::move(handler)}));
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    removeWhere([&](const Observer& o) { return o.owner == owner && o.name == name; });
}

void NotificationCenter::removeAllObservers(const void* owner) {
    removeWhere([&](const Observer& o) { return o.owner == owner; });
}

void NotificationCenter::post(const std::string& name) {
    std::vector<std::shared_ptr<Observer>> listening;
    std::copy_if(observers_.begin(), observers_.end(), std::back_inserter(listening),
                 [&](const std::shared_ptr<Observer>& o) { return o->name == name; });
    for (const std::shared_ptr<Observer>& observer : listening) {
        if (observer->removed) {
            continue;
        }
        try {
            observer->handler();
        } catch (const std::exception& error) {
            log(LogLevel::Error, "notifications",
                "an observer of \"" + name + "\" threw: " + error.what());
        } catch (...) {
            log(LogLevel::Error, "notifications", "an observer of \"" + name + "\" threw");
        }
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(observers_.begin(), observers_.end(),
                      [&](const std::shared_ptr<Observer>& o) { return o->name == name; }));
}

NotificationCenter& notifications() {
    // Never destroyed: at exit the director, which may have been made first and so dies
    // later, destroys the scenes it still runs, and their screens stop observing then.
    union Immortal {
        Immortal() : centre() {}
        ~Immortal() {}
        NotificationCenter centre;
    };
    static Immortal immortal;
    return immortal.centre;
}

}  // namespace engine
