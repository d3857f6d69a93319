#pragma once

#include <cstdint>

#include "screens/ModalPanel.h"

// The partner-game promotion. Either answer stamps today; following it, or dismissing it
// for the third time, ends the offer for good. Nothing under it takes a touch while it is
// open.
class GameAds : public screens::ModalPanel {
public:
    static constexpr const char* kLayoutFile = "lianliankan_ads.csb";
    static constexpr std::uint8_t kVeilAlpha = 100;

    static GameAds* create();
    bool init() override;

    // Button handlers: each acts on the end of a touch only. Called without arguments they
    // act as a tap would. The panel answers once.
    // Follow the invitation.
    void enterBtnNewGame(engine::Ref* sender = nullptr,
                         TouchEventType type = TouchEventType::Ended);
    // Not now.
    void continueGame(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);

    // Public so that creation helpers can build it; use create().
    GameAds() = default;
};
