#pragma once

#include "engine/core/Events.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Widget.h"
#include "screens/ScreenLayer.h"

// The level chooser: the catalogue's levels twenty to a page, each shown locked, with its
// stars, or marked as the one to play next, with a dot per page. An open level starts the
// play scene; the back button and the back key return to the main menu. After its entry it
// offers the rate prompt, the promotion or, on the first visit, the help.
class ChooseLayer : public screens::ScreenLayer {
public:
    static constexpr const char* kLayoutFile = "lianliankan_choose.csb";
    static constexpr int kLevelsPerPage = 20;
    static constexpr int kLayoutZOrder = 40;
    // The rate prompt waits until the player has got past this level.
    static constexpr int kRateFromLevel = 5;

    static ChooseLayer* create();
    // A new scene holding a new chooser; nullptr when the chooser cannot be made.
    static engine::Scene* scene();
    bool init() override;

    // Fills the buttons of page currentPage and marks its dot.
    void setBigLevel();
    void pageViewEvent(engine::Ref* sender, engine::ui::PageView::EventType type);
    void enterBtnPlayGame(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onBack(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // The back key returns to the menu; Page Up/Down, the mouse wheel and, while no button
    // is ringed, the left and right arrows turn the page; Tab and the arrows ring the
    // buttons and Enter presses the ringed one.
    void onKeyReleased(engine::KeyCode key);
    // Turns to the page before (-1) or after (+1); false at either end.
    bool turnPage(int step);
    // The level button under a point of the scene on the page shown, or nullptr.
    engine::ui::Widget* levelButtonAt(engine::Vec2 worldPoint) const;
    // Keeps currentPage in step with the page view.
    void update(float dt) override;

    void onEnterTransitionDidFinish() override;

    // The catalogue's level count.
    static int levelCount();
    // Whether level (1-based) can be played: the first, and any whose predecessor was won.
    static bool isLevelOpen(int level);
    // The level a page's slot (both 1-based) stands for.
    static int levelOf(int page, int slot) { return (page - 1) * kLevelsPerPage + slot; }
    // The page (1-based) holding a level button, or 0 when it is on no page.
    int pageOfButton(const engine::Node* button) const;

    engine::ui::PageView* pageView = nullptr;
    engine::ui::Widget* rootWidget = nullptr;
    engine::ui::Widget* currentPanel = nullptr;
    engine::ui::Widget* titleWidget = nullptr;
    int currentPage = 1;
    int pageCount = 1;

    // Public so that creation helpers can build it; use create().
    ChooseLayer() = default;

protected:
    ~ChooseLayer() override = default;

private:
    void placeDots(float dotShift);
    // A tap on a locked level shakes its lock and does nothing else.
    bool onLockedLevelTouch(engine::Touch* touch);
    void goBack();

    // Goes with the probe node it listens on, which the layer owns.
    engine::RefPtr<engine::TouchListener> lockListener_;
};
