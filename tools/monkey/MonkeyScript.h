#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "desktop/InputEvent.h"
#include "engine/core/Geometry.h"

namespace monkey {

// What the monkey does, one "event" each.
enum class ActionKind {
    AimedTap,        // on something that takes a touch: a button, a tile, a form's button
    PairTap,         // the second tap of a removable pair of tiles, right after the first
    DoubleTap,       // an aimed tap twice over, in the same frame or the next
    RandomTap,       // anywhere on the screen
    TwoFingers,      // a second finger down and up while the first is down
    Swipe,           // down, several moves over a few frames, up
    BackKey,         // Escape, the phone's back key
    OtherKey,        // Return, Backspace or Menu
    BackgroundPair,  // the app goes to the background and comes back some frames later
    Wait,            // a few frames
    LongWait,        // tens of seconds: clocks run out, videos end, results come
};
inline constexpr std::size_t kActionKinds = 11;
const char* nameOf(ActionKind kind);

// How often each kind is chosen, in parts of the sum. A pair tap is never chosen so: it
// follows an aimed tap on the first tile of a removable pair, pairFollowPercent times in a
// hundred.
struct MonkeyMix {
    std::array<int, kActionKinds> weights{{46, 0, 4, 8, 2, 7, 4, 3, 2, 22, 1}};
    int pairFollowPercent = 85;
    // Of aimed taps on a board in play: on the first tile of a removable pair, on any free
    // tile; the rest go to the screen's buttons.
    int pairPercent = 65;
    int freeTilePercent = 15;
    // Levels on which the monkey looks for no pairs, so that the clock runs out: its taps on
    // the board then go to any free tile, idleFreeTilePercent times in a hundred.
    int idleLevelPercent = 30;
    int idleFreeTilePercent = 85;
    int longWaitMinSeconds = 10;
    int longWaitMaxSeconds = 45;
};

// An input script that plays like a monkey with a purpose: it looks at the running scene
// before each move and taps what can be touched there (visible, enabled buttons and
// widgets of the topmost panel or screen, free tiles and removable pairs of the board, the
// buttons of the host's forms and of the purchase confirm form), and mixes in random taps,
// swipes, keys, trips to the background, short waits and now and then long ones. Its
// choices come from a generator of its own seeded with `seed`; the game's deals use rand(),
// which it never touches. It never quits the game: no touch of its ends on the exit
// dialog's quit button, it presses no Return while that dialog is open, and it sends no quit.
class MonkeyScript final : public desktop::InputScript {
public:
    MonkeyScript(std::uint64_t seed, long events, MonkeyMix mix = {});

    void eventsAt(long pass, std::vector<desktop::InputEvent>& out) override;
    bool endsAfter(long pass) const override;

    // Events begun so far, in all and by kind.
    long eventsBegun() const { return begun_; }
    const std::array<long, kActionKinds>& eventsByKind() const { return byKind_; }
    // Input events handed to the shell so far (touches, keys, moments).
    long inputEventsSent() const { return sent_; }
    // Aimed taps that found nothing to aim at and waited instead.
    long aimlessTaps() const { return aimless_; }

private:
    using Event = desktop::InputEvent;
    // The events of one pass.
    using Step = std::vector<Event>;

    void planNext();
    void planTap(engine::Vec2 at, int finger = 0);
    void planAimedTap();
    void planRandomTap();
    void planTwoFingers();
    void planSwipe();
    void planKey(bool back);
    void planBackground();
    void planWait(int passes);
    void pause(int passes);
    ActionKind chooseKind();
    int between(int low, int high);
    engine::Vec2 randomPoint();
    engine::Vec2 jitter(engine::Vec2 at, float by);
    void count(ActionKind kind);

    std::mt19937_64 random_;
    long events_;
    MonkeyMix mix_;
    std::deque<Step> steps_;
    long begun_ = 0;
    long sent_ = 0;
    long aimless_ = 0;
    std::array<long, kActionKinds> byKind_{};
    bool ended_ = false;
    // The next tap planned is tapped twice.
    bool doubleNext_ = false;
    // The partner of a tile just tapped, when the tap was the first of a removable pair.
    bool pairPending_ = false;
    engine::Vec2 partner_{};
    // The play scene the monkey last tapped on, and whether it plays that level idly.
    const void* level_ = nullptr;
    bool idle_ = false;
};

}  // namespace monkey
