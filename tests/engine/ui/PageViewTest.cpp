/*
 * Drives a page view with simulated touches and stepped frames, then checks its page index, scroll
 * offset and turn events. The fixture puts a three-page view into the running scene, records the
 * button's events in a log and counts turns through a listener. A swipe changes the index on
 * release, while the offset reaches its new value over later frames, so tests look at the index at
 * once and at the offset after settling. The offset is zero or negative: page i is at rest in view
 * when it equals -i times the view's width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Vec2;
using engine::ui::Button;
using engine::ui::PageView;
using engine::ui::Panel;
using Strings = std::vector<std::string>;

// A page view 720 wide and 600 high with its lower-left corner at (0, 300), holding three
// full-size pages; page 0 has a 100 × 50 button in its middle, at (360, 600) on screen.
class PageViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePicture("button.png", drawtest::solid(100, 50, {255, 0, 0, 255}).get());
        view = PageView::create();
        view->setName("pages");
        view->setContentSize({720, 600});
        view->setPosition(0, 300);
        for (int i = 0; i < 3; ++i) {
            auto* page = Panel::create();
            page->setName("page" + std::to_string(i));
            page->setContentSize({720, 600});
            view->addPage(page);
        }
        button = Button::create("button.png");
        button->setName("button");
        button->setPosition(360, 300);
        view->getPage(0)->addChild(button);
        scene()->addChild(view);
        log.listen(button);
        // Checks the sender and type on each call as well as counting, so a test that expects no
        // turn only has to find the count unchanged.
        view->addEventListener([this](engine::Ref* sender, PageView::EventType type) {
            EXPECT_EQ(sender, view);
            EXPECT_EQ(type, PageView::EventType::Turning);
            ++turns;
        });
    }

    // Steps past the end of a snap. The cast drops a fraction of a frame, and the two extra frames
    // make up for it, so offsets can then be compared with their final values.
    void settle() { stepFrames(static_cast<int>(PageView::kSnapDuration * 60.0f) + 2); }

    // The scene holds the view and page 0 holds the button; the fixture never releases either, so
    // these pointers are good only while the view stays in the scene.
    PageView* view = nullptr;
    Button* button = nullptr;
    uitest::EventLog log;
    int turns = 0;
};

TEST_F(PageViewTest, PagesLieSideBySideFromTheFirst) {
    EXPECT_EQ(view->getPageCount(), 3);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view->getPage(i)->getPosition(), Vec2(720.0f * static_cast<float>(i), 0));
    }
    EXPECT_EQ(view->getPage(3), nullptr);
    EXPECT_EQ(view->getPage(-1), nullptr);
}

// The event belongs to the release, not to the end of the snap: the count is already 1 while the
// pages still move and stays 1 after they settle. The swipe back then brings it to 2.
TEST_F(PageViewTest, ASwipeTurnsOnePageAndFiresTheEventOnce) {
    swipe({600, 500}, {200, 500});
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(view->isSnapping());
    settle();
    EXPECT_FALSE(view->isSnapping());
    EXPECT_FLOAT_EQ(view->getScrollOffset(), -720.0f);
    EXPECT_FLOAT_EQ(view->getPage(1)->getPositionX(), 0.0f);
    EXPECT_EQ(turns, 1);

    swipe({200, 500}, {600, 500});
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_FLOAT_EQ(view->getScrollOffset(), 0.0f);
    EXPECT_EQ(turns, 2);
}

TEST_F(PageViewTest, TheSnapIsAnimatedOverTheFramesThatFollow) {
    swipe({600, 500}, {400, 500});  // released 200 to the left
    // The pages trail the finger by the slop, because the distance used up in recognising the drag
    // is not scrolled. This is the offset from which the snap starts.
    const float released = -200.0f + PageView::kDragSlop;
    EXPECT_FLOAT_EQ(view->getScrollOffset(), released);
    stepFrames(9);  // half the snap
    const float halfway = view->getScrollOffset();
    EXPECT_LT(halfway, released);
    EXPECT_GT(halfway, -720.0f);
    settle();
    EXPECT_FLOAT_EQ(view->getScrollOffset(), -720.0f);
}

TEST_F(PageViewTest, PagesFollowTheFingerWhileDragging) {
    press({600, 500});
    drag({550, 500});
    drag({500, 500});
    EXPECT_TRUE(view->isDragging());
    EXPECT_FLOAT_EQ(view->getScrollOffset(), -100.0f + PageView::kDragSlop);
    // Page 1 rests at 720, so a finger moved 100 to the left puts it at 620 plus the slop.
    EXPECT_FLOAT_EQ(view->getPage(1)->getPositionX(), 620.0f + PageView::kDragSlop);
    // The finger comes back but is still 40 left of the press, so the offset is measured from the
    // press point and not added up from step to step.
    drag({560, 500});
    EXPECT_FLOAT_EQ(view->getScrollOffset(), -40.0f + PageView::kDragSlop);
    drag({700, 500});  // not right of the first page
    EXPECT_FLOAT_EQ(view->getScrollOffset(), 0.0f);
    release({500, 500});
}

TEST_F(PageViewTest, AShortDragSnapsBackWithoutAnEvent) {
    // Five units short of the distance that turns a page, taken from the view itself so that the
    // test follows a change of threshold.
    const float shortOfTheThreshold = view->getTurnThreshold() - 5.0f;
    swipe({600, 500}, {600 - shortOfTheThreshold, 500});
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    settle();
    EXPECT_FLOAT_EQ(view->getScrollOffset(), 0.0f);
    EXPECT_EQ(turns, 0);
}

TEST_F(PageViewTest, SwipingPastTheFirstOrLastPageSnapsBack) {
    swipe({200, 500}, {600, 500});
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_FLOAT_EQ(view->getScrollOffset(), 0.0f);

    // Sets the index without firing the event; the final count of 0 covers this call as well as
    // both swipes.
    view->setCurrentPageIndex(2);
    swipe({600, 500}, {100, 500});
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_FLOAT_EQ(view->getScrollOffset(), -1440.0f);
    EXPECT_EQ(turns, 0);
}

TEST_F(PageViewTest, ALongSwipeStillTurnsOnlyOnePage) {
    // Covers 700 of the 720 units of a page's width, and the index still moves by one.
    swipe({710, 500}, {10, 500}, 20);
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(turns, 1);
}

TEST_F(PageViewTest, ACancelledSwipeSnapsBack) {
    press({600, 500});
    // A move of 400 to the left turns the page when it ends in a release, as the swipe tests show;
    // here the cancel must leave the index alone.
    drag({200, 500});
    input().touchCancelled(1, {200, 500});
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_EQ(turns, 0);
}

TEST_F(PageViewTest, ASwipeStartingOnAButtonTurnsThePageAndCancelsTheButton) {
    // Starts at the button's centre. Once the drag passes the slop the view takes the touch over,
    // so the button gets a cancel in place of an end and drops its highlight.
    swipe({360, 600}, {60, 600});
    EXPECT_EQ(log.events, (Strings{"button.began", "button.canceled"}));
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(PageViewTest, ATapOnAButtonInAPageIsTheButtonsAlone) {
    press({360, 600});
    drag({365, 602});  // within the slop
    release({365, 602});
    EXPECT_EQ(log.events, (Strings{"button.began", "button.moved", "button.ended"}));
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_EQ(turns, 0);
}

// Callers can read the new index straight after the call, though the pages are still on their way.
// Turns made by code are not reported to the listener; turns made by a finger are.
TEST_F(PageViewTest, ScrollToPageTurnsAtOnceInIndexAndAnimatesWithoutAnEvent) {
    view->scrollToPage(2);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_TRUE(view->isSnapping());
    settle();
    EXPECT_FLOAT_EQ(view->getScrollOffset(), -1440.0f);
    EXPECT_EQ(turns, 0);
}

TEST_F(PageViewTest, ScrollToPageClampsTheIndex) {
    view->scrollToPage(99);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    view->scrollToPage(-4);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
}

// The view never joins the scene, so the offset must be right without a single frame being
// stepped: three pages of 300 give -900.
TEST_F(PageViewTest, OutsideTheRunningSceneScrollToPageJumps) {
    // Screens turn their page view while they are being built.
    auto* loose = PageView::create();
    loose->setContentSize({300, 100});
    for (int i = 0; i < 4; ++i) {
        auto* page = Panel::create();
        page->setContentSize({300, 100});
        loose->addPage(page);
    }
    loose->scrollToPage(3);
    EXPECT_FALSE(loose->isSnapping());
    EXPECT_FLOAT_EQ(loose->getScrollOffset(), -900.0f);
    EXPECT_FLOAT_EQ(loose->getPage(3)->getPositionX(), 0.0f);
}

TEST_F(PageViewTest, WidgetsOfPagesOutsideTheViewCannotBeTouched) {
    // A narrower view: page 1's button lies right of the view's edge.
    view->setContentSize({300, 600});
    auto* hidden = Button::create("button.png");
    hidden->setName("hidden");
    hidden->setPosition(150, 300);  // at x 450 on screen while page 0 shows
    log.listen(hidden);
    view->getPage(1)->addChild(hidden);
    tap({450, 600});
    EXPECT_TRUE(log.events.empty());
    view->setCurrentPageIndex(1);
    // Page 0 now lies at x -300, so its own button covers 10 to 110 and this tap at 150 reaches
    // only the hidden one.
    tap({150, 600});
    EXPECT_EQ(log.events, (Strings{"hidden.began", "hidden.ended"}));
}

TEST_F(PageViewTest, ATurnWhileTheSnapRunsStartsFromWhereThePagesAre) {
    swipe({600, 500}, {300, 500});
    stepFrames(5);
    // Taken in mid-snap, when the index is already 1 but the pages have not arrived. The new drag
    // must carry on from this offset without a jump.
    const float during = view->getScrollOffset();
    press({400, 500});
    drag({380, 500});  // past the slop: the snap stops and the drag takes over
    EXPECT_FALSE(view->isSnapping());
    EXPECT_NEAR(view->getScrollOffset(), during - (20.0f - PageView::kDragSlop), 0.01f);
    drag({100, 500});
    // The turn counts from index 1, not from the page that fills most of the view, so this release
    // leads to page 2.
    release({100, 500});
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(turns, 2);
}

TEST_F(PageViewTest, InsertingAndRemovingPagesKeepsTheCurrentPage) {
    view->setCurrentPageIndex(1);
    Panel* first = Panel::create();
    first->setContentSize({720, 600});
    // Inserting in front of the current page raises the index from 1 to 2, so the same page stays
    // in view at x 0; removing that page again lowers it to 1.
    view->insertPage(first, 0);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(view->getPage(2)->getName(), "page1");
    EXPECT_FLOAT_EQ(view->getPage(2)->getPositionX(), 0.0f);
    view->removePageAtIndex(0);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(view->getPage(1)->getName(), "page1");
    view->removeAllPages();
    EXPECT_EQ(view->getPageCount(), 0);
    // With no pages left the index is -1, and a swipe must cope with that.
    EXPECT_EQ(view->getCurrentPageIndex(), -1);
    swipe({600, 500}, {100, 500});  // nothing to turn
    EXPECT_EQ(turns, 0);
}

TEST_F(PageViewTest, APageWithAParentIsRefused) {
    auto* other = Panel::create();
    scene()->addChild(other);
    view->addPage(other);
    EXPECT_EQ(view->getPageCount(), 3);
    EXPECT_EQ(logLinesContaining("already has a parent"), 1u);
}

TEST_F(PageViewTest, AHandlerMayRemoveTheViewWhenThePageTurns) {
    // The fixture's listener counts too, so the final count of 1 needs this one to take its place.
    view->addEventListener([this](engine::Ref*, PageView::EventType) {
        ++turns;
        view->removeFromParent();
    });
    swipe({600, 500}, {200, 500});
    // Drops references still waiting in the pool, so the view may be gone from here on. What
    // follows must not touch it; settle() reads only a constant of the class.
    engine::drainAutoreleasePool();
    settle();
    EXPECT_EQ(turns, 1);
}

TEST_F(PageViewTest, ACloneHasCopiesOfThePagesAtTheSamePlace) {
    view->setCurrentPageIndex(1);
    auto* copy = static_cast<PageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getPageCount(), 3);
    EXPECT_EQ(copy->getCurrentPageIndex(), 1);
    for (int i = 0; i < 3; ++i) {
        // The pages must be separate objects with equal names and positions; the position check
        // also shows that the copy is scrolled to page 1.
        EXPECT_NE(copy->getPage(i), view->getPage(i));
        EXPECT_EQ(copy->getPage(i)->getName(), view->getPage(i)->getName());
        EXPECT_EQ(copy->getPage(i)->getPosition(), view->getPage(i)->getPosition());
    }
    EXPECT_NE(copy->findChildByName<Button>("button"), nullptr);
}

}  // namespace
