#pragma once

#include <cstdint>

#include "screens/ModalPanel.h"

// The rate prompt. Rating gives 100 gold once and ends the prompt for good; dismissing it
// counts towards the same end. Either answer stamps today.
class GameRate : public screens::ModalPanel {
public:
    static constexpr const char* kLayoutFile = "lianliankan_rate.csb";
    static constexpr std::uint8_t kVeilAlpha = 100;
    static constexpr int kRateGold = 100;

    static GameRate* create();
    bool init() override;

    // Button handlers: each acts on the end of a touch only. Called without arguments they
    // act as a tap would. The prompt answers once.
    // Not now ("_yes").
    void continueGame(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    // Rate now ("_no").
    void goRate(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);

    // Public so that creation helpers can build it; use create().
    GameRate() = default;
};
