#pragma once

#include <functional>
#include <vector>

#include "engine/ui/Widget.h"

namespace engine::ui {

// Pages side by side, one page view wide each, turned by a sideways swipe. A swipe
// longer than the turn threshold (15% of the view's width unless set) turns one page
// and fires the Turning event once; a shorter one, or one past the first or last page,
// snaps back. The snap is animated on the engine's frame updates. A touch that starts on
// a widget inside a page becomes a swipe once the finger has moved sideways more than
// kDragSlop (the pages then follow the finger, less the slop); that widget then gets
// Canceled. Descendants can be touched only inside the
// view's rectangle. Anchored at its lower-left corner; touches are on from creation.
class PageView : public Widget {
public:
    enum class EventType { Turning };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kDragSlop = 10.0f;
    static constexpr float kDefaultTurnFraction = 0.15f;
    static constexpr float kSnapDuration = 0.3f;

    static PageView* create();
    bool init() override;

    // A page must not have a parent yet; it is placed by the view.
    void addPage(Widget* page);
    void insertPage(Widget* page, int index);
    void removePage(Widget* page);
    void removePageAtIndex(int index);
    void removeAllPages();
    int getPageCount() const { return static_cast<int>(pages_.size()); }
    // nullptr when out of range.
    Widget* getPage(int index) const;
    std::vector<Widget*> getPages() const;

    // Turns to a page: animated while the view is in the running scene, at once
    // otherwise. The index is clamped to the pages there are. Fires no event.
    void scrollToPage(int index);
    // Turns at once.
    void setCurrentPageIndex(int index);
    // The page shown or being turned to; -1 without pages.
    int getCurrentPageIndex() const { return pages_.empty() ? -1 : current_; }

    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    // The swipe length that turns a page, in the view's units; 0 means the default share
    // of the width.
    void setTurnThreshold(float units) { turnThreshold_ = units; }
    float getTurnThreshold() const;

    // Where the first page's left edge is, relative to the view (0, or minus a multiple of
    // the width when settled).
    float getScrollOffset() const { return offset_; }
    bool isSnapping() const { return snapping_; }
    bool isDragging() const { return dragging_; }

    void setContentSize(Size size) override;
    void update(float dt) override;
    void onEnter() override;

protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    bool clipsTouches() const override { return true; }

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget& source) override;
    void copyClonedChildren(const Widget& source) override;

private:
    float localX(const Touch& touch) const;
    void beginTracking(const Touch& touch);
    void trackMove(const Touch& touch, Widget* sender);
    void endTracking(const Touch& touch, bool cancelled);
    void snapToCurrent(bool animate);
    void stopSnapping();
    void layoutPages();
    int clampIndex(int index) const;

    std::vector<RefPtr<Widget>> pages_;
    EventCallback eventCallback_;
    int current_ = 0;
    float turnThreshold_ = 0.0f;
    float offset_ = 0.0f;

    bool tracking_ = false;
    bool dragging_ = false;
    float touchStartX_ = 0.0f;
    float dragBase_ = 0.0f;
    float dragOriginX_ = 0.0f;

    bool snapping_ = false;
    float snapFrom_ = 0.0f;
    float snapTo_ = 0.0f;
    float snapElapsed_ = 0.0f;
};

}  // namespace engine::ui
