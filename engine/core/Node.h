#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Canvas.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class Scene;

// What a node inherits from its ancestors while the tree is drawn.
struct DrawState {
    AffineTransform world;
    std::uint8_t opacity = 255;  // displayed opacity: own times the cascaded parent's
    Color3B color;               // displayed colour
};

// A node of the scene tree. A parent owns its children (one reference each); children
// are drawn in order of z-order, and in insertion order among equal z-orders.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static Node* create();
    virtual bool init() { return true; }

    // The tree.
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getParent() const { return parent_; }
    // The scene this node stands in, or nullptr while it is in none.
    Scene* getScene() const;
    // Children in drawing order.
    const std::vector<Node*>& getChildren() const;
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Removal stops the child's actions and scheduled tasks (cleanup) unless told not to.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    // Whether the node is part of the running scene.
    bool isRunning() const { return running_; }

    // Placement. The position is where the anchor point sits in the parent's space.
    void setPosition(Vec2 position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 anchor);
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size size);
    Size getContentSize() const { return contentSize_; }
    // Scenes and layers place their lower-left corner at the position, whatever the anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX);
    void setScaleY(float scaleY);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // Looks.
    virtual void setOpacity(std::uint8_t opacity) { opacity_ = opacity; }
    std::uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(Color3B color) { color_ = color; }
    Color3B getColor() const { return color_; }
    // Opacity passes to the children by default, colour does not.
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    // Visible, and every ancestor too.
    bool isVisibleInTree() const;

    // Identity and order.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // Transforms.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;

    // Lifecycle hooks; overrides must call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and scheduled tasks of this node and all its children.
    virtual void cleanup();

    // Actions. The manager keeps the node alive while an action runs on it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // Scheduling. Tasks run only while the node is in the running scene and are dropped
    // when it leaves the tree with cleanup.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    void scheduleOnce(std::function<void(float)> task, float delay, const std::string& key);
    void schedule(std::function<void(float)> task, float interval, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Drawing: visit draws the node and its children in order; draw is the node itself.
    virtual void visit(Canvas& canvas, const DrawState& parentState);
    virtual void draw(Canvas& canvas, const DrawState& state);

    // Walks this node and its descendants in drawing order (children of negative z
    // first, then the node, then the rest); invisible subtrees are skipped when asked.
    void walkInDrawingOrder(const std::function<void(Node*)>& visitor, bool skipInvisible) const;

    // Public so that creation helpers can build subclasses; use create() or createDefault.
    Node();

protected:
    ~Node() override;
    void sortChildrenIfNeeded() const;
    DrawState childState(const DrawState& parentState) const;

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);

    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenDirty_ = false;
    std::uint64_t orderOfArrival_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    bool ignoreAnchorPointForPosition_ = false;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;

    std::uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = false;
    bool visible_ = true;

    int localZOrder_ = 0;
    int tag_ = kInvalidTag;
    std::string name_;
    bool running_ = false;
    // Its exit hooks are running because its parent is taking it out.
    bool leaving_ = false;
    // Entered and past the entry transition: children added now finish theirs at once.
    bool transitionFinished_ = false;
};

// The first child of `parent` of the kind T, or nullptr (none of that kind, or no parent).
template <class T>
T* firstChildOfKind(const Node* parent) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (Node* child : parent->getChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace engine
