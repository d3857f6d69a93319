/*
 * Lays pages side by side in a row and shifts the row by one shared horizontal offset, so that the
 * current page fills the view. Changes to the pages or the index end in a snap, which either jumps
 * to the page's offset or animates towards it through frame updates. Touches on the view itself
 * and those passed on by children feed the same begin, move and end tracking, which drags the row
 * and then turns at most one page. Scrolling from code raises no event; a swipe that changes the
 * page does.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"

namespace engine::ui {

PageView* PageView::create() {
    return createDefault<PageView>();
}

bool PageView::init() {
    if (!Widget::init()) {
        return false;
    }
    setAnchorPoint({0.0f, 0.0f});
    setTouchEnabled(true);
    return true;
}

void PageView::addPage(Widget* page) {
    insertPage(page, getPageCount());
}

void PageView::insertPage(Widget* page, int index) {
    if (page == nullptr) {
        return;
    }
    // A page with a parent is refused before anything changes, so the child list and pages_ stay
    // in step.
    if (page->getParent() != nullptr) {
        log(LogLevel::Warning, "ui",
            "page view \"" + getName() + "\": page \"" + page->getName() +
                "\" already has a parent and is not added");
        return;
    }
    index = std::clamp(index, 0, getPageCount());
    addChild(page);
    pages_.insert(pages_.begin() + index, RefPtr<Widget>(page));
    // Inserting at or before the current page moves that page one place right, so the index
    // follows it: with page 1 current, an insert at 1 makes it 2. The very first page leaves the
    // index at 0.
    if (index <= current_ && pages_.size() > 1) {
        ++current_;
    }
    snapToCurrent(false);
}

void PageView::removePage(Widget* page) {
    auto it = std::find(pages_.begin(), pages_.end(), RefPtr<Widget>(page));
    if (it != pages_.end()) {
        removePageAtIndex(static_cast<int>(it - pages_.begin()));
    }
}

void PageView::removePageAtIndex(int index) {
    if (index < 0 || index >= getPageCount()) {
        return;
    }
    // This reference keeps the page alive once pages_ has let go of it, until removeChild is done.
    const RefPtr<Widget> page = pages_[static_cast<std::size_t>(index)];
    pages_.erase(pages_.begin() + index);
    removeChild(page.get());
    if (index < current_) {
        --current_;
    }
    // Removing the current page makes its successor current under the same index. If it was the
    // last, the index drops by one: with 3 pages and index 2, it becomes 1.
    current_ = clampIndex(current_);
    snapToCurrent(false);
}

void PageView::removeAllPages() {
    while (!pages_.empty()) {
        removePageAtIndex(getPageCount() - 1);
    }
}

Widget* PageView::getPage(int index) const {
    return index >= 0 && index < getPageCount() ? pages_[static_cast<std::size_t>(index)].get()
                                                : nullptr;
}

std::vector<Widget*> PageView::getPages() const {
    std::vector<Widget*> pages;
    pages.reserve(pages_.size());
    for (const auto& page : pages_) {
        pages.push_back(page.get());
    }
    return pages;
}

int PageView::clampIndex(int index) const {
    // The empty case is split off because std::clamp needs its upper limit not to be below the
    // lower one, and here it would be -1.
    return pages_.empty() ? 0 : std::clamp(index, 0, getPageCount() - 1);
}

void PageView::scrollToPage(int index) {
    current_ = clampIndex(index);
    snapToCurrent(true);
}

void PageView::setCurrentPageIndex(int index) {
    current_ = clampIndex(index);
    snapToCurrent(false);
}

float PageView::getTurnThreshold() const {
    // The default is worked out on each call, so it follows the view's width.
    return turnThreshold_ > 0.0f ? turnThreshold_ : getContentSize().width * kDefaultTurnFraction;
}

void PageView::setContentSize(Size size) {
    Widget::setContentSize(size);
    // The offset depends on the width, so it is recomputed for the current page and a running snap
    // is dropped. During a drag the finger's offset is kept.
    if (!dragging_) {
        stopSnapping();
        offset_ = -static_cast<float>(current_) * getContentSize().width;
    }
    layoutPages();
}

void PageView::layoutPages() {
    const float width = getContentSize().width;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Widget& page = *pages_[i];
        const Size size = page.getContentSize();
        const Vec2 anchor = page.getAnchorPoint();
        // A position places the anchor point, so the scaled anchor distance is added to put the
        // page's left edge at i * width + offset_. With width 300 and offset -300, page 1 starts
        // at 0; if it is 300 wide, unscaled and anchored at 0.5, its x is 150.
        page.setPosition(
            static_cast<float>(i) * width + offset_ + anchor.x * size.width * page.getScaleX(),
            anchor.y * size.height * page.getScaleY());
    }
}

// ---- Snapping ---------------------------------------------------------------------------

void PageView::snapToCurrent(bool animate) {
    const float target = -static_cast<float>(current_) * getContentSize().width;
    // Outside a running scene the row jumps straight to its target, as it does when already there.
    if (!animate || !isRunning() || target == offset_) {
        stopSnapping();
        offset_ = target;
        layoutPages();
        return;
    }
    snapping_ = true;
    // Starting from the present offset lets a new snap take over from a drag or an unfinished snap
    // without a jump.
    snapFrom_ = offset_;
    snapTo_ = target;
    snapElapsed_ = 0.0f;
    scheduleUpdate();
}

void PageView::stopSnapping() {
    if (snapping_) {
        snapping_ = false;
        unscheduleUpdate();
    }
}

void PageView::update(float dt) {
    if (!snapping_) {
        unscheduleUpdate();
        return;
    }
    snapElapsed_ += std::max(0.0f, dt);
    const float t = std::min(1.0f, snapElapsed_ / kSnapDuration);
    // Fast at first, settling gently onto the page.
    const float eased = std::sin(t * std::numbers::pi_v<float> / 2.0f);
    // Halfway through the time the sine is about 0.71, so 71 percent of the way is done. The last
    // step assigns the target itself, which leaves no rounding error for the equality test in
    // snapToCurrent.
    offset_ = t >= 1.0f ? snapTo_ : snapFrom_ + (snapTo_ - snapFrom_) * eased;
    layoutPages();
    if (t >= 1.0f) {
        stopSnapping();
    }
}

void PageView::onEnter() {
    Widget::onEnter();
    // Leaving the tree with cleanup drops the frame updates of a snap under way.
    if (snapping_) {
        scheduleUpdate();
    }
}

// ---- Swiping ----------------------------------------------------------------------------

float PageView::localX(const Touch& touch) const {
    return convertToNodeSpace(touch.getLocation()).x;
}

void PageView::beginTracking(const Touch& touch) {
    tracking_ = true;
    dragging_ = false;
    touchStartX_ = localX(touch);
}

void PageView::trackMove(const Touch& touch, Widget* sender) {
    if (!tracking_ || pages_.empty()) {
        return;
    }
    const float dx = localX(touch) - touchStartX_;
    if (!dragging_) {
        // Small movements do not count as a drag, so a slightly unsteady tap leaves the pages and
        // the sender's touch alone.
        if (std::fabs(dx) <= kDragSlop) {
            return;
        }
        dragging_ = true;
        stopSnapping();
        // The slop is the finger's to spend: the pages start moving from where they are.
        dragBase_ = offset_;
        // Moving the origin by the slop in the drag's direction means the row shifts only by the
        // distance beyond it, without a leap on the first move.
        dragOriginX_ = touchStartX_ + (dx > 0.0f ? kDragSlop : -kDragSlop);
        if (sender != nullptr) {
            sender->cancelTouchFromParent();
        }
    }
    const float width = getContentSize().width;
    // With 3 pages of width 300 the offset stays between -600 and 0, so the row cannot be dragged
    // past its first or last page.
    const float lowest = -static_cast<float>(getPageCount() - 1) * width;
    offset_ = std::clamp(dragBase_ + localX(touch) - dragOriginX_, lowest, 0.0f);
    layoutPages();
}

void PageView::endTracking(const Touch& touch, bool cancelled) {
    if (!tracking_) {
        return;
    }
    tracking_ = false;
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    // The distance runs from the first touch and includes the slop. With a threshold of 150, a
    // swipe of -160 on page 1 goes to page 2; on the last page the clamp keeps the index, and no
    // event follows.
    const float dx = localX(touch) - touchStartX_;
    const int before = current_;
    if (!cancelled) {
        if (dx <= -getTurnThreshold()) {
            current_ = clampIndex(current_ + 1);
        } else if (dx >= getTurnThreshold()) {
            current_ = clampIndex(current_ - 1);
        }
    }
    // A cancelled or too short swipe also comes through here and glides back to the page it left.
    snapToCurrent(true);
    if (current_ != before && eventCallback_) {
        // The handler may release the view or replace the callback, so both are held by local
        // copies during the call. Tracking has ended and the index is already new by then.
        const RefPtr<PageView> keep(this);
        const EventCallback callback = eventCallback_;
        callback(this, EventType::Turning);
    }
}

bool PageView::onTouchBegan(Touch* touch) {
    if (!Widget::onTouchBegan(touch)) {
        return false;
    }
    beginTracking(*touch);
    return true;
}

void PageView::onTouchMoved(Touch* touch) {
    const RefPtr<PageView> keep(this);
    Widget::onTouchMoved(touch);
    trackMove(*touch, nullptr);
}

void PageView::onTouchEnded(Touch* touch) {
    const RefPtr<PageView> keep(this);
    Widget::onTouchEnded(touch);
    endTracking(*touch, false);
}

void PageView::onTouchCancelled(Touch* touch) {
    const RefPtr<PageView> keep(this);
    Widget::onTouchCancelled(touch);
    endTracking(*touch, true);
}

// Handles touches that reach the view through a child. The sender matters only for moves, where it
// loses its touch once a drag begins.
void PageView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    switch (type) {
        case TouchEventType::Began:
            beginTracking(*touch);
            break;
        case TouchEventType::Moved:
            trackMove(*touch, sender);
            break;
        case TouchEventType::Ended:
            endTracking(*touch, false);
            break;
        case TouchEventType::Canceled:
            endTracking(*touch, true);
            break;
    }
}

// ---- Cloning ----------------------------------------------------------------------------

Widget* PageView::createCloneInstance() const {
    return PageView::create();
}

void PageView::copySpecialProperties(const Widget& source) {
    const auto& view = static_cast<const PageView&>(source);
    eventCallback_ = view.eventCallback_;
    turnThreshold_ = view.turnThreshold_;
}

void PageView::copyClonedChildren(const Widget& source) {
    const auto& view = static_cast<const PageView&>(source);
    for (const Node* child : view.getChildren()) {
        const bool isPage = std::any_of(view.pages_.begin(), view.pages_.end(),
                                        [child](const auto& page) { return page.get() == child; });
        if (!isPage) {
            if (Node* copy = cloneNode(child)) {
                addChild(copy, child->getLocalZOrder());
            }
        }
    }
    // Pages go through addPage so that the clone's pages_ is filled along with its children; the
    // loop above skips them to avoid copying them twice.
    for (const auto& page : view.pages_) {
        if (Widget* copy = page->clone()) {
            addPage(copy);
        }
    }
    // The index is set after the pages exist, since clamping against an empty list would give 0.
    current_ = clampIndex(view.current_);
    snapToCurrent(false);
}

}  // namespace engine::ui
