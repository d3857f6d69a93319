#pragma once

#include <cstdint>

#include "screens/ModalPanel.h"

// The pause panel over the play scene: resume, restart, leave to the level chooser, help,
// and the music and sound switches. The opener has set GameManage::GameState to false;
// only resuming sets it true again, so the level's clock stands still meanwhile.
class GamePause : public screens::ModalPanel {
public:
    static constexpr const char* kLayoutFile = "lianliankan_pause.csb";
    static constexpr std::uint8_t kVeilAlpha = 180;

    static GamePause* create();
    bool init() override;

    // Button handlers: each acts on the end of a touch only. Called without arguments they
    // act as a tap would.
    void continueGame(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    void enterBtnRePlayGame(engine::Ref* sender = nullptr,
                            TouchEventType type = TouchEventType::Ended);
    void enterBtnMenu(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    void enterBtnShare(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    // The switches need their button as the sender: its pictures show the new state.
    void onBtnMusic(engine::Ref* sender, TouchEventType type);
    void onBtnSound(engine::Ref* sender, TouchEventType type);

    // Public so that creation helpers can build it; use create().
    GamePause() = default;
};
