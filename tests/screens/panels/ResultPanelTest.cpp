// The result panel over a level that has ended: the count-up, the stars of a win, the best
// score, and where each button leads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "platform/GlobalPlatform.h"
#include "screens/ChooseLayer.h"
#include "screens/GameOverLayer.h"
#include "tests/screens/panels/PanelTestSupport.h"

namespace {

using paneltest::PanelTest;

// Ends a level through game->gameOver with a chosen outcome, stars and score, then steps frames to
// follow the result panel. The score counts up first, a win's stars drop one after another when
// the count is done, and the buttons lead on through a fade. The inputs sit in GameManage's static
// fields, which endLevel sets before the panel is built. Tests that need an exact moment count
// frames, at 60 a second; tests of a leaving scene hold a reference to the panel so that it can
// still be read.
class ResultPanel : public PanelTest {
protected:
    // Indexes run from 0 to 2, so the widgets are "star1_0" to "star1_2".
    engine::ui::Widget* star(const GameOverLayer* panel, int index) const {
        return part(panel, "star1_" + std::to_string(index));
    }
    // A star picture missing from the layout counts as not shown, so this also works on a layout
    // without stars.
    int starsShown(const GameOverLayer* panel) const {
        int shown = 0;
        for (int i = 0; i < 3; ++i) {
            const engine::ui::Widget* picture = star(panel, i);
            shown += picture != nullptr && picture->isVisible() ? 1 : 0;
        }
        return shown;
    }
    static std::string shown(const GameOverLayer* panel, const char* label) {
        const auto* text = part<engine::ui::TextAtlas>(panel, label);
        return text == nullptr ? "<none>" : text->getString();
    }
};

// --- The count-up ---

struct CountCase {
    int score;
    // How much the shown score is expected to grow in one frame.
    int step;
};

class ScoreCount : public ResultPanel, public ::testing::WithParamInterface<CountCase> {};

// From 450 up the step is a fiftieth of the score: 1000 gives 20 and 450 gives 9. At 449 it is 6
// already, as it is for 300 and for 3, where one step is larger than the whole score.
INSTANTIATE_TEST_SUITE_P(Scores, ScoreCount,
                         ::testing::Values(CountCase{1000, 20}, CountCase{300, 6},
                                           CountCase{450, 9}, CountCase{449, 6}, CountCase{3, 6}),
                         [](const auto& info) { return std::to_string(info.param.score); });

TEST_P(ScoreCount, CountsUpByItsStepAFrameAndStopsOnTheScore) {
    const CountCase& c = GetParam();
    playFour();
    sounds->clear();
    GameOverLayer* result = endLevel(false, 0, c.score);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->scoreStep, c.step);
    EXPECT_EQ(shown(result, "_score"), "0");
    EXPECT_EQ(played("link_shuzi.mp3"), 1);
    // The division rounds up, so a last partial step has its own frame. For 449 by 6 that is 454 /
    // 6 = 75 frames: the 74th shows 444 and the 75th stops at 449. For 3 it is a single frame, and
    // the loop below does not run.
    const int frames = (c.score + c.step - 1) / c.step;
    for (int frame = 1; frame < frames; ++frame) {
        runFrames(1);
        ASSERT_EQ(shown(result, "_score"), std::to_string(frame * c.step)) << "frame " << frame;
    }
    runFrames(1);
    EXPECT_EQ(shown(result, "_score"), std::to_string(c.score));
    // Ten frames more would show a count that runs past its end.
    runFrames(10);
    EXPECT_EQ(shown(result, "_score"), std::to_string(c.score)) << "counted past the score";
    EXPECT_EQ(played("link_shuzi.mp3"), 1);
}

TEST_F(ResultPanel, ScorePulsesWhileItCounts) {
    playFour();
    GameOverLayer* result = endLevel(false, 0, 5000);
    runSeconds(0.5);
    // Half a second is 30 frames, and 5000 takes 50, so the label is caught near its largest while
    // still counting.
    EXPECT_NEAR(result->scoreLabel->getScale(), 1.3f, 0.02f);
    // The step is 5000 / 50 = 100, so 30 frames have brought the count to 3000.
    EXPECT_EQ(result->shownScore, 5000 / 50 * 30);
}

TEST_F(ResultPanel, ScoreOfNothingIsNeverCountedAndShowsNoStars) {
    playFour();
    // A win with three stars but no score. The stars wait for the count to end, and a count that
    // never starts never ends, so none may appear.
    GameOverLayer* result = endLevel(true, 3, 0);
    runSeconds(3.0);
    EXPECT_EQ(shown(result, "_score"), "0");
    EXPECT_EQ(starsShown(result), 0);
    EXPECT_FLOAT_EQ(result->scoreLabel->getScale(), 1.0f);
}

// --- The stars of a win ---

class StarDrop : public ResultPanel, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(OneToThree, StarDrop, ::testing::Values(1, 2, 3));

TEST_P(StarDrop, DropsAsManyStarsAsWonOneByOne) {
    const int stars = GetParam();
    playFour();
    GameOverLayer* result = endLevel(true, stars, 600);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(starsShown(result), 0) << "a star before the count ended";
    // The resting place is read before any star lands, since the landings shake the layout.
    const engine::Vec2 home = result->resultLayout->getPosition();
    sounds->clear();
    // The count of 600 by 12 a frame ends on the 50th frame; the first star comes with it.
    runFrames(49);
    EXPECT_EQ(starsShown(result), 0);
    runFrames(1);
    ASSERT_EQ(starsShown(result), 1);
    // The first star appears at twice its size and shrinks to 1 as it falls.
    EXPECT_FLOAT_EQ(star(result, 0)->getScale(), 2.0f);
    // Each star is on screen alone until the one before it has landed: record when each
    // appeared and landed.
    double appeared[3] = {0.0, -1.0, -1.0};
    // Times run from the frame on which the first star appeared, so its own entry above is 0. A
    // value of -1 means not seen yet.
    double landed[3] = {-1.0, -1.0, -1.0};
    float firstScale[3] = {2.0f, 0.0f, 0.0f};
    bool shook = false;
    // 150 frames are 2.5 s, enough for the third star, which lands at about 1.3 s.
    for (int frame = 1; frame <= 150; ++frame) {
        runFrames(1);
        const double now = frame / 60.0;
        for (int i = 0; i < 3; ++i) {
            const engine::ui::Widget* picture = star(result, i);
            if (appeared[i] < 0.0 && picture->isVisible()) {
                appeared[i] = now;
                firstScale[i] = picture->getScale();
            }
            // A star has landed when its scale is exactly 1. The visibility check keeps a star
            // that is still hidden from counting as landed.
            if (landed[i] < 0.0 && picture->isVisible() && picture->getScale() == 1.0f) {
                landed[i] = now;
            }
        }
        // One frame away from the resting place is enough; the check after the loop wants the
        // layout back there.
        shook = shook || result->resultLayout->getPosition() != home;
    }
    EXPECT_EQ(starsShown(result), stars);
    EXPECT_NEAR(landed[0], 0.3, 0.02);
    for (int i = 1; i < 3; ++i) {
        if (i < stars) {
            EXPECT_NEAR(appeared[i], landed[i - 1], 0.02) << "star " << i;
            // With three stars the landings come at about 0.3, 0.8 and 1.3 s. The tolerance is a
            // little more than one frame.
            EXPECT_NEAR(landed[i], landed[i - 1] + 0.5, 0.02) << "star " << i;
            // The second star starts at 1.8 times its size, the others at 2.
            EXPECT_FLOAT_EQ(firstScale[i], i == 1 ? 1.8f : 2.0f) << "star " << i;
        } else {
            EXPECT_LT(appeared[i], 0.0) << "star " << i << " of " << stars;
        }
    }
    EXPECT_TRUE(shook);
    EXPECT_EQ(result->resultLayout->getPosition(), home) << "the shake did not come back";
    // Each landing sounds twice, except the last of three, which sounds once.
    const int landings[] = {0, 2, 4, 5};
    // The table is indexed by the stars won: one star gives 2 sounds, two give 4 and three give 5.
    EXPECT_EQ(played("link_star_zaxia.mp3"), landings[stars]);
}

TEST_F(ResultPanel, LossNeverShowsStarsWhateverAnEarlierWinLeft) {
    playFour();
    // Three stars are set along with a loss, as an earlier win could leave them. The outcome, not
    // the star count, must decide.
    GameOverLayer* result = endLevel(false, 3, 900);
    // Long enough for the count of 50 frames and for three stars to fall, had they been started.
    runSeconds(4.0);
    EXPECT_EQ(shown(result, "_score"), "900");
    EXPECT_EQ(starsShown(result), 0);
    EXPECT_NE(part(result, "Image_clock"), nullptr) << "not the loss layout";
}

// --- What the panel shows ---

struct LayoutCase {
    bool win;
    const char* ownPicture;  // a widget only that layout has
};

class ResultLayout : public ResultPanel, public ::testing::WithParamInterface<LayoutCase> {};

INSTANTIATE_TEST_SUITE_P(WinAndLoss, ResultLayout,
                         ::testing::Values(LayoutCase{true, "Image_slot0"},
                                           LayoutCase{false, "Image_clock"}),
                         [](const auto& info) { return info.param.win ? "win" : "loss"; });

TEST_P(ResultLayout, ShowsTheLevelAndTheStoredBestScoreOverAVeil) {
    // The stored best is above the 1200 scored below, so the label can only have it from the
    // store.
    GameManage::saveHighScore(8, 2500);
    playFour(8);
    GameOverLayer* result = endLevel(GetParam().win, 2, 1200);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(part(result, GetParam().ownPicture), nullptr);
    EXPECT_EQ(shown(result, "_level"), "8");
    EXPECT_EQ(shown(result, "_best"), "2500");
    EXPECT_EQ(result->getOpacity(), 150);
    EXPECT_EQ(result->getContentSize().width, 720.0f);
    EXPECT_EQ(result->getContentSize().height, 1280.0f);
    EXPECT_EQ(result->resultLayout->getParent(), result);
    // The layout is a child of the veil with an order of its own, 40.
    EXPECT_EQ(result->resultLayout->getLocalZOrder(), 40);
}

TEST_P(ResultLayout, BestScoreIncludesThisLevelsNewRecord) {
    // The old best of 500 is below the new 1200, so the new record has to be counted before the
    // label is filled, after a loss as well as a win.
    GameManage::saveHighScore(8, 500);
    playFour(8);
    GameOverLayer* result = endLevel(GetParam().win, 1, 1200);
    EXPECT_EQ(shown(result, "_best"), "1200");
}

TEST_P(ResultLayout, AsksForAFullScreenAdEveryTime) {
    playFour();
    host.clearRecords();
    // The ad must come even at a play count of 0, and asking for it must leave the count alone.
    GameManage::PlayTimes = 0;
    endLevel(GetParam().win, 1, 100);
    EXPECT_EQ(hostCalls("showFullAd"), 1);
    EXPECT_EQ(GameManage::PlayTimes, 0);
}

TEST_P(ResultLayout, TouchesNeverReachTheBoard) {
    playFour();
    // Cells 0 and 2 match, so the first two taps below would take a pair if they reached the
    // board.
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    const engine::Vec2 first = tile(0)->getPosition();
    const engine::Vec2 second = tile(2)->getPosition();
    GameOverLayer* result = endLevel(GetParam().win, 1, 100);
    ASSERT_NE(result, nullptr);
    game->isPlaying = true;  // even a board that would take touches hears none
    for (engine::Vec2 at : {first, second, engine::Vec2{5.0f, 5.0f}, middleOf(widget("_pause"))}) {
        touchAt(at);
    }
    EXPECT_EQ(tilesOnBoard(), 4);
    EXPECT_FLOAT_EQ(game->selectedPoint.x, -1000.0f);
    EXPECT_EQ(scene()->getChildrenCount(), 2u) << "a tap opened something under the result";
    // Undoes the forced state, so the ended level is not left in play for the teardown.
    game->isPlaying = false;
}

// --- Where the buttons lead ---

struct RouteCase {
    bool win;
    const char* button;
    int levelAfter;  // of a result at level 6
    // True when the button leads to the level chooser, false when it starts a new play scene.
    bool toChooser;
};

class ResultRoute : public ResultPanel, public ::testing::WithParamInterface<RouteCase> {};

// Only "_next" after a win moves on, from level 6 to 7. After a loss the same button plays level 6
// again, just as "_refresh" does.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ResultRoute,
    ::testing::Values(RouteCase{true, "_next", 7, false}, RouteCase{true, "_refresh", 6, false},
                      RouteCase{true, "_menu", 6, true}, RouteCase{false, "_next", 6, false},
                      RouteCase{false, "_refresh", 6, false}, RouteCase{false, "_menu", 6, true}),
    [](const auto& info) {
        // The outcome goes in front because both have the same buttons: "win" and "_next" give
        // "winnext".
        return std::string(info.param.win ? "win" : "loss") + (info.param.button + 1);
    });

TEST_P(ResultRoute, LeadsToTheRightSceneThroughTheFade) {
    const RouteCase& c = GetParam();
    playFour(6);
    GameOverLayer* result = endLevel(c.win, 2, 800);
    runSeconds(kPopInSeconds);
    sounds->clear();
    tapPart(result, c.button);
    EXPECT_EQ(played("fk_button_tongyong.mp3"), 1);
    EXPECT_TRUE(engine::director().isInTransition());
    // The level changes with the tap itself, before the fade. It is checked again after the fade,
    // where a second "_next" that got through would have made it 8.
    EXPECT_EQ(GameManage::gameLevel, c.levelAfter);
    // Another tap during the fade is not taken.
    tapPart(result, "_next");
    engine::Scene* next = afterFade();
    ASSERT_NE(next, scene());
    EXPECT_EQ(GameManage::gameLevel, c.levelAfter);
    if (c.toChooser) {
        EXPECT_EQ(panelsIn<ChooseLayer>(next).size(), 1u);
        EXPECT_TRUE(panelsIn<Game>(next).empty());
    } else {
        const std::vector<Game*> games = panelsIn<Game>(next);
        ASSERT_EQ(games.size(), 1u);
        EXPECT_EQ(games.front()->levelLabel->getString(), std::to_string(c.levelAfter));
        // The ended level left 800 here, so 0 shows that the new scene has reset it.
        EXPECT_EQ(GameManage::TotalScore, 0) << "the new attempt did not start from 0";
        EXPECT_EQ(gEnv.currentGame, games.front());
    }
    game = nullptr;
}

TEST_F(ResultPanel, WinAtTheLastLevelHasNoNextButRetryAndMenuWork) {
    // Level 10 of a catalogue of 10, so there is nothing for "_next" to lead to.
    playFour(10, 10);
    GameOverLayer* result = endLevel(true, 3, 800);
    runSeconds(kPopInSeconds);
    engine::ui::Widget* next = part(result, "_next");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isVisible());
    // The hidden button still has its place in the layout, and a touch in its middle must do
    // nothing.
    touchAt(middleOf(next));
    EXPECT_FALSE(engine::director().isInTransition()) << "the hidden next button answered";
    EXPECT_EQ(GameManage::gameLevel, 10);
    tapPart(result, "_refresh");
    engine::Scene* again = afterFade();
    EXPECT_EQ(panelsIn<Game>(again).size(), 1u);
    EXPECT_EQ(GameManage::gameLevel, 10);
    game = nullptr;
}

TEST_F(ResultPanel, WinBeforeTheLastLevelShowsNext) {
    // One level below the end of the catalogue, the highest at which the button must still show.
    playFour(9, 10);
    GameOverLayer* result = endLevel(true, 3, 800);
    EXPECT_TRUE(part(result, "_next")->isVisible());
}

TEST_F(ResultPanel, ShareHandsTheFinalScoreToTheHostOnTheNextFrame) {
    playFour();
    // The score of 1650 counts by 33 a frame, so half a second in the label shows only about 990.
    // The shared text must hold the full score all the same.
    GameOverLayer* result = endLevel(true, 2, 1650);
    runSeconds(kPopInSeconds);
    host.clearRecords();
    tapPart(result, "_share");
    // The tap only asks for the share; the host is called on the frame after it.
    EXPECT_EQ(hostCalls("share"), 0) << "shared before the picture";
    runFrames(1);
    ASSERT_EQ(hostCalls("share"), 1);
    for (const auto& call : host.calls()) {
        if (call.name == "share") {
            ASSERT_EQ(call.arguments.size(), 1u);
            EXPECT_EQ(std::get<std::string>(call.arguments.front()),
                      GlobalPlatform::shareText("1650"));
        }
    }
    // A few frames more show that the request is used up by its first run.
    runFrames(5);
    EXPECT_EQ(hostCalls("share"), 1);
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u) << "sharing closed the panel";
}

TEST_F(ResultPanel, LeaderboardButtonShowsTheBoardsAndStays) {
    playFour();
    GameOverLayer* result = endLevel(false, 0, 100);
    runSeconds(kPopInSeconds);
    host.clearRecords();
    tapPart(result, "_range");
    EXPECT_EQ(hostCalls("showLeaderboards"), 1);
    // The leaderboards open through the host, so the panel must still be there when the player
    // comes back.
    EXPECT_EQ(panelsIn<GameOverLayer>(scene()).size(), 1u);
    EXPECT_FALSE(engine::director().isInTransition());
}

// --- A scene that leaves ---

TEST_F(ResultPanel, LeavingSceneStopsTheCountTheStarsAndAPendingShare) {
    playFour();
    GameOverLayer* result = endLevel(true, 3, 600);
    // Keeps the panel alive after its scene is gone, since the checks below still read its
    // widgets.
    const engine::RefPtr<GameOverLayer> keep(result);
    // Twenty steps of 12 bring the count to 240 of 600, so both the count and the stars are still
    // to come.
    runFrames(20);
    host.clearRecords();
    // No frame runs between this request and the replacement, so the share is still waiting when
    // the scene starts to leave.
    result->enterBtnShare();
    engine::director().replaceScene(engine::Scene::create(), 1.0f, engine::Color3B::WHITE);
    sounds->clear();
    const std::string frozen = shown(result, "_score");
    // Three seconds outlast the fade, the rest of the count and three falling stars.
    runSeconds(3.0);
    EXPECT_EQ(shown(result, "_score"), frozen) << "the count ran on in a leaving scene";
    EXPECT_EQ(starsShown(result), 0);
    EXPECT_EQ(played("link_star_zaxia.mp3"), 0);
    EXPECT_EQ(hostCalls("share"), 0);
    game = nullptr;
}

TEST_F(ResultPanel, LeavingSceneStopsStarsAlreadyFalling) {
    playFour();
    GameOverLayer* result = endLevel(true, 3, 600);
    const engine::RefPtr<GameOverLayer> keep(result);
    // The count of 600 ends on the 50th frame and brings the first star. The 0.1 s after it falls
    // within that star's drop of 0.3 s.
    runFrames(50);
    runSeconds(0.1);
    ASSERT_EQ(starsShown(result), 1);
    engine::director().replaceScene(engine::Scene::create(), 1.0f, engine::Color3B::WHITE);
    sounds->clear();
    runSeconds(3.0);
    // The star on screen stays, but no further one joins it and none lands with a sound.
    EXPECT_EQ(starsShown(result), 1);
    EXPECT_EQ(played("link_star_zaxia.mp3"), 0);
    EXPECT_EQ(result->resultLayout->getNumberOfRunningActions(), 0u);
    game = nullptr;
}

// --- A level played to its end ---

TEST_F(ResultPanel, WonLevelOpensTheResultWithItsStarsAndScore) {
    playFour(3);
    // Cells 0 and 2 share one picture, 4 and 6 the other, so tapping them in order takes both
    // pairs and clears the board.
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    game->timeLeft = 10.0f;
    for (int cell : {0, 2, 4, 6}) {
        tapCell(cell);
    }
    // The result opens a moment after the last pair is taken, so time has to pass before the panel
    // is looked for.
    runSeconds(2.05);
    const std::vector<GameOverLayer*> results = panelsIn<GameOverLayer>(scene());
    ASSERT_EQ(results.size(), 1u);
    GameOverLayer* result = results.front();
    ASSERT_GT(GameManage::TotalScore, 1000);
    // The stars were worked out by the level itself here, so the panel is compared with GameManage
    // and not with a fixed number.
    EXPECT_EQ(result->starCount, GameManage::NowStar);
    runSeconds(3.0);
    EXPECT_EQ(shown(result, "_score"), std::to_string(GameManage::TotalScore));
    EXPECT_EQ(starsShown(result), GameManage::NowStar);
    EXPECT_EQ(shown(result, "_best"), std::to_string(GameManage::TotalScore));
    tapPart(result, "_next");
    engine::Scene* next = afterFade();
    EXPECT_EQ(panelsIn<Game>(next).size(), 1u);
    EXPECT_EQ(GameManage::gameLevel, 4);
    game = nullptr;
}

TEST_F(ResultPanel, BrokenLayoutIsReportedAndAnyTapGoesToTheChooser) {
    // Valid JSON, but an array instead of a layout object, so the file is read and still gives no
    // panel.
    writePanelLayout(GameOverLayer::kWinLayoutFile, "[]");
    playFour();
    logLines.clear();
    GameOverLayer* result = endLevel(true, 2, 300);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines.front().find("win.csb"), std::string::npos) << logLines.front();
    runSeconds(2.0);
    // Without buttons the whole panel answers a tap. The level is over and cannot be resumed, so
    // the way out is the chooser.
    touchAt({360.0f, 640.0f});
    engine::Scene* next = afterFade();
    EXPECT_EQ(panelsIn<ChooseLayer>(next).size(), 1u);
    game = nullptr;
}

}  // namespace
