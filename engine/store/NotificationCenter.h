#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Named notifications without payload. An observer is one handler registered by an owner
// (any address that identifies it, usually `this`) for one name; the owner removes it
// before it goes away.
//
// Handlers may add and remove observers, their own included, while a post is running:
// a removed observer that has not been called yet is not called, and an observer added
// during a post first hears the next post.
class NotificationCenter {
public:
    // A second registration of the same owner and name replaces the first.
    void addObserver(const void* owner, const std::string& name, std::function<void()> handler);
    void removeObserver(const void* owner, const std::string& name);
    void removeAllObservers(const void* owner);
    // Calls every observer of name in the order they were added. A handler that throws
    // is logged and the others still run.
    void post(const std::string& name);

    std::size_t observerCount(const std::string& name) const;

private:
    struct Observer {
        const void* owner;
        std::string name;
        std::function<void()> handler;
        bool removed = false;
    };

    template <class Match>
    void removeWhere(Match match);

    // Shared so that a post in progress keeps every observer it may still call alive.
    std::vector<std::shared_ptr<Observer>> observers_;
};

// The process-wide centre; it lasts to the very end of the process, so destructors that
// run at exit may still remove their observers.
NotificationCenter& notifications();

}  // namespace engine
