#pragma once

#include <cstdint>

#include "screens/ModalPanel.h"

// The help page: how tiles are matched and what the props do. Any tap closes it, and
// closing it leaves the screen below as it was (a paused level stays paused).
class GameDesc : public screens::ModalPanel {
public:
    static constexpr const char* kLayoutFile = "desc.csb";
    static constexpr const char* kTallPicture = "ZY_labelX.jpg";
    static constexpr std::uint8_t kVeilAlpha = 100;

    static GameDesc* create();
    bool init() override;

    // The close button's handler: acts on the end of a touch only. Called without
    // arguments it acts as a tap would.
    void continueGame(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);

    // Public so that creation helpers can build it; use create().
    GameDesc() = default;
};
