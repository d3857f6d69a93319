#pragma once

#include "screens/PlaceholderPanel.h"

// The daily gift of 80 gold, taken as it is or after a reward video. Taking it stamps
// today so the main menu offers it again only on another day.
class GameSign : public screens::PlaceholderPanel {
public:
    static constexpr int kGiftGold = 80;

    static GameSign* create();
    bool init() override;
    void continueGame();
    void watchVedio();

private:
    void takeGift();
    bool taken_ = false;
};
