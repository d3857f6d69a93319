// The monkey's input: what it sends, that it ends, that it plays the same game for the same
// seed, that its aimed taps find their way through the game, and what it counts it saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "desktop/standins/HostStandIn.h"
#include "engine/core/Director.h"
#include "platform/HostCalls.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "tests/tools/monkey/MonkeyTestSupport.h"
#include "tools/monkey/MonkeyScript.h"
#include "tools/monkey/ScreenCoverage.h"

namespace monkeytest {
namespace {

using monkey::ActionKind;
using monkey::MonkeyMix;
using monkey::MonkeyScript;

// The weights of a mix and the script's counts by kind are both indexed by the enum's value.
std::size_t index(ActionKind kind) {
    return static_cast<std::size_t>(kind);
}

// A mix of one kind only.
MonkeyMix only(ActionKind kind) {
    // Only the weights are replaced. The other settings, such as the length of long waits, keep
    // their defaults, and the timing test relies on that.
    MonkeyMix mix;
    mix.weights.fill(0);
    mix.weights[index(kind)] = 1;
    return mix;
}

// Passes until the script ends, without a game behind it.
long passesToEnd(MonkeyScript& script, std::vector<InputEvent>* events = nullptr) {
    // Handed to the script at each pass and not cleared here in between.
    std::vector<InputEvent> out;
    long pass = 0;
    // The limit turns a script that never ends into a failed bound or count instead of a test that
    // hangs.
    for (; pass < 10'000'000; ++pass) {
        // The pass's events are asked for before whether it was the last, so the script has
        // already moved on to this pass when endsAfter is called.
        script.eventsAt(pass, out);
        if (script.endsAfter(pass)) {
            break;
        }
    }
    if (events != nullptr) {
        *events = out;
    }
    // Passes are numbered from 0, so a script that ends after pass 0 took one pass.
    return pass + 1;
}

TEST(MonkeyScriptTimingTest, WaitsLastAFewFramesAndLongWaitsTensOfSeconds) {
    // How many events of one kind to play, and the fewest and most passes they may take together.
    struct Case {
        ActionKind kind;
        long events;
        long fewest;
        long most;
    };
    const MonkeyMix mix;
    // 200 waits must take 200 to 6000 passes, which is 1 to 30 a wait on average. Long waits are
    // given in seconds and turned into passes at 60 a second. Their limits come from a default
    // mix, the same one only() starts from.
    for (const Case& each : {Case{ActionKind::Wait, 200, 200, 200 * 30},
                             Case{ActionKind::LongWait, 5, 5L * mix.longWaitMinSeconds * 60,
                                  5L * mix.longWaitMaxSeconds * 60}}) {
        MonkeyScript script(5, each.events, only(each.kind));
        std::vector<InputEvent> events;
        const long passes = passesToEnd(script, &events);
        EXPECT_GE(passes, each.fewest) << monkey::nameOf(each.kind);
        EXPECT_LE(passes, each.most) << monkey::nameOf(each.kind);
        EXPECT_TRUE(events.empty()) << "a wait sends nothing";
        EXPECT_EQ(script.eventsBegun(), each.events);
        EXPECT_EQ(script.eventsByKind()[index(each.kind)], each.events);
    }
}

TEST(MonkeyScriptTimingTest, EndsAfterTheEventsAskedFor) {
    // With no events to play the script is over at the first pass, even before it has been asked
    // for input.
    MonkeyScript none(1, 0);
    EXPECT_TRUE(none.endsAfter(0));
    for (const long events : {1L, 7L, 300L}) {
        MonkeyScript script(9, events);
        passesToEnd(script);
        EXPECT_EQ(script.eventsBegun(), events);
        const auto& counts = script.eventsByKind();
        // The counts by kind must add up to the total, so an event counted twice or under no kind
        // shows here. The 0L keeps the sum a long.
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0L), events);
    }
}

// --- In the game ---

class MonkeyInGameTest : public GameRunTest {
protected:
    // What one run did. heard and exitDialogUp grow together, so entry i of both belongs to the
    // same event.
    struct Run {
        std::vector<InputEvent> heard;
        // Whether the host's exit dialog was up as each event was heard.
        std::vector<bool> exitDialogUp;
        bool ended = false;  // the game ended on its own
        int pairsCleared = 0;
        bool scriptDone = false;
    };

    // Each run starts from a player's data of its own: none.
    Run run(MonkeyScript& script) {
        // The counter goes up before use, giving data-1, data-2 and so on, so a second run in the
        // same test finds no saves of the first.
        options.dataDir = (folder() / ("data-" + std::to_string(++runs_))).string();
        gEnv = GameEnvironment{};
        Run result;
        // Only compared, never dereferenced, so it may outlive the play scene it points to.
        const Game* lastGame = nullptr;
        int lastPairs = 0;
        // The hooks hold references to the locals of this function, which is sound because runGame
        // returns before they go out of scope.
        desktop::SessionHooks hooks;
        hooks.script = &script;
        hooks.afterEvent = [&](const InputEvent& event) {
            result.heard.push_back(event);
            // A host of another type gives null here and counts as having no dialog up.
            const auto* host = dynamic_cast<desktop::HostStandIn*>(&platform::hostCalls());
            result.exitDialogUp.push_back(host != nullptr &&
                                          host->form() == desktop::HostStandIn::Form::ExitDialog);
        };
        hooks.afterPass = [&](long pass) {
            // As in play(), nothing is drawn, because the tests read state and not pixels.
            engine::director().setFrameTarget(nullptr);
            if (const Game* game = monkey::currentPlayScene()) {
                // Another play scene starts counting from zero again, so its first pairs are not
                // measured against the total of the scene before.
                if (game != lastGame) {
                    lastGame = game;
                    lastPairs = 0;
                }
                // Only rises are added, since the count may also fall within one scene. Readings
                // of 2, 3, 0 and 1 add 2, 1, nothing and 1, so 4 pairs in all.
                if (game->clearedPairs > lastPairs) {
                    result.pairsCleared += game->clearedPairs - lastPairs;
                }
                lastPairs = game->clearedPairs;
            }
            // This and the next line are overwritten at each pass, so after the run they tell how
            // its last pass ended.
            result.scriptDone = script.endsAfter(pass);
            result.ended = engine::director().isEnded();
            // The hook never asks for a stop, unlike the one in play(); ending is left to the
            // script and the game.
            return true;
        };
        EXPECT_EQ(desktop::runGame(options, hooks), 0);
        return result;
    }

private:
    int runs_ = 0;
};

TEST_F(MonkeyInGameTest, EveryTouchEndsEveryTripAwayComesBackAndNothingQuits) {
    MonkeyScript script(21, 800);
    const Run played = run(script);
    EXPECT_TRUE(played.scriptDone);
    EXPECT_FALSE(played.ended) << "the game was quit";
    // Measured against the input events the script sent and not against the 800 it was asked for,
    // as one action can send several, such as the start and the end of a touch.
    EXPECT_EQ(static_cast<long>(played.heard.size()), script.inputEventsSent());

    // A finger not seen before reads as up, because the map's operator[] creates the entry as
    // false.
    std::map<int, bool> down;
    bool away = false;
    // Indexed by the event's kind, with room for the eight kinds of the switch below. A new kind
    // needs a larger array.
    std::array<int, 8> kinds{};
    for (std::size_t i = 0; i < played.heard.size(); ++i) {
        const InputEvent& event = played.heard[i];
        kinds[static_cast<std::size_t>(event.kind)] += 1;
        switch (event.kind) {
            case Kind::TouchBegan:
                EXPECT_FALSE(down[event.finger]) << "event " << i << ": finger already down";
                down[event.finger] = true;
                break;
            case Kind::TouchMoved:
                EXPECT_TRUE(down[event.finger]) << "event " << i << ": a move without a touch";
                break;
            case Kind::TouchEnded:
                EXPECT_TRUE(down[event.finger]) << "event " << i << ": an end without a touch";
                down[event.finger] = false;
                break;
            case Kind::KeyReleased:
                // The window never hands over a key without a name; recordings have none.
                EXPECT_NE(event.key, engine::KeyCode::Unknown) << "event " << i;
                // The dialog as the key found it: up after the event before (only a key
                // opens it). A return on the main menu opens it, and answers nothing.
                EXPECT_FALSE(event.key == engine::KeyCode::Return && i > 0 &&
                             played.exitDialogUp[i - 1])
                    << "event " << i << ": return would answer the exit dialog with quit";
                break;
            // Hovering needs no touch before it and changes none of the state followed here.
            case Kind::Hover:
                break;
            case Kind::Background:
                // Trips must alternate: a second Background before a Foreground fails here, and a
                // Foreground without a trip fails below.
                EXPECT_FALSE(away) << "event " << i;
                away = true;
                break;
            case Kind::Foreground:
                EXPECT_TRUE(away) << "event " << i;
                away = false;
                break;
            case Kind::Quit:
                // Catches a quit sent as input; a game that ends by itself was caught by
                // played.ended above.
                ADD_FAILURE() << "event " << i << ": the monkey quit";
                break;
        }
    }
    EXPECT_FALSE(away) << "the run ended in the background";
    for (const auto& [finger, isDown] : down) {
        EXPECT_FALSE(isDown) << "finger " << finger << " left down";
    }
    // Every kind of input went in.
    for (const Kind kind : {Kind::TouchBegan, Kind::TouchMoved, Kind::TouchEnded, Kind::KeyReleased,
                            Kind::Background, Kind::Foreground}) {
        // Guards the checks above against passing because nothing of a kind was sent. Hover is
        // left out as not required, and Quit because it must not occur.
        EXPECT_GT(kinds[static_cast<std::size_t>(kind)], 0) << static_cast<int>(kind);
    }
}

// One line of text for an event, so that two runs compare as plain strings and a failure prints
// readable values. Coordinates count as equal when their printed forms are.
std::vector<std::string> described(const std::vector<InputEvent>& events) {
    std::vector<std::string> lines;
    for (const InputEvent& event : events) {
        lines.push_back(std::to_string(static_cast<int>(event.kind)) + " " +
                        std::to_string(event.finger) + " " + std::to_string(event.at.x) + "," +
                        std::to_string(event.at.y) + " " +
                        std::to_string(static_cast<int>(event.key)));
    }
    return lines;
}

TEST_F(MonkeyInGameTest, TheSameSeedPlaysTheSameGameAndAnotherSeedAnother) {
    MonkeyScript first(11, 300);
    const std::vector<std::string> once = described(run(first).heard);
    // run() renews gEnv and the data folder but not GameManage, so it is reset between the runs
    // here.
    GameManage::resetForTests();
    // A fresh script with the same seed, since the first has already played its events.
    MonkeyScript second(11, 300);
    const std::vector<std::string> again = described(run(second).heard);
    GameManage::resetForTests();
    MonkeyScript other(12, 300);
    const std::vector<std::string> otherwise = described(run(other).heard);
    EXPECT_EQ(once, again);
    // Without this, a script that ignored its seed would pass the comparison above.
    EXPECT_NE(once, otherwise);
}

TEST_F(MonkeyInGameTest, AimedTapsAloneFindTheWayIntoPlayAndClearPairs) {
    // The chooser's page dots are targets too, and turn away from the one open level.
    MonkeyScript script(4, 800, only(ActionKind::AimedTap));
    const Run played = run(script);
    // Pairs are cleared only in a play scene, so this also shows that the taps got there from the
    // start of the game.
    EXPECT_GT(played.pairsCleared, 5);
    EXPECT_EQ(script.aimlessTaps(), 0);
}

TEST_F(MonkeyInGameTest, RandomTapsAndKeysOnTheExitDialogNeverQuit) {
    // Back on the main menu opens the exit dialog; random taps and other keys go on and on.
    MonkeyMix mix;
    mix.weights.fill(0);
    mix.weights[index(ActionKind::BackKey)] = 1;
    mix.weights[index(ActionKind::RandomTap)] = 6;
    mix.weights[index(ActionKind::OtherKey)] = 3;
    MonkeyScript script(8, 600, mix);
    const Run played = run(script);
    EXPECT_TRUE(played.scriptDone);
    EXPECT_FALSE(played.ended) << "the game was quit";
    // Without a dialog on screen the run would prove nothing about answering it.
    EXPECT_GT(std::count(played.exitDialogUp.begin(), played.exitDialogUp.end(), true), 0)
        << "the exit dialog never came up";
}

// --- Coverage ---

class CoverageTest : public GameRunTest {};

TEST_F(CoverageTest, EachAppearanceCountsOnceWhileItStays) {
    // One object serves all the looks, because it must remember what the look before saw.
    monkey::ScreenCoverage coverage;
    // Holds the node while it is off the scene; without this reference removeFromParent could free
    // it before it is added again.
    engine::RefPtr<GamePause> pause;
    const auto look = [&] { coverage.look(); };
    // Waits for the first screen, then looks twice at the same scene. The steps run on separate
    // passes, so the game moves on between looks.
    play({until([] { return !monkey::screensUnder(&scene()).empty(); }), now(look), now(look),
          now([&] {
              pause = GamePause::create();
              scene().addChild(pause.get());
              look();
          }),
          now(look), now([&] {
              // This look with the pause gone is what separates its two appearances. The same
              // object is added again on the next step and must count as new.
              pause->removeFromParent();
              look();
          }),
          now([&] {
              scene().addChild(pause.get());
              look();
          }),
          now([&] {
              // Set before the panel is made and looked at, so that it counts as lost.
              GameManage::isWin = false;
              scene().addChild(GameOverLayer::create());
              look();
          })});
    // Seven looks were taken after the menu came up, and they count it once.
    EXPECT_EQ(coverage.seen("MainMenuLayer"), 1);
    EXPECT_EQ(coverage.seen("GamePause"), 2);
    // The panel counts under its plain name and again under its outcome, so both rows read 1.
    EXPECT_EQ(coverage.seen("GameOverLayer"), 1);
    EXPECT_EQ(coverage.seen("GameOverLayer (lost)"), 1);
    EXPECT_EQ(coverage.seen("GameOverLayer (won)"), 0);
    // The result panel asks the host for an advert, which stands on the scene as a form.
    EXPECT_EQ(coverage.seen("host: advert"), 1);
    // A screen never shown must be listed, and one that was shown must not.
    const std::vector<std::string> missing = coverage.missing();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "ChooseLayer"), missing.end());
    EXPECT_EQ(std::find(missing.begin(), missing.end(), "GamePause"), missing.end());
    // Every row of the table names its count.
    for (const auto& [name, count] : coverage.table()) {
        EXPECT_EQ(coverage.seen(name), count) << name;
    }
}

}  // namespace
}  // namespace monkeytest
