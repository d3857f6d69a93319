#pragma once

#include <string>

#include "engine/core/Events.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "screens/ScreenLayer.h"

// The start screen: the play button (into the level chooser), the music and sound-effect
// toggles, the rate button and the gold. After its entry it starts the menu music and, a
// moment later, offers the daily gift and the partner-game promotion when they are due.
class MainMenuLayer : public screens::ScreenLayer {
public:
    static constexpr const char* kLayoutFile = "lianliankan_begin.csb";
    static constexpr const char* kMusic = "link_kais_bj1.mp3";
    static constexpr int kLayoutZOrder = 40;
    // The wait after the entry before the daily step, on a gift day and on other days.
    static constexpr float kGiftDelay = 1.2f;
    static constexpr float kAdvertDelay = 0.3f;

    static MainMenuLayer* create();
    // A new scene holding a new main menu; nullptr when the menu cannot be made.
    static engine::Scene* scene();
    bool init() override;

    void enterBtnPlayGame(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onBtnMusic(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onBtnSound(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onBtnRate(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void enterBuy(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // Shows the gold of the player state.
    void refreshProps(engine::Ref* sender);
    void onKeyReleased(engine::KeyCode key);

    void onEnterTransitionDidFinish() override;

    engine::ui::Widget* rootWidget = nullptr;
    engine::ui::TextAtlas* goldLabel = nullptr;

    // Public so that creation helpers can build it; use create().
    MainMenuLayer() = default;

protected:
    ~MainMenuLayer() override;

private:
    // The level of the mode to resume: the first without stars, else the last.
    static int firstLevelToPlay();
    void runDailyStep(bool giftDue, bool helpSeen, bool promotionEnded);
};
