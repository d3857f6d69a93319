#pragma once

#include "screens/PlaceholderPanel.h"

// The help page: how tiles are matched and what the props do. Closing it leaves the
// screen below as it was (a paused level stays paused).
class GameDesc : public screens::PlaceholderPanel {
public:
    static GameDesc* create();
    bool init() override;
    void continueGame();
};
