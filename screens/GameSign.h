#pragma once

#include <cstdint>

#include "screens/ModalPanel.h"

// The daily gift of 80 gold, taken as it is or after a reward video. Taking it stamps
// today so the main menu offers it again only on another day. Nothing under it takes a
// touch while it is open.
class GameSign : public screens::ModalPanel {
public:
    static constexpr const char* kLayoutFile = "lianliankan_sign.csb";
    static constexpr std::uint8_t kVeilAlpha = 100;
    static constexpr int kGiftGold = 80;

    static GameSign* create();
    bool init() override;

    // Button handlers: each acts on the end of a touch only. Called without arguments they
    // act as a tap would. A gift is taken once, however many taps reach the panel.
    void continueGame(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    void watchVedio(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    // The video button works only while the host has a video ready.
    void refreshVideoAds(engine::Ref* sender = nullptr);

    // Public so that creation helpers can build it; use create().
    GameSign();

protected:
    ~GameSign() override;

private:
    void takeGift(bool withVideo);

    engine::ui::Widget* videoButton_ = nullptr;
};
