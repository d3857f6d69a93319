/*
 * Delivers touches, pointer moves and key releases to listeners attached to nodes, topmost node
 * first. Listeners claim a touch in touchBegan, and its moves and its end or cancel then reach the
 * claimers alone; one touch is tracked at a time. Removing a listener just marks it while
 * dispatching_ is above zero, and dropRemoved clears the marked ones out once the last dispatch
 * has ended. Order comes from walking the director's running scene, so a listener whose node the
 * walk does not reach hears no new touch, hover or key.
 */
#include "engine/core/Events.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Prune.h"
#include "engine/core/Scene.h"

namespace engine {

void Touch::begin(int id, Vec2 location) {
    id_ = id;
    location_ = previous_ = start_ = location;
}

// The start point stays put while the previous one follows: begun at x = 10, moved to 14 and
// lifted at 14, a touch ends with start 10, previous 14 and location 14.
void Touch::setTouchInfo(int id, Vec2 location) {
    id_ = id;
    previous_ = location_;
    location_ = location;
}

TouchListener* TouchListener::create() {
    return createDefault<TouchListener>();
}

KeyListener* KeyListener::create() {
    return createDefault<KeyListener>();
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllListeners();
}

// A listener taken off may come back; during a dispatch it is still listed, and stays so once.
template <class Listener>
void EventDispatcher::attach(std::vector<RefPtr<Listener>>& listeners, Listener* listener,
                             Node* node) {
    // A set node_ means the listener is in use, so it must be removed before it can move to
    // another node.
    if (listener == nullptr || node == nullptr || listener->node_ != nullptr) {
        return;
    }
    listener->node_ = node;
    listener->removed_ = false;
    listener->paused_ = false;
    if (std::find(listeners.begin(), listeners.end(), RefPtr<Listener>(listener)) ==
        listeners.end()) {
        listeners.emplace_back(listener);
    }
}

void EventDispatcher::addListener(TouchListener* listener, Node* node) {
    attach(touchListeners_, listener, node);
}

void EventDispatcher::addListener(KeyListener* listener, Node* node) {
    attach(keyListeners_, listener, node);
}

void EventDispatcher::dropRemoved() {
    if (dispatching_ > 0) {
        return;
    }
    const auto isRemoved = [](const auto& l) { return l->removed_; };
    // Let go of only when all three lists are whole: a handler may own the last reference
    // to a node (a popup), whose destructor removes that node's listeners from here.
    const auto touch = takeOut(touchListeners_, isRemoved);
    const auto keys = takeOut(keyListeners_, isRemoved);
    const auto claimers = takeOut(claimers_, isRemoved);
}

void EventDispatcher::removeListener(TouchListener* listener) {
    if (listener != nullptr) {
        listener->removed_ = true;
        // Clearing node_ lets the listener be attached again and keeps a node that dies later from
        // being reached through it.
        listener->node_ = nullptr;
    }
    dropRemoved();
}

void EventDispatcher::removeListener(KeyListener* listener) {
    if (listener != nullptr) {
        listener->removed_ = true;
        listener->node_ = nullptr;
    }
    dropRemoved();
}

namespace {

bool isInSubtree(const Node* node, const Node* root, bool recursive) {
    if (node == root) {
        return true;
    }
    if (!recursive) {
        return false;
    }
    // Climbs from the listener's node towards the root, so the cost follows depth rather than the
    // size of the subtree.
    for (const Node* p = node != nullptr ? node->getParent() : nullptr; p != nullptr;
         p = p->getParent()) {
        if (p == root) {
            return true;
        }
    }
    return false;
}

}  // namespace

template <class Fn>
void EventDispatcher::forTargets(Node* node, bool recursive, Fn&& fn) {
    for (auto& l : touchListeners_) {
        if (!l->removed_ && isInSubtree(l->node_, node, recursive)) {
            fn(*l);
        }
    }
    for (auto& l : keyListeners_) {
        if (!l->removed_ && isInSubtree(l->node_, node, recursive)) {
            fn(*l);
        }
    }
}

void EventDispatcher::removeListenersForTarget(Node* node, bool recursive) {
    forTargets(node, recursive, [](auto& l) {
        l.removed_ = true;
        l.node_ = nullptr;
    });
    dropRemoved();
}

void EventDispatcher::pauseListenersForTarget(Node* node, bool recursive) {
    forTargets(node, recursive, [](auto& l) { l.paused_ = true; });
}

void EventDispatcher::resumeListenersForTarget(Node* node, bool recursive) {
    forTargets(node, recursive, [](auto& l) { l.paused_ = false; });
}

// A claimed touch stays active_ without claimers until its end or cancel arrives, and until then
// touchBegan refuses another.
void EventDispatcher::removeAllListeners() {
    for (auto& l : touchListeners_) {
        l->removed_ = true;
        l->node_ = nullptr;
    }
    for (auto& l : keyListeners_) {
        l->removed_ = true;
        l->node_ = nullptr;
    }
    dropRemoved();
}

// The pointers are bare, so a caller takes references before running handlers.
std::vector<TouchListener*> EventDispatcher::touchListenersInOrder() const {
    // Rank every visible node of the running scene by drawing order; the last drawn is on top.
    std::unordered_map<const Node*, std::size_t> rank;
    if (Scene* scene = director().getRunningScene()) {
        std::size_t next = 0;
        scene->walkInDrawingOrder([&](Node* node) { rank[node] = next++; }, true);
    }
    std::vector<std::pair<std::size_t, TouchListener*>> ranked;
    for (const auto& l : touchListeners_) {
        if (l->removed_ || l->paused_ || l->node_ == nullptr || !l->node_->isRunning()) {
            continue;
        }
        auto it = rank.find(l->node_);
        if (it != rank.end()) {
            ranked.emplace_back(it->second, l.get());
        }
    }
    // Stable, so listeners on the same node keep their order in touchListeners_: ranks 2, 5, 5
    // come out as the first 5, the second 5, then 2.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TouchListener*> ordered;
    ordered.reserve(ranked.size());
    for (const auto& entry : ranked) {
        ordered.push_back(entry.second);
    }
    return ordered;
}

void EventDispatcher::touchBegan(int id, Vec2 location) {
    // A second finger is ignored while a claimer holds the first; a touch nobody claimed leaves
    // active_ false, so the next one can begin.
    if (!enabled_ || active_) {
        return;
    }
    touch_.begin(id, location);
    {
        // Out of the list before they are let go of, as in dropRemoved.
        const auto stale = std::exchange(claimers_, {});
    }
    // A counter, because a handler can set off a nested dispatch; the lists are pruned when the
    // outermost one is done.
    ++dispatching_;
    // A snapshot: listeners added by a handler wait for the next touch.
    const auto ordered = touchListenersInOrder();
    // Keep every listener alive through the round: a handler may remove any of them.
    const std::vector<RefPtr<TouchListener>> keep(ordered.begin(), ordered.end());
    for (TouchListener* listener : ordered) {
        // An earlier handler may have taken this listener's node out of the scene.
        if (listener->removed_ || listener->paused_ || !listener->onTouchBegan ||
            listener->node_ == nullptr || !listener->node_->isRunning()) {
            continue;
        }
        // Returning true claims the touch. A claimer that does not swallow lets those below claim
        // it too, so several may follow one touch.
        if (listener->onTouchBegan(&touch_)) {
            claimers_.emplace_back(listener);
            if (listener->swallow_) {
                break;
            }
        }
    }
    --dispatching_;
    active_ = !claimers_.empty();
    dropRemoved();
}

void EventDispatcher::touchMoved(int id, Vec2 location) {
    // enabled_ is not checked here or in finishTouch, so claimers still hear the rest of a touch
    // that began before input was switched off.
    if (!active_ || id != touch_.getId()) {
        return;
    }
    touch_.setTouchInfo(id, location);
    ++dispatching_;
    const auto claimers = claimers_;
    for (const auto& listener : claimers) {
        if (!listener->removed_ && !listener->paused_ && listener->onTouchMoved) {
            listener->onTouchMoved(&touch_);
        }
    }
    --dispatching_;
    dropRemoved();
}

void EventDispatcher::finishTouch(int id, Vec2 location, bool cancelled) {
    if (!active_ || id != touch_.getId()) {
        return;
    }
    touch_.setTouchInfo(id, location);
    // Cleared before the handlers run, so a repeated end for this id from inside one returns at
    // the check above.
    active_ = false;
    ++dispatching_;
    const auto claimers = std::exchange(claimers_, {});
    for (const auto& listener : claimers) {
        if (listener->removed_) {
            continue;
        }
        // A listener paused mid-touch still hears that the touch is over, as a cancel: it
        // was told to take no part, so it must not act on the lift (a button's tap).
        auto& handler =
            cancelled || listener->paused_ ? listener->onTouchCancelled : listener->onTouchEnded;
        if (handler) {
            handler(&touch_);
        }
    }
    --dispatching_;
    dropRemoved();
}

void EventDispatcher::touchEnded(int id, Vec2 location) {
    finishTouch(id, location, false);
}

void EventDispatcher::touchCancelled(int id, Vec2 location) {
    finishTouch(id, location, true);
}

void EventDispatcher::pointerMoved(Vec2 location) {
    if (!enabled_) {
        return;
    }
    ++dispatching_;
    const auto ordered = touchListenersInOrder();
    const std::vector<RefPtr<TouchListener>> keep(ordered.begin(), ordered.end());
    bool covered = false;
    // No early stop: listeners lower down still get the call, with covered set, and can end a
    // hover they showed.
    for (TouchListener* listener : ordered) {
        if (listener->removed_ || listener->paused_) {
            continue;
        }
        // Without onHover a swallowing listener counts as over wherever the pointer is: with such
        // a panel above a button, the button's onHover gets covered = true.
        const bool over =
            listener->onHover ? listener->onHover(location, covered) : listener->swallow_;
        covered = covered || (over && listener->swallow_);
    }
    --dispatching_;
    dropRemoved();
}

void EventDispatcher::keyReleased(KeyCode key) {
    if (!enabled_) {
        return;
    }
    std::unordered_map<const Node*, std::size_t> rank;
    if (Scene* scene = director().getRunningScene()) {
        std::size_t next = 0;
        scene->walkInDrawingOrder([&](Node* node) { rank[node] = next++; }, false);
    }
    // Holds references, so that a listener removed by a handler lives until the loop is over.
    std::vector<std::pair<std::size_t, RefPtr<KeyListener>>> ranked;
    for (const auto& l : keyListeners_) {
        if (l->removed_ || l->paused_ || l->node_ == nullptr || !l->node_->isRunning()) {
            continue;
        }
        auto it = rank.find(l->node_);
        if (it != rank.end()) {
            ranked.emplace_back(it->second, l);
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    ++dispatching_;
    // Keys are not claimed: each ranked listener gets the release, from the topmost node down,
    // unless an earlier handler removed or paused it.
    for (const auto& [rankValue, listener] : ranked) {
        if (!listener->removed_ && !listener->paused_ && listener->onKeyReleased) {
            listener->onKeyReleased(key);
        }
    }
    --dispatching_;
    dropRemoved();
}

}  // namespace engine
