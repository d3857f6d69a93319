#pragma once

#include "screens/PlaceholderPanel.h"

// The partner-game promotion. Either answer stamps today; following it, or dismissing it
// for the third time, ends the offer for good.
class GameAds : public screens::PlaceholderPanel {
public:
    static GameAds* create();
    bool init() override;
    void enterBtnNewGame();
    void continueGame();

private:
    bool answered_ = false;
};
