#pragma once

#include "screens/PlaceholderPanel.h"

// The pause panel over the play scene: resume or restart the level. The opener has set
// GameManage::GameState to false; resuming sets it true again.
class GamePause : public screens::PlaceholderPanel {
public:
    static GamePause* create();
    bool init() override;
    void continueGame();
    void enterBtnRePlayGame();
};
