#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/InputEvent.h"

class Game;

namespace monkey {

// What must hold of the running game after every event it hears and every frame it runs.
// Each call answers the rules broken at that moment, one clear line each (none when all
// hold); what a rule needs from earlier moments (the best stars seen, the play clock, the
// settings file as last read) is kept here.
//
// - The play scene's count of tiles left (imgCount, by picture) is what its board holds:
//   the cells with that picture, and the tile pictures drawn on the board.
// - Gold and every prop's stock are never negative: in memory, in the settings store and
//   in the settings file.
// - A level's stored stars never fall, nor the star total, nor the highest open level.
// - The running scene never holds two panels of one kind. What the game reaches later
//   through a link of its own is there: the purchase wait overlay it will close, the play
//   scene it will credit and redraw.
// - The play scene's clock runs only while play is live: not in the background, not while
//   its scene leaves or the screen changes, not behind a panel, not during the stage
//   banner, not once the stage or the level is over. In the background the frame loop
//   stands still.
// - The settings file always parses as a settings file. It is read again only when its
//   size or time changed, or after a background moment (when the game saves).
class GameInvariants {
public:
    // After the game heard `event` (as the shell handed it over).
    std::vector<std::string> afterEvent(const desktop::InputEvent& event);
    // After a pass of the loop: its frame ran, or the stopped loop skipped it.
    std::vector<std::string> afterFrame();

private:
    enum class Moment { Event, Frame };

    std::vector<std::string> checkAll(Moment moment);
    void checkClock(Moment moment, std::vector<std::string>& broken);
    void checkStars(std::vector<std::string>& broken);
    void checkSettingsFile(std::vector<std::string>& broken);
    // Why play cannot be live on this play scene now; empty when it is.
    std::string whyNotLive(const Game& game) const;

    bool inBackground_ = false;
    bool rereadSettings_ = false;
    std::set<int> modes_;
    // The best star records seen, by game mode: in the store, in memory and in the file.
    struct BestStars {
        std::map<int, std::string> digits;
        std::map<int, int> total;
        std::map<int, int> unlocked;
        std::map<int, std::pair<int, std::string>> last;  // the total and record last read
    };
    BestStars storeStars_;
    BestStars fileStars_;
    std::map<int, int> memoryUnlocked_;
    std::string lastMemoryRecord_;
    int lastMemoryMode_ = 0;
    // The play clock as the last check saw it, on which play scene, and whether play was
    // live then (the frame that follows runs on that state).
    const Game* clockGame_ = nullptr;
    float playedTime_ = 0.0f;
    std::string notLive_;
    // The settings file as last read.
    bool settingsSeen_ = false;
    std::uintmax_t settingsSize_ = 0;
    std::int64_t settingsTime_ = 0;  // nanoseconds
};

}  // namespace monkey
