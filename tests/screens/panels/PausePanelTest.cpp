// The pause panel over a level in play: its buttons, its switches, and what it keeps from
// the board below.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "screens/ChooseLayer.h"
#include "screens/GameDesc.h"
#include "screens/GamePause.h"
#include "state/SettingsKeys.h"
#include "tests/screens/panels/PanelTestSupport.h"

namespace {

using paneltest::PanelTest;

// Puts a four-tile level in play, opens the pause panel with the level's own pause button, and
// taps the panel's widgets through the dispatcher. The outcome is read from shared state:
// GameManage::GameState, which is false while the panel holds the level, the level's clock, the
// fake sound player, the settings file and the panels found in the scene. Time moves only when a
// test runs frames or seconds, so values read straight after a tap are those before any animation
// or fade. A broken layout has to be written, and a switch flag preset, before the panel opens.
class PausePanel : public PanelTest {};

// The parameter is the widget name of a button that resumes, so both buttons must pass the same
// checks.
class ResumeButton : public PanelTest, public ::testing::WithParamInterface<const char*> {};

// The name generator skips the leading underscore: "_play" becomes the test suffix "play".
INSTANTIATE_TEST_SUITE_P(PlayAndClose, ResumeButton, ::testing::Values("_play", "_close"),
                         [](const auto& info) { return std::string(info.param + 1); });

// The clock is checked both ways: a second under the panel must not change it, and a second after
// the tap must take one off.
TEST_P(ResumeButton, ResumesTheClockAndTakesThePanelAway) {
    playFour();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(GameManage::GameState);
    const float paused = game->timeLeft;
    runSeconds(1.0);
    EXPECT_FLOAT_EQ(game->timeLeft, paused) << "the clock ran under the panel";
    // Drops the sounds recorded so far, so the count below belongs to this tap alone.
    sounds->clear();
    tapPart(pause, GetParam());
    EXPECT_TRUE(GameManage::GameState);
    EXPECT_TRUE(panelsIn<GamePause>(scene()).empty());
    EXPECT_EQ(played("fk_button_tongyong.mp3"), 1);
    runSeconds(1.0);
    // The tolerance of 0.05 s is three frames at 60 a second, room for the clock to step by whole
    // frames.
    EXPECT_NEAR(game->timeLeft, paused - 1.0f, 0.05f) << "the clock did not run on";
}

TEST_F(PausePanel, ButtonsActOnlyWhenTheTouchEndsOnThem) {
    playFour();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    // The same touch id, 1, runs through began, moved and ended, so the dispatcher sees one finger
    // that slides off the button.
    auto& dispatcher = engine::director().eventDispatcher();
    // Down on "_play", lifted away from it: the touch is cancelled, nothing happens.
    dispatcher.touchBegan(1, middleOf(part(pause, "_play")));
    EXPECT_FALSE(GameManage::GameState);
    dispatcher.touchMoved(1, {20.0f, 20.0f});
    dispatcher.touchEnded(1, {20.0f, 20.0f});
    EXPECT_FALSE(GameManage::GameState);
    EXPECT_EQ(panelsIn<GamePause>(scene()).size(), 1u);
    // The handlers ignore every other kind of event too.
    for (auto type : {GamePause::TouchEventType::Began, GamePause::TouchEventType::Moved,
                      GamePause::TouchEventType::Canceled}) {
        // These calls go past the dispatcher straight to the handlers, so the event type alone has
        // to stop them. The first four get no sender, the switches get their own widget.
        pause->continueGame(nullptr, type);
        pause->enterBtnRePlayGame(nullptr, type);
        pause->enterBtnMenu(nullptr, type);
        pause->enterBtnShare(nullptr, type);
        pause->onBtnMusic(part(pause, "_music"), type);
        pause->onBtnSound(part(pause, "_sound"), type);
    }
    EXPECT_FALSE(GameManage::GameState);
    EXPECT_FALSE(engine::director().isInTransition());
    EXPECT_TRUE(GameManage::MusicOn);
    EXPECT_TRUE(GameManage::SoundOn);
    // The two children are the level and the pause panel. Help opened by enterBtnShare would be a
    // third, which the checks above would not notice.
    EXPECT_EQ(scene()->getChildrenCount(), 2u) << "a handler acted on a touch that did not end";
}

// The panel is opened by hand because pauseByButton runs half a second, by which time the pop-in
// is over.
TEST_F(PausePanel, PopsInFromNothing) {
    playFour();
    tapWidget("_pause");
    GamePause* pause = panelsIn<GamePause>(scene()).front();
    engine::ui::Widget* body = part(pause, "_bg");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->getScale(), 0.0f);
    // Up past full size at 0.12 s, back under it at 0.28 s, settled at 0.44 s.
    float peak = 0.0f;
    double peakAt = 0.0;
    // Starts above any scale the panel reaches, so the first frame past full size already replaces
    // it.
    float trough = 2.0f;
    double troughAt = 0.0;
    // Forty frames are about 0.67 s, well past the 0.44 s at which the panel settles.
    for (int frame = 1; frame <= 40; ++frame) {
        runFrames(1);
        const float scale = body->getScale();
        const double now = frame / 60.0;
        if (scale > peak) {
            peak = scale;
            peakAt = now;
        }
        // The low point counts only once the scale has passed 1. Without that condition the small
        // scales of the first growth from 0 would be taken for it.
        if (peak > 1.0f && scale < trough) {
            trough = scale;
            troughAt = now;
        }
    }
    // Frames fall either side of the turns: a frame's worth of scale and time either way.
    const double frame = 1.0 / 60.0;
    // Between the turns the scale falls from 1.05 to 0.95 in 0.16 s. That is 0.625 a second, or
    // about 0.0104 a frame, the most a sampled frame can miss a turn by on that slope.
    const float step = 0.1f / 0.16f / 60.0f;
    EXPECT_NEAR(peak, 1.05f, step);
    EXPECT_NEAR(peakAt, 0.12, 2 * frame);
    EXPECT_NEAR(trough, 0.95f, step);
    EXPECT_NEAR(troughAt, 0.28, 2 * frame);
    EXPECT_FLOAT_EQ(body->getScale(), 1.0f);
    EXPECT_EQ(body->getNumberOfRunningActions(), 0u);
}

TEST_F(PausePanel, TouchesNeverReachTheBoard) {
    playFour();
    // The outer tiles make the pair: they lie beside the panel's buttons, not under them.
    setPictures({{0, 1}, {6, 1}, {2, 2}, {4, 2}});
    // The positions are taken while the board is still uncovered and are later touched as plain
    // points on the screen.
    const engine::Vec2 first = tile(0)->getPosition();
    const engine::Vec2 second = tile(6)->getPosition();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    // The tiles, corners of the veil, and the buttons of the HUD.
    for (engine::Vec2 at : {first, second, engine::Vec2{5.0f, 5.0f}, engine::Vec2{715.0f, 1275.0f},
                            middleOf(widget("_bomb")), middleOf(widget("_pause"))}) {
        // A point on a working button would be answered by the panel itself, and the checks below
        // would then fail for the wrong reason.
        ASSERT_FALSE(isOnButton(pause, at)) << at.x << ", " << at.y;
        touchAt(at);
    }
    // The first two taps hit matching tiles one after the other. If both got through, the pair
    // would go and two tiles would be left; if just one did, the selected point would move off
    // -1000.
    EXPECT_EQ(tilesOnBoard(), 4) << "a pair was taken through the panel";
    EXPECT_FLOAT_EQ(game->selectedPoint.x, -1000.0f) << "a tile was selected through the panel";
    EXPECT_EQ(panelsIn<GamePause>(scene()).size(), 1u) << "a second pause opened";
    EXPECT_FALSE(GameManage::GameState);
}

TEST_F(PausePanel, RestartBuildsANewPlaySceneOfTheSameLevel) {
    playFour(7);
    // A nearly spent clock makes the new attempt recognisable: its time must be above 3 s, which a
    // clock carried over could not be.
    game->timeLeft = 3.0f;
    Game* old = game;
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    tapPart(pause, "_refresh");
    EXPECT_TRUE(engine::director().isInTransition());
    // A second tap while the scene fades out is not taken.
    tapPart(pause, "_menu");
    engine::Scene* next = afterFade();
    ASSERT_NE(next, scene());
    const std::vector<Game*> games = panelsIn<Game>(next);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_NE(games.front(), old);
    EXPECT_EQ(GameManage::gameLevel, 7);
    EXPECT_EQ(games.front()->levelLabel->getString(), "7");
    // The shared environment has to name the new level too, not the one that was left.
    EXPECT_EQ(gEnv.currentGame, games.front());
    EXPECT_TRUE(panelsIn<ChooseLayer>(next).empty());
    // The new attempt starts from the full clock once its banner has run.
    runSeconds(kBannerSeconds);
    EXPECT_TRUE(GameManage::GameState);
    EXPECT_TRUE(games.front()->isPlaying);
    EXPECT_GT(games.front()->timeLeft, 3.0f);
    // The fixture's pointer still names the level of the replaced scene, so it is cleared once the
    // test has moved on.
    game = nullptr;
}

TEST_F(PausePanel, LeaveGoesToTheLevelChooser) {
    playFour(4);
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    sounds->clear();
    tapPart(pause, "_menu");
    // Counted before the fade runs, so sounds made by the next scene cannot add to it.
    EXPECT_EQ(played("fk_button_tongyong.mp3"), 1);
    engine::Scene* next = afterFade();
    EXPECT_EQ(panelsIn<ChooseLayer>(next).size(), 1u);
    EXPECT_TRUE(panelsIn<Game>(next).empty());
    EXPECT_EQ(GameManage::gameLevel, 4) << "the chooser opens on the abandoned level's page";
    game = nullptr;
}

TEST_F(PausePanel, HelpOpensAboveThePanelAndClosesBackToIt) {
    playFour();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    tapPart(pause, "_share");
    const std::vector<GameDesc*> helps = panelsIn<GameDesc>(scene());
    ASSERT_EQ(helps.size(), 1u);
    const auto& children = scene()->getChildren();
    EXPECT_EQ(children.back(), helps.front()) << "the help is not drawn above the pause panel";
    // Read with the help already open. The same value must hold through a second under the help
    // and another after it closes, since closing the help returns to the pause and not to the
    // level.
    const float paused = game->timeLeft;
    runSeconds(1.0);
    tapPart(helps.front(), "_close");
    EXPECT_TRUE(panelsIn<GameDesc>(scene()).empty());
    EXPECT_EQ(panelsIn<GamePause>(scene()).size(), 1u);
    EXPECT_FALSE(GameManage::GameState);
    runSeconds(1.0);
    EXPECT_FLOAT_EQ(game->timeLeft, paused) << "the level ran after the help closed";
}

// --- The music and sound switches ---

struct SwitchCase {
    const char* button;
    // Points at the live static flag, so a case can both read what a tap did and preset the state.
    bool* flag;
    // The settings key under which the state is stored, as 1 for on and 0 for off.
    const char* key;
    const char* onPicture;
    const char* offPicture;
};

class SoundSwitch : public PanelTest, public ::testing::WithParamInterface<SwitchCase> {};

INSTANTIATE_TEST_SUITE_P(
    MusicAndSound, SoundSwitch,
    ::testing::Values(SwitchCase{"_music", &GameManage::MusicOn, settings_keys::kSoundMusic,
                                 "JS_yyN.png", "JS_yynoN.png"},
                      SwitchCase{"_sound", &GameManage::SoundOn, settings_keys::kSoundEffect,
                                 "JS_yxN.png", "JS_yxnoN.png"}),
    [](const auto& info) { return std::string(info.param.button + 1); });

// Each tap is checked in three places: the flag in memory, the settings file and the picture on
// the button.
TEST_P(SoundSwitch, StoresAndShowsEachState) {
    const SwitchCase& c = GetParam();
    playFour();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    auto* button = part<engine::ui::Button>(pause, c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getNormalPicture().name(), c.onPicture);
    // The switch starts on, so three taps give off, on and off again. The last one shows that it
    // still works after a full round.
    for (bool on : {false, true, false}) {
        tapPart(pause, c.button);
        EXPECT_EQ(*c.flag, on);
        // A separate store reads the file from disk, so a value held only in memory is not enough.
        // The fallback -1 matches neither state, so a missing key fails as well.
        EXPECT_EQ(storedInteger(c.key, -1), on ? 1 : 0) << "not flushed to the settings file";
        EXPECT_EQ(button->getNormalPicture().name(), on ? c.onPicture : c.offPicture);
        EXPECT_TRUE(button->getDisabledPicture().empty());
    }
    EXPECT_FALSE(GameManage::GameState) << "a switch let the level run";
    EXPECT_EQ(panelsIn<GamePause>(scene()).size(), 1u);
}

TEST_P(SoundSwitch, OpensShowingTheCurrentState) {
    const SwitchCase& c = GetParam();
    playFour();
    *c.flag = false;
    // The flag is changed before the panel exists, so the off picture can only come from the panel
    // reading the flag as it opens.
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    auto* button = part<engine::ui::Button>(pause, c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getNormalPicture().name(), c.offPicture);
}

TEST_F(PausePanel, MusicSwitchPausesAndResumesTheLevelMusic) {
    playFour();
    // Music has to be playing first, or the paused state below would prove nothing about the
    // switch.
    ASSERT_EQ(sounds->musicState(), engine::PlayState::Playing);
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    tapPart(pause, "_music");
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Paused);
    tapPart(pause, "_music");
    EXPECT_EQ(sounds->musicState(), engine::PlayState::Playing);
    // Resuming must bring back the level's own track. The search accepts a folder in front of the
    // file name.
    EXPECT_NE(sounds->currentMusic().find("link_youxi_bj.mp3"), std::string::npos)
        << sounds->currentMusic();
}

TEST_F(PausePanel, SoundSwitchSilencesTheEffects) {
    playFour();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    tapPart(pause, "_sound");
    EXPECT_FLOAT_EQ(sounds->effectsVolume(), 0.0f);
    sounds->clear();
    tapPart(pause, "_close");
    EXPECT_EQ(played("fk_button_tongyong.mp3"), 0) << "a click with the sound off";
    // The first panel went with "_close", so a new one is opened and the pointer renewed before
    // the switch is tapped again.
    tapWidget("_pause");
    runSeconds(kPopInSeconds);
    pause = panelsIn<GamePause>(scene()).front();
    tapPart(pause, "_sound");
    // Switching back on restores the volume to 0.5, not to full.
    EXPECT_FLOAT_EQ(sounds->effectsVolume(), 0.5f);
    sounds->clear();
    tapPart(pause, "_close");
    EXPECT_EQ(played("fk_button_tongyong.mp3"), 1);
}

// --- A scene that leaves, a layout that is broken ---

TEST_F(PausePanel, LeavingSceneStopsThePopIn) {
    playFour();
    tapWidget("_pause");
    GamePause* pause = panelsIn<GamePause>(scene()).front();
    // Holds a reference of the test's own, so the panel and its body can still be read while and
    // after their scene goes.
    const engine::RefPtr<GamePause> keep(pause);
    // 0.1 s is inside the first growth, which peaks at 0.12 s, so there is an action left to stop.
    runSeconds(0.1);
    engine::ui::Widget* body = part(pause, "_bg");
    ASSERT_GT(body->getNumberOfRunningActions(), 0u);
    engine::director().replaceScene(engine::Scene::create(), 1.0f, engine::Color3B::WHITE);
    // No frame runs between the replacement and this reading, so any later change must come from
    // the pop-in.
    const float frozen = body->getScale();
    // Together with the 0.1 s before, this passes the 0.44 s the pop-in needs, yet stays inside
    // the one-second fade.
    runSeconds(0.4);
    EXPECT_EQ(body->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(body->getScale(), frozen) << "the pop-in ran on in a leaving scene";
    runSeconds(1.0);
    game = nullptr;
}

TEST_F(PausePanel, BrokenLayoutIsReportedAndAnyTapResumes) {
    // The text breaks off after a comma, so it is not valid JSON and no widget can be built from
    // it.
    writePanelLayout(GamePause::kLayoutFile, R"({"format": "orchard-layout-1", "type": "Panel",)");
    playFour();
    // Messages from starting the level are dropped, so the single line expected below comes from
    // opening the panel.
    logLines.clear();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines.front().find(GamePause::kLayoutFile), std::string::npos) << logLines.front();
    // The middle of the 720 by 1280 screen. With no buttons to tap, the panel itself must take the
    // touch, or the player could not get back to the level.
    touchAt({360.0f, 640.0f});
    EXPECT_TRUE(GameManage::GameState);
    EXPECT_TRUE(panelsIn<GamePause>(scene()).empty());
}

TEST_F(PausePanel, LayoutWithoutAButtonNamesItAndKeepsTheRest) {
    // Two things are wrong on purpose: "_play" is absent, and "_share" is there as an ImageView
    // instead of a Button.
    writePanelLayout(GamePause::kLayoutFile, R"({
      "format": "orchard-layout-1", "type": "Panel", "name": "root", "size": [720, 1280],
      "children": [
        {"type": "ImageView", "name": "_bg", "position": [360, 640], "size": [600, 800],
         "children": [
           {"type": "ImageView", "name": "_title"}, {"type": "ImageView", "name": "_descr"},
           {"type": "Button", "name": "_close", "position": [300, 400], "size": [100, 100]},
           {"type": "Button", "name": "_refresh", "position": [300, 200], "size": [100, 100]},
           {"type": "Button", "name": "_menu", "position": [300, 100], "size": [100, 100]},
           {"type": "Button", "name": "_music", "position": [100, 100], "size": [50, 50]},
           {"type": "Button", "name": "_sound", "position": [200, 100], "size": [50, 50]},
           {"type": "ImageView", "name": "_share", "position": [500, 100], "size": [50, 50]}
         ]}
      ]})");
    playFour();
    logLines.clear();
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    std::string log;
    for (const std::string& line : logLines) {
        log += line + "\n";
    }
    EXPECT_NE(log.find("lianliankan_pause.csb: no widget \"_play\""), std::string::npos) << log;
    EXPECT_NE(log.find("lianliankan_pause.csb: \"_share\""), std::string::npos) << log;
    // One line for each of the two faults and no more, so the widgets that are present raise no
    // complaint.
    EXPECT_EQ(logLines.size(), 2u) << log;
    // As a mere picture "_share" has no handler to run, while "_close" below still resumes.
    tapPart(pause, "_share");
    EXPECT_EQ(panelsIn<GamePause>(scene()).size(), 1u);
    tapPart(pause, "_close");
    EXPECT_TRUE(GameManage::GameState);
}

}  // namespace
