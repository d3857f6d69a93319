#pragma once

#include "screens/PlaceholderPanel.h"

// The rate prompt. Rating gives 100 gold once and ends the prompt for good; dismissing it
// counts towards the same end. Either answer stamps today.
class GameRate : public screens::PlaceholderPanel {
public:
    static constexpr int kRateGold = 100;

    static GameRate* create();
    bool init() override;
    // Not now.
    void continueGame();
    // Rate now.
    void goRate();

private:
    bool answered_ = false;
};
