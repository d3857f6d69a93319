#pragma once

#include <cstdint>

#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "screens/ModalPanel.h"

// The result of the level that just ended, over the play scene. It reads the outcome the
// play scene settled (GameManage::isWin, NowStar, TotalScore; the best score is already
// stored), counts the score up, drops the stars of a win one by one, and offers the next
// level after a win, another try, the level chooser, sharing and the leaderboards.
class GameOverLayer : public screens::ModalPanel {
public:
    static constexpr const char* kWinLayoutFile = "win.csb";
    static constexpr const char* kLossLayoutFile = "lianliankan_over.csb";
    static constexpr std::uint8_t kVeilAlpha = 150;
    static constexpr const char* kShareFile = "share.jpg";

    static GameOverLayer* create();
    bool init() override;

    // The count-up of the score, one step a frame.
    void update(float dt) override;

    // The steps of the falling stars; each starts the next when its star lands.
    void playWinStar1();
    void playWinStar2();
    void playWinStar3();
    // The landing shake of the panel.
    void playWinStarEnd();

    // Button handlers: each acts on the end of a touch only. Called without arguments they
    // act as a tap would.
    void enterNextGame(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    void enterBtnRePlayGame(engine::Ref* sender = nullptr,
                            TouchEventType type = TouchEventType::Ended);
    void enterBtnMenu(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    void enterBtnShare(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    void enterBtnLeaderBoard(engine::Ref* sender = nullptr,
                             TouchEventType type = TouchEventType::Ended);

    engine::ui::TextAtlas* scoreLabel = nullptr;
    engine::ui::Widget* resultLayout = nullptr;
    std::int32_t shownScore = 0;
    std::int32_t scoreStep = 0;
    std::int32_t starCount = 0;

    // Public so that creation helpers can build it; use create().
    GameOverLayer() = default;

private:
    engine::ui::Widget* star(int index) const;
    // Shows a star at `scale` and lets it fall to its place after `delay`, then `landed`.
    void dropStar(int index, float scale, float delay, void (GameOverLayer::*landed)());
    void showNumber(const char* name, std::int32_t value);
};
