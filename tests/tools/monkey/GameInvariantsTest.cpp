// Each invariant caught breaking on the real game, broken on purpose, and quiet on the game
// as it plays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/draw/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "screens/ChooseLayer.h"
#include "screens/GameAds.h"
#include "screens/GameBuy.h"
#include "screens/GameDesc.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "screens/GameRate.h"
#include "screens/GameSign.h"
#include "screens/MainMenuLayer.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "screens/SceneChange.h"
#include "state/SettingsKeys.h"
#include "tests/tools/monkey/MonkeyTestSupport.h"
#include "tools/monkey/GameInvariants.h"
#include "tools/monkey/MonkeyScript.h"

namespace monkeytest {
namespace {

namespace keys = settings_keys;
using monkey::GameInvariants;

// Plays the game pass by pass and asks one GameInvariants object, after a frame or an input event,
// which rules are broken. A test hands play() a list of steps: a step that returns false is called
// again at the next pass, and one that returns true gives way to the next. quietFor shows that
// there is no complaint before caught does the damage or caughtWithin waits for it. The checks
// remember earlier values, so a fall or a backward clock is measured from the last check;
// freshChecks drops that memory after a deliberate change.
class GameInvariantsTest : public GameRunTest {
protected:
    // Checks after this pass's frame and at every pass to come, `frames` in all; none may
    // find anything.
    Step quietFor(int frames) {
        // The lambda is not mutable and may be copied with its step, so the count lives behind a
        // shared pointer and carries on from pass to pass.
        auto left = std::make_shared<int>(frames);
        return [this, left] {
            const std::vector<std::string> broken = invariants.afterFrame();
            EXPECT_TRUE(broken.empty()) << joined(broken);
            // The check comes before the count: quietFor(30) makes 30 checks and gives way on the
            // thirtieth. A request for 0 frames would still check once.
            return --*left <= 0;
        };
    }
    // Breaks the game now and checks at once: what breaks must be named.
    Step caught(std::function<void()> breakIt, std::string expected) {
        // The step runs after this method has returned, so the fault and the text are captured by
        // value. No frame runs between the damage and the check, which gives the game no chance to
        // act on the bad value first.
        return [this, breakIt, expected] {
            breakIt();
            const std::vector<std::string> broken = invariants.afterFrame();
            EXPECT_TRUE(mentions(broken, expected)) << "expected \"" << expected << "\", found\n"
                                                    << joined(broken);
            return true;
        };
    }
    // Checks at every pass until one names `expected` (within `frames` passes).
    Step caughtWithin(int frames, std::string expected) {
        auto left = std::make_shared<int>(frames);
        return [this, left, frames, expected] {
            if (mentions(invariants.afterFrame(), expected)) {
                return true;
            }
            // With 5 frames the fifth miss brings the count to 0. The step then fails the test and
            // returns true, so the list moves on instead of checking for ever.
            if (--*left <= 0) {
                ADD_FAILURE() << "nothing named \"" << expected << "\" in " << frames << " frames";
                return true;
            }
            return false;
        };
    }
    std::function<void(const InputEvent&)> checkingEvents() {
        return [this](const InputEvent& event) {
            const std::vector<std::string> broken = invariants.afterEvent(event);
            EXPECT_TRUE(broken.empty()) << joined(broken);
        };
    }
    // A fresh set of checks, seeing the game as it is now.
    void freshChecks() { invariants = GameInvariants{}; }

    GameInvariants invariants;
    std::vector<std::string> heard;  // what the checks after events found
};

TEST_F(GameInvariantsTest, StayQuietWhileTheMonkeyPlaysFromLaunch) {
    monkey::MonkeyScript monkey(3, 1000);
    long frames = 0;
    desktop::SessionHooks hooks;
    hooks.script = &monkey;
    hooks.afterEvent = checkingEvents();
    hooks.afterPass = [&](long) {
        engine::director().setFrameTarget(nullptr);
        ++frames;
        const std::vector<std::string> broken = invariants.afterFrame();
        EXPECT_TRUE(broken.empty()) << "after frame " << frames << ":\n" << joined(broken);
        // True asks for another pass, so the run stops at the first broken frame and reports it
        // once.
        return broken.empty();
    };
    EXPECT_EQ(desktop::runGame(options, hooks), 0);
    EXPECT_TRUE(monkey.endsAfter(frames)) << "the game ended before the monkey did";
    // It got somewhere: levels were played.
    EXPECT_GT(monkey.eventsByKind()[static_cast<std::size_t>(monkey::ActionKind::PairTap)], 0);
}

// --- The board against its count of tiles left ---

struct BoardFault {
    const char* name;
    std::function<void(Game&)> breakIt;
    const char* expected;
};

// The first cell that holds a tile.
int firstTile(const Game& game) {
    for (int cell = 0; cell < game.cellCount(); ++cell) {
        if (game.mapNodes[static_cast<std::size_t>(cell)]->imgid != 0) {
            return cell;
        }
    }
    // Reached when the board has no tiles. The faults below use the result without looking at it,
    // so they must run while tiles are left; their test waits for boardLive first.
    return -1;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoardFault.
void PrintTo(const BoardFault& fault, std::ostream* out) {
    *out << fault.name;
}

class BoardInvariantTest : public GameInvariantsTest,
                           public ::testing::WithParamInterface<BoardFault> {};

// Thirty quiet checks come first so that the expected line can be put down to the fault. A level
// that started with a wrong count would fail before anything was damaged.
TEST_P(BoardInvariantTest, IsQuietInPlayAndCatchesTheFault) {
    options.level = 1;
    play({until(boardLive), quietFor(30),
          caught([] { GetParam().breakIt(game()); }, GetParam().expected)});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BoardInvariantTest,
    ::testing::Values(
        BoardFault{
            "CountOff",
            [](Game& game) {
                // Adding two keeps an even count even, so asking whether the tiles still pair up
                // would not find this fault. The count has to be compared with the tiles on the
                // board.
                game.imgCount[game.mapNodes[static_cast<std::size_t>(firstTile(game))]->imgid] += 2;
            },
            "imgCount["},
        BoardFault{
            "CellEmptiedButDrawn",
            [](Game& game) { game.mapNodes[static_cast<std::size_t>(firstTile(game))]->imgid = 0; },
            "is empty but a tile picture is drawn on it"},
        BoardFault{"PictureMissing",
                   [](Game& game) {
                       // A tile's sprite is tagged with its cell number plus kTileTagBase, and the
                       // picture is a child of that sprite. Removing the picture leaves imgid and
                       // imgCount as they were, so what is drawn no longer matches them.
                       game.getChildByTag(firstTile(game) + Game::kTileTagBase)
                           ->removeChildByTag(Game::kPictureTag);
                   },
                   "tile pictures are on the board"},
        BoardFault{"TwoSpritesForACell",
                   [](Game& game) {
                       // The added sprite has no picture under it, so the number of pictures stays
                       // right and the shared tag is what gives the fault away.
                       game.addChild(engine::Sprite::create(), 0,
                                     firstTile(game) + Game::kTileTagBase);
                   },
                   "has two tile sprites"}),
    [](const ::testing::TestParamInfo<BoardFault>& info) { return info.param.name; });

// --- Gold and stock ---

TEST_F(GameInvariantsTest, NegativeGoldOrStockIsCaughtInMemoryInTheStoreAndInTheFile) {
    const std::string path = (folder() / "data" / "settings.json").string();
    struct Case {
        std::function<void()> breakIt;
        std::function<void()> repair;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {[] { GameManage::bombNum = -1; }, [] { GameManage::bombNum = 0; },
         "stock: bombNum is -1 in memory"},
        {[] { GameManage::Gold = -20; }, [] { GameManage::Gold = 0; },
         "stock: gold is -20 in memory"},
        {[] { engine::settings().setInteger(keys::kMirrorNum, -3); },
         [] { engine::settings().setInteger(keys::kMirrorNum, 2); },
         "stock: mirrorNum is -3 in the settings store"},
        // Another writer of the file: only the file holds the damage.
        {[path] {
             // This case has to stay last. Its repair does nothing, so the file keeps refreshNum
             // at -2 and quiet checks placed after it would report that.
             engine::SettingsStore other(path);
             other.setInteger(keys::kRefreshNum, -2);
             other.flush();
         },
         [] {}, "stock: refreshNum is -2 in the settings file"},
    };
    std::vector<Step> steps{frames(5)};
    for (const Case& each : cases) {
        steps.push_back(now([this] { freshChecks(); }));
        steps.push_back(quietFor(2));
        steps.push_back(caught(each.breakIt, each.expected));
        steps.push_back(now(each.repair));
    }
    play(steps);
}

// --- Stars ---

std::string record(const std::string& digits) {
    // Pads with zeros on the right: "321" gives level 1 three stars, level 2 two, level 3 one and
    // later levels none. The digits must not outnumber kStarRecordLength, as the subtraction is
    // unsigned and would wrap to a huge count.
    return digits + std::string(keys::kStarRecordLength - digits.size(), '0');
}

TEST_F(GameInvariantsTest, FallingStarsTotalsAndOpenLevelsAreCaught) {
    const std::string path = (folder() / "data" / "settings.json").string();
    const auto storeRecord = [](const std::string& digits) {
        return
            [digits] { engine::settings().setString(keys::everyPlayedStarKey(1), record(digits)); };
    };
    const auto fileRecord = [path](const std::string& digits) {
        return [path, digits] {
            engine::SettingsStore other(path);
            other.setString(keys::everyPlayedStarKey(1), record(digits));
            other.flush();
        };
    };
    // Memory gets the digits without padding, so the checks also meet a record shorter than the
    // stored one.
    const auto memoryRecord = [](const std::string& digits) {
        return [digits] { GameManage::getInstance()->everyPlayedStar = digits; };
    };
    struct Case {
        std::function<void()> before;
        std::function<void()> after;
        const char* expected;
    };
    // In these rows the highest open level is one past the levels that have stars: "321" opens
    // level 4 and "3" opens level 2, hence the fall from 4 to 2. In the first row "301" takes away
    // the middle digit alone, so level 2 is the one named.
    const std::vector<Case> cases = {
        {storeRecord("321"), storeRecord("301"),
         "stars: level 2 of mode 1 fell from 2 to 0 stars in the settings store"},
        {storeRecord("321"), storeRecord("3"),
         "stars: the highest open level of mode 1 fell from 4 to 2 in the settings store"},
        {[] { engine::settings().setInteger(keys::playedStarKey(1), 6); },
         [] { engine::settings().setInteger(keys::playedStarKey(1), 4); },
         "stars: the star total of mode 1 fell from 6 to 4 in the settings store"},
        {memoryRecord("111"), memoryRecord("1"),
         "stars: the highest open level of mode 1 fell from 4 to 2 in memory"},
        {fileRecord("33"), fileRecord("13"),
         "stars: level 1 of mode 1 fell from 3 to 1 stars in the settings file"},
    };
    std::vector<Step> steps{frames(5)};
    for (const Case& each : cases) {
        // The memory is dropped after `before` has run, since a row may start lower than the
        // previous one ended. The quiet checks then record the value from which the fall is
        // measured.
        steps.push_back(now(each.before));
        steps.push_back(now([this] { freshChecks(); }));
        steps.push_back(quietFor(2));
        steps.push_back(caught(each.after, each.expected));
    }
    // Stars that rise are what play does.
    steps.push_back(now([this, storeRecord] {
        // The store still holds the "3" of the second row, so going to "1" is itself a fall.
        // Dropping the memory hides it, and the later change to "2" is a plain rise.
        storeRecord("1")();
        freshChecks();
    }));
    steps.push_back(quietFor(1));
    steps.push_back(now(storeRecord("2")));
    steps.push_back(quietFor(1));
    play(steps);
}

// --- Panels ---

struct PanelKind {
    const char* name;
    std::function<engine::Node*()> make;
};

const std::vector<PanelKind>& panelKinds() {
    static const std::vector<PanelKind> kinds = {
        {"GamePause", [] { return GamePause::create(); }},
        {"GameBuy", [] { return GameBuy::create(); }},
        {"GameOverLayer", [] { return GameOverLayer::create(); }},
        {"GameSign", [] { return GameSign::create(); }},
        {"GameDesc", [] { return GameDesc::create(); }},
        {"GameAds", [] { return GameAds::create(); }},
        {"GameRate", [] { return GameRate::create(); }},
    };
    return kinds;
}

TEST_F(GameInvariantsTest, OneOfEveryPanelIsQuietAndASecondOfAnyIsCaught) {
    // Keeps the panels alive so that closeAll can use them even if the game has taken one off the
    // scene. The steps reach it by reference, which works because play() runs them before this
    // test returns.
    std::vector<engine::RefPtr<engine::Node>> opened;
    const auto closeAll = [&opened] {
        for (const auto& panel : opened) {
            panel->removeFromParent();
        }
        opened.clear();
    };
    // The day's gift comes up on its own first; it goes, so that every kind starts at none.
    std::vector<Step> steps{
        until([] {
            for (const monkey::FoundScreen& found : monkey::screensUnder(&scene())) {
                if (dynamic_cast<const GameSign*>(found.node) != nullptr) {
                    // The search hands out const nodes, hence the cast. The return follows at once
                    // because the list was made before the removal and may no longer match the
                    // scene.
                    const_cast<engine::Node*>(found.node)->removeFromParent();
                    return true;
                }
            }
            return false;
        }),
        now([&] {
            for (const PanelKind& kind : panelKinds()) {
                opened.emplace_back(kind.make());
                scene().addChild(opened.back().get());
            }
            freshChecks();
        }),
        quietFor(3), now(closeAll)};
    for (const PanelKind& kind : panelKinds()) {
        // The first panel goes up in a step of its own and the second inside `caught`, so the
        // report comes from the pair. closeAll then empties the scene of this kind before the next
        // row. The row is copied because the step runs after the loop.
        steps.push_back(now([&, kind] {
            opened.emplace_back(kind.make());
            scene().addChild(opened.back().get());
        }));
        steps.push_back(caught(
            [&, kind] {
                opened.emplace_back(kind.make());
                scene().addChild(opened.back().get());
            },
            std::string("the running scene holds two ") + kind.name + " panels"));
        steps.push_back(now(closeAll));
    }
    // The purchase wait stands inside the shop.
    steps.push_back(now([&] {
        opened.emplace_back(GameBuy::create());
        scene().addChild(opened.back().get());
        opened.back()->addChild(PurchaseVerifyingLayer::create());
    }));
    steps.push_back(quietFor(1));
    steps.push_back(caught([&] { opened.back()->addChild(PurchaseVerifyingLayer::create()); },
                           "two PurchaseVerifyingLayer panels"));
    steps.push_back(now(closeAll));
    play(steps);
}

TEST_F(GameInvariantsTest, LinksToAnOverlayOrAPlaySceneOffTheRunningSceneAreCaught) {
    engine::RefPtr<PurchaseVerifyingLayer> overlay;
    engine::RefPtr<engine::Scene> orphan;
    play({frames(5), now([this] { freshChecks(); }), quietFor(1),
          caught(
              [&] {
                  // The overlay is held here but stands on no scene, so the pointer in GameManage
                  // leads to a live object that is not shown. The fault is where the overlay
                  // stands, not how long it lives.
                  overlay = PurchaseVerifyingLayer::create();
                  GameManage::pPurchaseLayer = overlay.get();
              },
              "links: GameManage::pPurchaseLayer points at no purchase wait"),
          now([&] {
              // On the running scene the link is sound.
              scene().addChild(overlay.get());
              // The check is made inside the step, while the overlay is attached, because the next
              // two lines undo the link. A pointer left set would bring the first complaint back.
              EXPECT_TRUE(invariants.afterFrame().empty());
              overlay->removeFromParent();
              GameManage::pPurchaseLayer = nullptr;
          }),
          // A play scene made and never shown.
          caught([&] { orphan = Game::scene(); },
                 "links: gEnv.currentGame is a play scene on no running scene"),
          now([&] {
              // The scene was never run, so its cleanup is called by hand before the last
              // reference held here goes. The closing quiet checks need gEnv.currentGame to be
              // sound again.
              orphan->cleanup();
              orphan.reset();
          }),
          quietFor(2)});
}

// --- The play clock ---

TEST_F(GameInvariantsTest, ThePlayClockRunsInPlayAndStandsStillWhenTheGamePauses) {
    options.level = 1;
    float before = 0.0f;
    play({until(boardLive), now([&] {
              freshChecks();
              before = game().playedTime;
          }),
          quietFor(60), now([&] { EXPECT_GT(game().playedTime, before) << "the clock ran"; }),
          now([&] {
              game().openPausePanel();
              // Read after the pause, so this is the value the clock has to keep. Comparing floats
              // for exact equality works here because a stopped clock has nothing added to it.
              before = game().playedTime;
          }),
          quietFor(60), now([&] { EXPECT_EQ(game().playedTime, before) << "the clock stood"; })},
         checkingEvents());
}

struct ClockFault {
    const char* name;
    // Brings the game to the moment; true once there.
    std::function<bool()> reach;
    const char* expected;
};

void PrintTo(const ClockFault& fault, std::ostream* out) {
    *out << fault.name;
}

class ClockInvariantTest : public GameInvariantsTest,
                           public ::testing::WithParamInterface<ClockFault> {};

TEST_P(ClockInvariantTest, TheClockMovedIsCaught) {
    options.level = 1;
    // The first wait is for a play scene to exist, because the `reach` functions call game()
    // without asking. The quiet check then records a clock value, and the added half second is
    // measured against it.
    play({until([] { return monkey::currentPlayScene() != nullptr; }), until(GetParam().reach),
          now([this] { freshChecks(); }), quietFor(1),
          caught([] { game().playedTime += 0.5f; }, GetParam().expected)});
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ClockInvariantTest,
    ::testing::Values(ClockFault{"DuringTheBanner",
                                 [] { return game().getChildByTag(Game::kBannerTag) != nullptr; },
                                 "while the stage banner is showing"},
                      ClockFault{"WhilePaused",
                                 [] {
                                     if (!boardLive()) {
                                         return false;
                                     }
                                     game().openPausePanel();
                                     return true;
                                 },
                                 "while a GamePause panel is open"},
                      ClockFault{"BehindTheShop",
                                 [] {
                                     if (!boardLive()) {
                                         return false;
                                     }
                                     scene().addChild(GameBuy::create());
                                     return true;
                                 },
                                 "while a GameBuy panel is open"},
                      ClockFault{"WhileItsSceneLeaves",
                                 [] {
                                     if (!boardLive()) {
                                         return false;
                                     }
                                     screens::replaceSceneFrom(&game(), ChooseLayer::scene());
                                     return true;
                                 },
                                 "while its scene is leaving"},
                      ClockFault{"AfterAWin",
                                 [] {
                                     if (!boardLive()) {
                                         return false;
                                     }
                                     game().showWin();
                                     return true;
                                 },
                                 "while the level is won"},
                      ClockFault{"AfterTheTimeIsUp",
                                 [shortened = std::make_shared<bool>(false)] {
                                     // The flag lets the time be shortened once and remembers that
                                     // it was; without it, the return below would be true before
                                     // the board first came alive. It sits behind a shared pointer
                                     // because the lambda cannot change its own captures. At sixty
                                     // passes a second, 0.05 seconds is about three passes.
                                     if (!*shortened && boardLive()) {
                                         game().timeLeft = 0.05f;
                                         *shortened = true;
                                     }
                                     return *shortened && !boardLive();
                                 },
                                 "while a GameOverLayer panel is open"}),
    [](const ::testing::TestParamInfo<ClockFault>& info) { return info.param.name; });

TEST_F(GameInvariantsTest, APanelThatLeavesTheClockRunningIsCaught) {
    options.level = 1;
    // A pause panel opened without stopping the level, as a faulty opener would.
    play({until(boardLive), now([this] {
              freshChecks();
              scene().addChild(GamePause::create());
          }),
          caughtWithin(5, "in a frame while a GamePause panel is open")});
}

TEST_F(GameInvariantsTest, AClockMovedOutsideAFrameOrBackwardsIsCaught) {
    options.level = 1;
    const InputEvent tap = InputEvent::touch(Kind::TouchBegan, 0, {1, 1});
    play({until(boardLive), now([this] { freshChecks(); }), quietFor(1), now([this, tap] {
              // The clock is moved and then checked as if after an input event, where no frame can
              // account for the change. The tap is not sent to the game. Taking off two seconds in
              // the next step outweighs the one added here, so the clock ends below its value at
              // the quiet check.
              game().playedTime += 1.0f;
              EXPECT_TRUE(mentions(invariants.afterEvent(tap), "outside any frame"));
          }),
          caught([] { game().playedTime -= 2.0f; }, "backwards")});
}

TEST_F(GameInvariantsTest, TheBackgroundStopsTheGameAndAFrameLoopRunningThereIsCaught) {
    options.level = 1;
    float before = 0.0f;
    play({until(boardLive), now([&] {
              freshChecks();
              // The clock is read one step later, once the game has had the event. Steps go on
              // being called while the frame loop is stopped, so the thirty quiet checks count
              // passes, not frames.
              input.send(InputEvent::moment(Kind::Background));
          }),
          now([&] { before = game().playedTime; }),
          // The game paused itself and stopped its loop.
          quietFor(30), now([&] { EXPECT_EQ(game().playedTime, before); }),
          caught([] { engine::director().startAnimation(); },
                 "background: the frame loop runs in the background"),
          now([] { engine::director().stopAnimation(); }), now([&] {
              input.send(InputEvent::moment(Kind::Foreground));
              freshChecks();
          }),
          quietFor(10)},
         checkingEvents());
}

TEST_F(GameInvariantsTest, ABackgroundMomentTheGameDidNotHearIsCaught) {
    play({frames(5), now([this] { freshChecks(); }), now([this] {
              // The event goes to the checks and not through input.send, so the game's own idea of
              // where it is stays unchanged and contradicts the event.
              EXPECT_TRUE(mentions(invariants.afterEvent(InputEvent::moment(Kind::Background)),
                                   "the game does not know it is in the background"));
          })});
}

// --- The settings file ---

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a check in the same step reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(GameInvariantsTest, TheSettingsFileIsReadWhenItChangesAndCaughtWhenItDoesNotParse) {
    const std::string path = (folder() / "data" / "settings.json").string();
    struct Case {
        const char* text;
        const char* expected;
    };
    // The texts fail in different ways: cut-off JSON, an array for an object, a wrong type for
    // "values", for a value in it and for "version", and one field too many. All six differ in
    // length, so a rewrite shows as a change even if two fall on the same file time.
    const std::vector<Case> cases = {
        {"{\"values\": {\"gold\": 3", "is not valid JSON"},
        {"[1, 2]", "does not hold a JSON object"},
        {"{\"version\": 1, \"values\": 3}", "has no object \"values\""},
        {"{\"version\": 1, \"values\": {\"gold\": 1.5}}", "neither an integer nor a string"},
        {"{\"version\": \"1\", \"values\": {}}", "has no integer \"version\""},
        {"{\"version\": 1, \"values\": {}, \"extra\": 0}", "unknown field \"extra\""},
    };
    std::vector<Step> steps{frames(5), now([this] { freshChecks(); }),
                            // What the game itself saves parses.
                            now([] {
                                engine::settings().setInteger(keys::kBombNum, 9);
                                engine::settings().flush();
                            }),
                            quietFor(2)};
    for (const Case& each : cases) {
        steps.push_back(caught([path, each] { writeFile(path, each.text); }, each.expected));
    }
    steps.push_back(caught([path] { std::remove(path.c_str()); }, "is gone"));
    play(steps);
}

TEST_F(GameInvariantsTest, AnUnchangedLookingFileIsReadAgainAfterTheBackground) {
    const std::string path = (folder() / "data" / "settings.json").string();
    play({frames(5), now([&] {
              engine::settings().flush();
              freshChecks();
          }),
          quietFor(1), now([&] {
              // Damage of the same size, with the old time put back: nothing says it changed.
              struct stat before {};
              ASSERT_EQ(::stat(path.c_str(), &before), 0);
              // A row of '#' is not JSON, so reading the file would bring a complaint. The three
              // quiet checks that follow show that it is not read while its size and time look the
              // same.
              writeFile(path, std::string(static_cast<std::size_t>(before.st_size), '#'));
              // utimensat takes the access time first and the modification time second. The system
              // still moves the status-change time, so the test relies on the checks not going by
              // that.
              const struct timespec times[2] = {before.st_atim, before.st_mtim};
              ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
          }),
          quietFor(3), now([&] { input.send(InputEvent::moment(Kind::Background)); }),
          now([&] { EXPECT_TRUE(mentions(heard, "settings file: ")) << joined(heard); }),
          now([&] { input.send(InputEvent::moment(Kind::Foreground)); })},
         [this](const InputEvent& event) {
             // Findings are gathered instead of failing the test, because the background event is
             // meant to find the damage here. The loop keeps the returned list alive, so its lines
             // can be moved out.
             for (std::string& line : invariants.afterEvent(event)) {
                 heard.push_back(std::move(line));
             }
         });
}

}  // namespace
}  // namespace monkeytest
