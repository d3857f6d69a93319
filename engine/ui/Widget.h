#pragma once

#include <functional>
#include <string>

#include "engine/core/Events.h"
#include "engine/core/Node.h"

namespace engine::ui {

// Where a picture comes from: a file found through the file lookup, or a named frame of
// the sprite-frame cache.
enum class TextureResType { File, Frame };

// A node that can take touches and report them to a call-back. Anchored at its centre
// (panels and page views at their lower-left corner).
//
// A touch-enabled widget is asked for a touch whose start lies inside its content
// rectangle (in its own space, edges included) and inside every ancestor page view. While
// the finger is down the widget is highlighted as long as the finger is on it. A touch
// ends with Ended when the finger is lifted on the widget, and with Canceled when it is
// lifted elsewhere, when the shell cancels the touch, when its listener was paused meanwhile,
// or when a page view above takes the touch over for a swipe. A disabled widget (setEnabled(false))
// is asked for nothing.
//
// Its touch listener is registered with the director's dispatcher as soon as touches are
// first enabled, so pausing the listeners of an ancestor (pauseListenersForTarget with
// recursion) silences it even before the widget enters the scene.
class Widget : public Node {
public:
    enum class TouchEventType { Began, Moved, Ended, Canceled };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using TextureResType = ui::TextureResType;

    static Widget* create();
    bool init() override;

    // Replaces the call-back (an empty one removes it). It is called with this widget as
    // the sender; it may remove or destroy the widget.
    void addTouchEventListener(TouchCallback callback);
    bool hasTouchEventListener() const { return static_cast<bool>(touchCallback_); }

    // Enabling also brightens, disabling also dims.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // A dimmed widget shows its disabled look; it still takes touches if enabled.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // On by default: a touch taken by a widget does not reach the listeners below it.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    // Whether the touches of this widget are offered to its ancestors (page views) too.
    void setPropagateTouchEvents(bool propagate) { propagateTouchEvents_ = propagate; }
    bool isPropagateTouchEvents() const { return propagateTouchEvents_; }
    // True while a finger that started on the widget is on it.
    bool isHighlighted() const { return highlighted_; }
    // True while a pointer rests on it with no button down and nothing above it takes the
    // point, and it would take a tap there.
    bool isHovered() const { return hovered_; }
    void setHighlighted(bool highlighted);

    // Whether the point (scene coordinates) lies in the content rectangle.
    virtual bool hitTest(Vec2 worldPoint) const;
    // Whether every ancestor that clips touches contains the point.
    bool isClippingParentContainsPoint(Vec2 worldPoint) const;

    // True: the widget takes the size of its own content (its picture or text) and
    // ignores any size set. False: its content is stretched to the size set.
    void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }
    // The size asked for; the content size follows it unless the content's size is used.
    void setContentSize(Size size) override;
    Size getCustomSize() const { return customSize_; }

    // A deep copy: the same kind with the same node and widget properties, pictures, texts,
    // call-backs and a copy of every child. Not copied: running actions and scheduled
    // tasks, and whether the listeners are paused.
    Widget* clone() const;

    // The first node named `name` in this widget's tree, this widget included (depth first,
    // children in drawing order), if it is a T.
    template <class T = Node>
    T* findChildByName(const std::string& name) const;

    // Lets the widget know a page view above it has taken its touch over: it stops being
    // highlighted and reports Canceled; the rest of the touch is not reported.
    void cancelTouchFromParent();

    // Public so that creation helpers can build subclasses; use create().
    Widget();

protected:
    ~Widget() override;

    // Cloning: a fresh, initialised object of the same kind...
    virtual Widget* createCloneInstance() const;
    // ...given the kind's own properties of `source` (pictures, texts, values)...
    virtual void copySpecialProperties(const Widget& source);
    // ...and copies of the children.
    virtual void copyClonedChildren(const Widget& source);

    // The size of the content when the widget takes it (pictures, text); zero by default.
    virtual Size getContentNaturalSize() const { return {}; }
    // Call when the natural size changes (a new picture or text).
    void updateContentSize();
    // Highlight, brightness or enabled state changed.
    virtual void onPressStateChanged() {}

    // Touch handling; overrides must call the base.
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    // A descendant's touch, offered to every ancestor widget before the descendant reports
    // it; `sender` is the descendant.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    // Ancestors whose bounds limit where descendants can be touched.
    virtual bool clipsTouches() const { return false; }

    void fireTouchEvent(TouchEventType type);
    bool isTouchInside(Vec2 worldPoint) const {
        return hitTest(worldPoint) && isClippingParentContainsPoint(worldPoint);
    }

private:
    void ensureListener();
    void propagateTouchEvent(TouchEventType type, Touch* touch);
    void copyProperties(const Widget& source);

    TouchCallback touchCallback_;
    RefPtr<TouchListener> listener_;
    Size customSize_;
    bool enabled_ = true;
    bool bright_ = true;
    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    bool propagateTouchEvents_ = true;
    bool highlighted_ = false;
    bool hovered_ = false;
    bool ignoreSize_ = false;
    bool inTouch_ = false;
    bool takenByParent_ = false;
};

// The first node named `name` in the tree under `root`, root included: depth first,
// children in drawing order. nullptr when there is none, or when it is not a T.
Node* findNodeByName(const Node* root, const std::string& name);
template <class T = Node>
T* findChildByName(const Node* root, const std::string& name) {
    return dynamic_cast<T*>(findNodeByName(root, name));
}

template <class T>
T* Widget::findChildByName(const std::string& name) const {
    return ui::findChildByName<T>(this, name);
}

// A deep copy of any node the layouts make: widgets (through Widget::clone), sprites,
// number labels and plain nodes, with their children. A node of another kind is left out
// of the copy with a log line. nullptr for nullptr.
Node* cloneNode(const Node* node);

// Copies what every node has (placement, looks, identity) from `source` to `target`.
void copyNodeProperties(Node& target, const Node& source);

}  // namespace engine::ui
