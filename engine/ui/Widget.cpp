/*
 * Turns raw touches into press events for a call-back, settles a widget's size and makes deep
 * copies of node trees. One listener feeds the virtual touch handlers, which offer each event to
 * the ancestor widgets before reporting it, and stay silent once an ancestor has taken the touch
 * over. The flags inTouch_ and takenByParent_ carry that state from the start of a touch to its
 * end. Sizes asked for are stored apart from the content size, so either can be restored. Cloning
 * builds a fresh object, copies its properties and then its children, and non-widget nodes take a
 * separate path by exact type.
 */
#include "engine/ui/Widget.h"

#include <typeinfo>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/LabelAtlas.h"
#include "engine/draw/Sprite.h"

namespace engine::ui {

Widget* Widget::create() {
    return createDefault<Widget>();
}

Widget::Widget() = default;

Widget::~Widget() = default;

bool Widget::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void Widget::addTouchEventListener(TouchCallback callback) {
    touchCallback_ = std::move(callback);
}

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        // Assigned directly because setBright below calls onPressStateChanged even when nothing
        // changed, so the hook runs once with the flags settled. A touch under way is not ended
        // here: its lift later reports Canceled, as enabled_ is then false.
        highlighted_ = false;
    }
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    onPressStateChanged();
}

void Widget::setHighlighted(bool highlighted) {
    // Every reported move sets the highlight, so this keeps the hook to real changes.
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    onPressStateChanged();
}

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (enabled) {
        // Turning touches off leaves the listener registered; onTouchBegan and the hover test
        // check touchEnabled_ themselves.
        ensureListener();
    }
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    if (listener_) {
        listener_->setSwallowTouches(swallow);
    }
}

void Widget::ensureListener() {
    // Once made, the listener stays for the widget's life (the node's destruction removes
    // it), so turning touches off and on keeps whatever pause an ancestor asked for.
    if (listener_) {
        return;
    }
    listener_ = TouchListener::create();
    if (!listener_) {
        return;
    }
    listener_->setSwallowTouches(swallowTouches_);
    // The lambdas hold a plain pointer: a RefPtr here would form a cycle with listener_ and the
    // widget would never be freed. The calls are virtual, so overrides in subclasses are reached.
    listener_->onTouchBegan = [this](Touch* touch) { return onTouchBegan(touch); };
    listener_->onTouchMoved = [this](Touch* touch) { onTouchMoved(touch); };
    listener_->onTouchEnded = [this](Touch* touch) { onTouchEnded(touch); };
    listener_->onTouchCancelled = [this](Touch* touch) { onTouchCancelled(touch); };
    // The result tells whether this widget takes the point, even if something above covers it.
    // With covered true and the pointer inside an enabled widget, hovered_ becomes false but the
    // result is still true.
    listener_->onHover = [this](Vec2 at, bool covered) {
        const bool over = isVisibleInTree() && isTouchInside(at);
        const bool hovered = over && !covered && enabled_ && touchEnabled_;
        if (hovered != hovered_) {
            hovered_ = hovered;
            onPressStateChanged();
        }
        return over && enabled_ && touchEnabled_;
    };
    director().eventDispatcher().addListener(listener_.get(), this);
}

bool Widget::hitTest(Vec2 worldPoint) const {
    const Size size = getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(worldPoint));
}

bool Widget::isClippingParentContainsPoint(Vec2 worldPoint) const {
    // Starts at the parent, since isTouchInside tests the widget's own bounds. Ancestors that are
    // not widgets are passed over, and with no clipping ancestor the answer is true.
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) {
        const auto* widget = dynamic_cast<const Widget*>(node);
        if (widget != nullptr && widget->clipsTouches() && !widget->hitTest(worldPoint)) {
            return false;
        }
    }
    return true;
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    ignoreSize_ = ignore;
    updateContentSize();
}

void Widget::setContentSize(Size size) {
    // Kept even while the natural size is in use. With 100x40 set and a 64x64 picture, the content
    // is 64x64 until ignoreContentAdaptWithSize(false) brings back 100x40.
    customSize_ = size;
    updateContentSize();
}

void Widget::updateContentSize() {
    // Must name Node's version: the virtual setContentSize would overwrite customSize_ and call
    // back here without end.
    Node::setContentSize(ignoreSize_ ? getContentNaturalSize() : customSize_);
}

bool Widget::onTouchBegan(Touch* touch) {
    if (!touchEnabled_ || !enabled_ || !isRunning() || !isVisibleInTree() ||
        !isTouchInside(touch->getLocation())) {
        return false;
    }
    // The call-back may drop the last reference to this widget.
    const RefPtr<Widget> keep(this);
    // Both flags are set before the ancestors hear of the touch, because one may call
    // cancelTouchFromParent at once, and that does nothing unless inTouch_ is true.
    inTouch_ = true;
    takenByParent_ = false;
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::Began, touch);
    if (!takenByParent_) {
        fireTouchEvent(TouchEventType::Began);
    }
    // The touch is claimed even if an ancestor took it over, so that its moves and its end still
    // arrive here and are passed on to the ancestors.
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    if (!inTouch_) {
        return;
    }
    const RefPtr<Widget> keep(this);
    // A page view above may take the touch over here, so it hears the move first.
    propagateTouchEvent(TouchEventType::Moved, touch);
    if (takenByParent_) {
        return;
    }
    // Sliding off drops the highlight and sliding back restores it; Moved is reported in both
    // cases.
    setHighlighted(enabled_ && isTouchInside(touch->getLocation()));
    fireTouchEvent(TouchEventType::Moved);
}

void Widget::onTouchEnded(Touch* touch) {
    if (!inTouch_) {
        return;
    }
    const RefPtr<Widget> keep(this);
    propagateTouchEvent(TouchEventType::Ended, touch);
    // Cleared only after the ancestors were told, so one can still take the touch over at the
    // lift. The call-back then gets Canceled from cancelTouchFromParent and no Ended.
    inTouch_ = false;
    if (takenByParent_) {
        takenByParent_ = false;
        return;
    }
    // Lifted on the widget, which is still there to be tapped: a tap.
    const bool onWidget = touchEnabled_ && enabled_ && isRunning() && isVisibleInTree() &&
                          isTouchInside(touch->getLocation());
    setHighlighted(false);
    fireTouchEvent(onWidget ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Widget::onTouchCancelled(Touch* touch) {
    if (!inTouch_) {
        return;
    }
    const RefPtr<Widget> keep(this);
    propagateTouchEvent(TouchEventType::Canceled, touch);
    inTouch_ = false;
    // After a takeover Canceled was already reported, so only the flag is reset for the next
    // touch.
    if (takenByParent_) {
        takenByParent_ = false;
        return;
    }
    setHighlighted(false);
    fireTouchEvent(TouchEventType::Canceled);
}

void Widget::cancelTouchFromParent() {
    // A second call during the same touch does nothing, so Canceled is reported once. inTouch_
    // stays true, which keeps the later events flowing to the ancestors.
    if (!inTouch_ || takenByParent_) {
        return;
    }
    const RefPtr<Widget> keep(this);
    takenByParent_ = true;
    setHighlighted(false);
    fireTouchEvent(TouchEventType::Canceled);
}

void Widget::interceptTouchEvent(TouchEventType /*type*/, Widget* /*sender*/, Touch* /*touch*/) {}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    if (!propagateTouchEvents_) {
        return;
    }
    // Gathered first and kept alive: an ancestor's handling may change the tree.
    std::vector<RefPtr<Widget>> ancestors;
    for (Node* node = getParent(); node != nullptr; node = node->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(node)) {
            ancestors.emplace_back(widget);
        }
    }
    // Nearest ancestor first. The loop does not stop when one takes the touch over, so those
    // further up hear of it too.
    for (const auto& ancestor : ancestors) {
        ancestor->interceptTouchEvent(type, this, touch);
    }
}

// Holds no reference to the widget. The touch handlers keep one across this call; a new caller
// that uses members afterwards needs its own.
void Widget::fireTouchEvent(TouchEventType type) {
    if (touchCallback_) {
        // A copy: the call-back may replace itself.
        const TouchCallback callback = touchCallback_;
        callback(this, type);
    }
}

// ---- Cloning ----------------------------------------------------------------------------

Widget* Widget::createCloneInstance() const {
    // A subclass that does not override this is cloned as a plain Widget, and its own
    // copySpecialProperties never runs on the copy.
    return Widget::create();
}

void Widget::copySpecialProperties(const Widget& /*source*/) {}

void Widget::copyProperties(const Widget& source) {
    // Must come before customSize_ is copied, because it calls the virtual setContentSize, which
    // stores the source's content size there. For a 64x64 picture with 100x40 asked for,
    // customSize_ is briefly 64x64 and is then put right.
    copyNodeProperties(*this, source);
    ignoreSize_ = source.ignoreSize_;
    customSize_ = source.customSize_;
    touchCallback_ = source.touchCallback_;
    propagateTouchEvents_ = source.propagateTouchEvents_;
    setSwallowTouches(source.swallowTouches_);
    setTouchEnabled(source.touchEnabled_);
    // Assigned directly, since setEnabled would force bright_ to the same value and lose an
    // enabled but dimmed state.
    enabled_ = source.enabled_;
    bright_ = source.bright_;
    copySpecialProperties(source);
    // Follows the special properties because the natural size may depend on the picture or text
    // they bring.
    updateContentSize();
    onPressStateChanged();
}

void Widget::copyClonedChildren(const Widget& source) {
    for (const Node* child : source.getChildren()) {
        if (Node* copy = cloneNode(child)) {
            addChild(copy, child->getLocalZOrder());
        }
    }
}

Widget* Widget::clone() const {
    Widget* copy = createCloneInstance();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->copyProperties(*this);
    copy->copyClonedChildren(*this);
    return copy;
}

// ---- Tree helpers -----------------------------------------------------------------------

Node* findNodeByName(const Node* root, const std::string& name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->getName() == name) {
        return const_cast<Node*>(root);
    }
    for (const Node* child : root->getChildren()) {
        if (Node* found = findNodeByName(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void copyNodeProperties(Node& target, const Node& source) {
    target.setName(source.getName());
    target.setTag(source.getTag());
    target.setAnchorPoint(source.getAnchorPoint());
    target.setContentSize(source.getContentSize());
    target.setPosition(source.getPosition());
    target.setScale(source.getScaleX(), source.getScaleY());
    target.setRotation(source.getRotation());
    target.setOpacity(source.getOpacity());
    target.setColor(source.getColor());
    target.setVisible(source.isVisible());
    target.setLocalZOrder(source.getLocalZOrder());
}

namespace {

Node* cloneOne(const Node& node) {
    if (const auto* widget = dynamic_cast<const Widget*>(&node)) {
        // Returns at once: clone has already copied the children, and the loop below would add
        // them twice.
        return widget->clone();
    }
    Node* copy = nullptr;
    // An exact type match, so a subclass of Sprite is left out with a warning instead of being cut
    // down to a plain Sprite.
    if (typeid(node) == typeid(Sprite)) {
        const auto& sprite = static_cast<const Sprite&>(node);
        Sprite* spriteCopy =
            sprite.getSpriteFrame() != nullptr
                ? Sprite::createWithSpriteFrame(sprite.getSpriteFrame())
                : Sprite::createWithTexture(sprite.getTexture(), sprite.getTextureRect());
        if (spriteCopy != nullptr) {
            spriteCopy->setFlippedX(sprite.isFlippedX());
            spriteCopy->setFlippedY(sprite.isFlippedY());
        }
        copy = spriteCopy;
    } else if (typeid(node) == typeid(LabelAtlas)) {
        const auto& label = static_cast<const LabelAtlas&>(node);
        copy = createInitialised<LabelAtlas>([&](LabelAtlas& labelCopy) {
            return labelCopy.initWithString(label.getString(), label.getTexture(),
                                            label.getItemWidth(), label.getItemHeight(),
                                            label.getStartChar());
        });
    } else if (typeid(node) == typeid(Node)) {
        copy = Node::create();
    } else {
        log(LogLevel::Warning, "ui",
            "clone: a node named \"" + node.getName() + "\" of a kind that cannot be copied " +
                "is left out of the copy");
        // The children of a node left out are lost with it.
        return nullptr;
    }
    if (copy == nullptr) {
        return nullptr;
    }
    // Applied after creation, so the source's size and anchor replace those the new node started
    // with.
    copyNodeProperties(*copy, node);
    for (const Node* child : node.getChildren()) {
        if (Node* childCopy = cloneOne(*child)) {
            copy->addChild(childCopy, child->getLocalZOrder());
        }
    }
    return copy;
}

}  // namespace

Node* cloneNode(const Node* node) {
    return node != nullptr ? cloneOne(*node) : nullptr;
}

}  // namespace engine::ui
