#pragma once

#include "screens/PlaceholderPanel.h"

// The result of the level that just ended, over the play scene: the next level after a
// win, or another try.
class GameOverLayer : public screens::PlaceholderPanel {
public:
    static GameOverLayer* create();
    bool init() override;
    void enterBtnNextLevel();
    void enterBtnRePlayGame();
};
