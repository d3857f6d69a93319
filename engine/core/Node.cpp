/*
 * Implements the scene tree: ownership of children, their drawing order, coordinate transforms,
 * lifecycle hooks and the drawing walk. A parent holds one reference to each child, and the child
 * points back without owning. Adding a child to a running node enters it at once, and detaching it
 * from one runs its exit hooks before the link is cut. Hooks and draws may change the tree while
 * it is being walked, so the walks go over copies that hold references. Actions and scheduled
 * tasks are kept by the director's managers, with the node as their target.
 */
#include "engine/core/Node.h"

#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/Director.h"

namespace engine {
namespace {

// One counter serves every node, so ranks of any two siblings can be compared. It only grows, and
// the first rank given is 1.
std::uint64_t nextOrderOfArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}

}  // namespace

Node* Node::create() {
    return createDefault<Node>();
}

Node::Node() = default;

Node::~Node() {
    // A node only dies once nothing runs on it any more, but its listeners do not keep it
    // alive, so they go with it.
    director().eventDispatcher().removeListenersForTarget(this);
    // Out of the list first: a child's destructor runs anyone's code.
    for (Node* child : std::exchange(children_, {})) {
        // Others may still hold the child, so its back pointer is cleared before this node is
        // gone.
        child->parent_ = nullptr;
        child->release();
    }
}

void Node::addChild(Node* child) {
    // Keeps the z-order the child already has. Null is tested here because the argument is read
    // before insertChild can refuse it.
    addChild(child, child != nullptr ? child->localZOrder_ : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child != nullptr) {
        // Set before the insertion, so the child's onEnter can already read its tag.
        child->tag_ = tag;
    }
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child != nullptr) {
        child->name_ = name;
    }
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    // Null, the node itself and a child that still has a parent are ignored; to move a child,
    // remove it from its old parent first.
    if (child == nullptr || child == this || child->parent_ != nullptr) {
        return;
    }
    // The parent's one reference, given back in detachChild or in the parent's destructor.
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival();
    children_.push_back(child);
    // Sorting waits until the order is needed, so adding many children in a row costs one sort.
    childrenDirty_ = true;
    if (running_) {
        // During a scene's entry transition the child's finishes with the scene's.
        const RefPtr<Node> keep(child);
        child->onEnter();
        // Checked after onEnter, which may have taken the child out again.
        if (transitionFinished_ && child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

const std::vector<Node*>& Node::getChildren() const {
    // The caller gets the live list, not a copy: adding or removing children while iterating over
    // it invalidates the iteration.
    sortChildrenIfNeeded();
    return children_;
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) {
        return;
    }
    // Z-order first, then arrival. Children with (z, arrival) of (0, 5), (-1, 7) and (0, 3) end up
    // as (-1, 7), (0, 3), (0, 5).
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                  : a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

Node* Node::getChildByTag(int tag) const {
    // Searches direct children only, in the list's present order, which may not be sorted yet;
    // keep tags unique among siblings to know which child is found.
    auto it = std::find_if(children_.begin(), children_.end(),
                           [tag](const Node* child) { return child->tag_ == tag; });
    return it != children_.end() ? *it : nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const Node* child) { return child->name_ == name; });
    return it != children_.end() ? *it : nullptr;
}

// Expects a current child. The order is exit hooks, cleanup, then unlinking, so the hooks still
// see the parent.
void Node::detachChild(Node* child, bool cleanup) {
    // Keep the child alive through its exit hooks, even if they drop the last reference.
    const RefPtr<Node> keep(child);
    // A child may leave its parent from its own exit hooks; that second removal must not run
    // the hooks again (they would ask again, without end), so it only takes the child out.
    if (running_ && !child->leaving_) {
        child->leaving_ = true;
        child->onExitTransitionDidStart();
        child->onExit();
        child->leaving_ = false;
    }
    if (cleanup) {
        child->cleanup();
    }
    // The hooks may have changed the children; find the child again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // A nested removal has already unlinked the child and given back the parent's reference;
    // releasing again would drop one that belongs to someone else.
    if (it == children_.end()) {
        return;
    }
    children_.erase(it);
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    // Compares pointers without reading through the argument, so null or a node that is not a
    // child here does nothing.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        detachChild(child, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren(bool cleanup) {
    // The children of the call, last first: exit hooks may add children, which stay (they
    // came after the call), and a loop until empty would chase them without end.
    const std::vector<RefPtr<Node>> children(children_.rbegin(), children_.rend());
    for (const auto& child : children) {
        // The exit hooks of a child handled earlier may have removed this one already.
        if (child->parent_ == this) {
            detachChild(child.get(), cleanup);
        }
    }
}

void Node::removeFromParent(bool cleanup) {
    if (parent_ != nullptr) {
        // This may drop the last reference, so callers without their own must not use the node
        // afterwards.
        parent_->removeChild(this, cleanup);
    }
}

bool Node::isVisibleInTree() const {
    for (const Node* node = this; node != nullptr; node = node->parent_) {
        if (!node->visible_) {
            return false;
        }
    }
    return true;
}

void Node::setPosition(Vec2 position) {
    // Placement setters only store the value; transforms are worked out from the fields on each
    // request, so there is no cache to invalidate.
    position_ = position;
}

void Node::setAnchorPoint(Vec2 anchor) {
    anchor_ = anchor;
}

void Node::setContentSize(Size size) {
    contentSize_ = size;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorPointForPosition_ = ignore;
}

void Node::setScale(float scale) {
    scaleX_ = scaleY_ = scale;
}

void Node::setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
}

void Node::setScaleX(float scaleX) {
    scaleX_ = scaleX;
}

void Node::setScaleY(float scaleY) {
    scaleY_ = scaleY;
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
}

void Node::setLocalZOrder(int z) {
    localZOrder_ = z;
    // A fresh rank puts the node above siblings of equal z-order, even when z is unchanged.
    orderOfArrival_ = nextOrderOfArrival();
    if (parent_ != nullptr) {
        parent_->childrenDirty_ = true;
    }
}

// Scales, then rotates, then shifts so that the anchor lands on the position. Position (100, 50),
// size 20 by 10, anchor (0.5, 0.5), scale 2 and no rotation give a translation of (80, 40), and
// the anchor point (10, 5) maps to (100, 50).
AffineTransform Node::getNodeToParentTransform() const {
    const Vec2 anchorInPoints =
        ignoreAnchorPointForPosition_
            ? Vec2()
            : Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
    // Rotation is clockwise on screen, which is negative in a y-up frame.
    const float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;
    const float cosR = std::cos(radians);
    const float sinR = std::sin(radians);
    AffineTransform t{cosR * scaleX_, sinR * scaleX_, -sinR * scaleY_, cosR * scaleY_, 0, 0};
    t.tx = position_.x - (t.a * anchorInPoints.x + t.c * anchorInPoints.y);
    t.ty = position_.y - (t.b * anchorInPoints.x + t.d * anchorInPoints.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        // Each ancestor goes on the left, since its transform applies after those below it.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    // If this node or an ancestor has a scale of 0, the result is NaN and hits no rectangle.
    return getNodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(
        Rect(0, 0, contentSize_.width, contentSize_.height));
}

void Node::onEnter() {
    // Set before the children are walked: a child that a hook adds meanwhile is entered by
    // insertChild, and the running_ test below keeps it from entering twice.
    running_ = true;
    transitionFinished_ = false;
    // Copies: hooks may add or remove children.
    const std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (const auto& child : children) {
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
    }
}

void Node::onEnterTransitionDidFinish() {
    // Set first, so a child added by one of the hooks below has its own finish called by
    // insertChild; the copy does not include it.
    transitionFinished_ = true;
    const std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (const auto& child : children) {
        if (child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExitTransitionDidStart() {
    const std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (const auto& child : children) {
        if (child->parent_ == this) {
            child->onExitTransitionDidStart();
        }
    }
}

void Node::onExit() {
    // Cleared first, so a child added by an exit hook is not entered into a node that is leaving.
    running_ = false;
    transitionFinished_ = false;
    const std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (const auto& child : children) {
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
    }
}

void Node::cleanup() {
    // Stopping actions or tasks may drop the last outside reference, and the children still have
    // to be reached.
    const RefPtr<Node> keep(this);
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    const std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (const auto& child : children) {
        child->cleanup();
    }
}

Action* Node::runAction(Action* action) {
    director().actionManager().addAction(action, this);
    return action;
}

void Node::stopAllActions() {
    director().actionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    director().actionManager().removeAction(action);
}

void Node::stopActionByTag(int tag) {
    director().actionManager().removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return director().actionManager().getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return director().actionManager().getNumberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate() {
    director().scheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    director().scheduler().unscheduleUpdate(this);
}

void Node::update(float /*dt*/) {}

void Node::scheduleOnce(std::function<void(float)> task, float delay, const std::string& key) {
    // The last argument is what sets this apart from schedule. The key, together with this node,
    // is how unschedule and isScheduled find the task.
    director().scheduler().schedule(this, key, std::move(task), delay, false);
}

void Node::schedule(std::function<void(float)> task, float interval, const std::string& key) {
    director().scheduler().schedule(this, key, std::move(task), interval, true);
}

void Node::unschedule(const std::string& key) {
    director().scheduler().unschedule(this, key);
}

void Node::unscheduleAllCallbacks() {
    director().scheduler().unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    return director().scheduler().isScheduled(this, key);
}

DrawState Node::childState(const DrawState& parentState) const {
    // parentState holds what the parent passes down: its displayed values where it
    // cascades, neutral ones where it does not.
    auto mix = [](std::uint8_t own, std::uint8_t inherited) {
        // The product is an int, so it cannot overflow a byte before the division, which rounds
        // down: 128 with 128 gives 64. An inherited 255 leaves the own value unchanged.
        return static_cast<std::uint8_t>(own * inherited / 255);
    };
    DrawState state;
    state.world = parentState.world * getNodeToParentTransform();
    state.opacity = mix(opacity_, parentState.opacity);
    state.color = {mix(color_.r, parentState.color.r), mix(color_.g, parentState.color.g),
                   mix(color_.b, parentState.color.b)};
    return state;
}

void Node::visit(Canvas& canvas, const DrawState& parentState) {
    if (!visible_) {
        return;
    }
    const DrawState state = childState(parentState);
    // The node draws with its own state, while children get this copy, where a value that does not
    // cascade is reset to neutral.
    DrawState inherited = state;
    if (!cascadeOpacity_) {
        inherited.opacity = 255;
    }
    if (!cascadeColor_) {
        inherited.color = Color3B::WHITE;
    }
    // Must come before the copy: the loops below rely on negative z-orders standing first.
    sortChildrenIfNeeded();
    // A draw may change the tree (a toast closing itself): walk a copy that keeps each child
    // alive through its own visit, and pass over those taken out meanwhile.
    const std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    auto visitChild = [&](Node& child) {
        if (child.parent_ == this) {
            child.visit(canvas, inherited);
        }
    };
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder_ < 0; ++i) {
        visitChild(*children[i]);
    }
    // Drawn between the two loops, so children of negative z-order appear behind the node and the
    // rest in front.
    draw(canvas, state);
    for (; i < children.size(); ++i) {
        visitChild(*children[i]);
    }
}

void Node::draw(Canvas& /*canvas*/, const DrawState& /*state*/) {}

void Node::walkInDrawingOrder(const std::function<void(Node*)>& visitor, bool skipInvisible) const {
    if (skipInvisible && !visible_) {
        // Returning here skips the whole subtree, including descendants that are themselves marked
        // visible.
        return;
    }
    sortChildrenIfNeeded();
    const std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder_ < 0; ++i) {
        children[i]->walkInDrawingOrder(visitor, skipInvisible);
    }
    visitor(const_cast<Node*>(this));
    for (; i < children.size(); ++i) {
        children[i]->walkInDrawingOrder(visitor, skipInvisible);
    }
}

Scene* Node::getScene() const {
    // Starts at the parent, so a scene does not report itself, and the nearest enclosing scene
    // wins.
    for (Node* node = parent_; node != nullptr; node = node->parent_) {
        if (auto* scene = dynamic_cast<Scene*>(node)) {
            return scene;
        }
    }
    return nullptr;
}

}  // namespace engine
