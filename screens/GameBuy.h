#pragma once

#include "screens/PlaceholderPanel.h"

// The shop. Closing it lets a paused level run again.
class GameBuy : public screens::PlaceholderPanel {
public:
    static GameBuy* create();
    bool init() override;
    void continueGame();
};
