#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Node;

// One finger on the screen, in scene coordinates.
class Touch {
public:
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    int getId() const { return id_; }

    void setTouchInfo(int id, Vec2 location);
    void begin(int id, Vec2 location);

private:
    int id_ = 0;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

// The keys a shell can deliver. Back is the phone's back key; the others are a desktop
// keyboard's, letters by their unshifted face.
enum class KeyCode {
    Unknown,
    Back,
    Backspace,
    Return,
    Menu,
    Tab,
    BackTab,  // Tab with Shift
    Space,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z
};

// A listener for single touches. The first listener whose onTouchBegan answers true
// claims the touch and alone gets its moves and its end; a swallowing claimer hides the
// touch from the listeners below it. A claimer paused before the touch ends hears it
// cancelled.
class TouchListener : public Ref {
public:
    static TouchListener* create();
    bool init() { return true; }

    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;
    // Where a pointer rests with no button down (a desktop's mouse): told to every
    // listener from the top; answers whether the point is on it. `covered` is true when a
    // swallowing listener above has it already. A swallowing listener without this
    // handler counts as having the point wherever it is (a modal veil).
    std::function<bool(Vec2 location, bool covered)> onHover;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    bool paused_ = false;
    bool removed_ = false;
    Node* node_ = nullptr;
};

class KeyListener : public Ref {
public:
    static KeyListener* create();
    bool init() { return true; }

    std::function<void(KeyCode)> onKeyReleased;

private:
    friend class EventDispatcher;
    bool paused_ = false;
    bool removed_ = false;
    Node* node_ = nullptr;
};

// Hands touches and key releases to the listeners of nodes in the running scene, the
// topmost drawn node first. One touch at a time: a second finger is ignored.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The listener's priority follows the node's place in drawing order.
    void addListener(TouchListener* listener, Node* node);
    void addListener(KeyListener* listener, Node* node);
    void removeListener(TouchListener* listener);
    void removeListener(KeyListener* listener);
    void removeListenersForTarget(Node* node, bool recursive = false);
    void pauseListenersForTarget(Node* node, bool recursive = false);
    void resumeListenersForTarget(Node* node, bool recursive = false);
    void removeAllListeners();
    // While disabled (scene transitions), input is dropped.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Input from the shell, in scene coordinates of the running scene.
    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    void touchCancelled(int id, Vec2 location);
    void keyReleased(KeyCode key);
    // A pointer moved with no touch down, in scene coordinates; a point off the scene
    // says it has left.
    void pointerMoved(Vec2 location);

    bool hasActiveTouch() const { return active_; }

private:
    template <class Listener>
    static void attach(std::vector<RefPtr<Listener>>& listeners, Listener* listener, Node* node);
    std::vector<TouchListener*> touchListenersInOrder() const;
    template <class Fn>
    void forTargets(Node* node, bool recursive, Fn&& fn);
    void finishTouch(int id, Vec2 location, bool cancelled);
    void dropRemoved();

    std::vector<RefPtr<TouchListener>> touchListeners_;
    std::vector<RefPtr<KeyListener>> keyListeners_;
    std::vector<RefPtr<TouchListener>> claimers_;
    Touch touch_;
    bool active_ = false;
    bool enabled_ = true;
    int dispatching_ = 0;
};

}  // namespace engine
