/*
 * Checks the main menu screen by its effects: widgets that move or change picture, stored
 * settings, sounds, scene changes, notifications and calls to the host. The tests open a
 * MainMenuLayer through the shared fixture, drive it with taps, keys or stepped time, and compare
 * what was recorded. Much of the state is global (GameManage, the settings store, the director),
 * so a test sets it up before the menu opens. Where only the effects of one tap or key should
 * count, the records are cleared after the opening. The last group steps through the delays after
 * which the daily gift, the advert and the promotion appear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/draw/Sprite.h"
#include "engine/store/NotificationCenter.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/TextAtlas.h"
#include "screens/ChooseLayer.h"
#include "screens/GameAds.h"
#include "screens/GameSign.h"
#include "screens/MainMenuLayer.h"
#include "state/GameNotifications.h"
#include "tests/screens/ScreensTestSupport.h"
#include "tests/support/LayoutPlaces.h"

namespace screentest {
namespace {

using engine::KeyCode;

// Shared helpers for the menu tests. They look the menu up again on each call and keep no pointer,
// so they follow the running scene when a test opens the menu more than once.
class MenuTest : public ScreensTest {
protected:
    // A menu on a day whose gift was already taken: nothing opens over it.
    MainMenuLayer* openQuietly() {
        // The sign-in date has to be stored before the menu opens: the opening already acts on it,
        // as the gift day test shows by finding the video count reset before any time has passed.
        GameManage::writeSignInTime();
        return openMenu();
    }
    MainMenuLayer* menu() const { return running<MainMenuLayer>(); }
    // Needs a running menu, since the result of menu() is used unchecked. Tests therefore assert
    // that the opening worked before they ask for a part.
    engine::ui::Widget* part(const std::string& name) const {
        return widgetIn(menu()->rootWidget, name);
    }
    std::string normalPicture(const std::string& name) const {
        // The cast gives null both for a widget that was not found and for one that is no button.
        // Either way the marker text is returned, so the comparison fails with a readable message
        // instead of a crash.
        const auto* button = dynamic_cast<const engine::ui::Button*>(part(name));
        return button == nullptr ? "<no button>" : button->getNormalPicture().name();
    }
    std::string pressedPicture(const std::string& name) const {
        const auto* button = dynamic_cast<const engine::ui::Button*>(part(name));
        return button == nullptr ? "<no button>" : button->getPressedPicture().name();
    }
};

// --- The screen's shape ---

struct MenuShapeCase {
    // Becomes the suffix of the generated test name, so it has to be unique in its table and made
    // of letters, digits or underscores. The other case tables use their names in the same way.
    const char* name;
    engine::Size frame;
    engine::ResolutionPolicy policy;
    // Selects the background that is expected: the layout's Image_12 when false, one extra sprite
    // when true.
    bool tall;
    // Moves from the layout's own places: the logo, the header, the grass, the buttons.
    float logo, header, grass, buttons;
};

class MenuShapeTest : public MenuTest, public ::testing::WithParamInterface<MenuShapeCase> {};

// Phone has exactly the proportions of the 720 x 1280 design, and Wide has the same height with
// more width, so both expect the same places. Tall is 2340 / 1080, about 2.17 times as high as
// wide against 1.78 for the design, and is the one case that expects the header and grass to move.
INSTANTIATE_TEST_SUITE_P(Screens, MenuShapeTest,
                         ::testing::Values(MenuShapeCase{"Phone",
                                                         {720, 1280},
                                                         engine::ResolutionPolicy::FixedHeight,
                                                         false,
                                                         0.0f,
                                                         0.0f,
                                                         0.0f,
                                                         -35.0f},
                                           MenuShapeCase{"Wide",
                                                         {1280, 1280},
                                                         engine::ResolutionPolicy::FixedHeight,
                                                         false,
                                                         0.0f,
                                                         0.0f,
                                                         0.0f,
                                                         -35.0f},
                                           MenuShapeCase{"Tall",
                                                         {1080, 2340},
                                                         engine::ResolutionPolicy::FixedWidth,
                                                         true,
                                                         5.0f,
                                                         5.0f,
                                                         -135.0f,
                                                         -150.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MenuShapeTest, ATallScreenGetsItsBackgroundAndMovesTheHeaderGrassAndButtons) {
    const MenuShapeCase& c = GetParam();
    // Frame and design resolution are set before the menu opens, because the menu is to be
    // arranged for this screen while it is being built.
    engine::director().screen().setFrameSize(c.frame);
    engine::director().screen().setDesignResolution({720, 1280}, c.policy);
    // A second, untouched copy of the same layout gives the places to measure from. It is never
    // added to a scene, so the RefPtr keeps it alive for the length of the test.
    const engine::RefPtr<engine::ui::Widget> plain(
        engine::ui::loadLayout(MainMenuLayer::kLayoutFile));
    ASSERT_TRUE(plain);
    ASSERT_NE(openQuietly(), nullptr);
    // Compares a widget in the menu with its namesake in the plain copy. Only the vertical move is
    // returned; a sideways shift would go unnoticed here.
    const auto moved = [&](const char* name) {
        return testsupport::movedFromLayout(menu()->rootWidget, plain.get(), name).y;
    };
    EXPECT_FLOAT_EQ(moved("Image_15"), c.logo);
    EXPECT_FLOAT_EQ(moved("Image_1"), c.header);
    EXPECT_FLOAT_EQ(moved("Image_2"), c.grass);
    for (const char* button : {"_music", "_voice", "_rate"}) {
        EXPECT_FLOAT_EQ(moved(button), c.buttons) << button;
    }
    EXPECT_EQ(part("Image_12")->isVisible(), !c.tall);
    // The matching sprites are counted rather than searched for the first one, so a background
    // added twice fails as well, and so does one that turns up on a screen that is not tall.
    int tallBackgrounds = 0;
    for (const engine::Node* child : menu()->getChildren()) {
        const auto* sprite = dynamic_cast<const engine::Sprite*>(child);
        // The tall background is recognised by its type and z-order, as it has no name to look up.
        // A change of that order in the menu has to be repeated here.
        if (sprite != nullptr && sprite->getLocalZOrder() == 39) {
            ++tallBackgrounds;
            const engine::Size window = engine::director().getWinSize();
            EXPECT_EQ(sprite->getPosition(), (engine::Vec2{window.width / 2, window.height / 2}));
        }
    }
    EXPECT_EQ(tallBackgrounds, c.tall ? 1 : 0);
}

// --- The play button ---

struct PlayCase {
    const char* name;
    // One digit per level, starting with level 1; 0 means the level has no stars yet.
    std::string stars;
    int level;
};

class MenuPlayTest : public MenuTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(MenuPlayTest, PlayOpensTheChooserAtTheFirstLevelWithoutStars) {
    // The zeros make the record longer than any case's own digits, so every level after them reads
    // as not won.
    engine::settings().setString(keys::everyPlayedStarKey(1),
                                 GetParam().stars + std::string(500, '0'));
    // Mode and level start at values that no case expects, so the checks below can pass only if
    // the tap really set them.
    GameManage::gameMode = 7;
    GameManage::gameLevel = 99;
    ASSERT_NE(openQuietly(), nullptr);
    // Drops the sounds recorded during the opening, so that the count below covers the tap alone.
    sounds->clear();
    tap(part("_mode1"));
    EXPECT_EQ(GameManage::gameMode, 1);
    EXPECT_EQ(GameManage::levelJson.size(), static_cast<unsigned>(kLevels));
    EXPECT_EQ(GameManage::gameLevel, GetParam().level);
    EXPECT_EQ(played(kClick), 1);
    EXPECT_TRUE(engine::director().isInTransition());
    // The chooser is already found as the running layer although the transition has not finished.
    ChooseLayer* chooser = running<ChooseLayer>();
    ASSERT_NE(chooser, nullptr);
    // Twenty levels make a page and both counts start at 1. Level 8 gives 7 / 20 + 1 = 1, level 21
    // gives 20 / 20 + 1 = 2 and level 45 gives 44 / 20 + 1 = 3.
    EXPECT_EQ(chooser->currentPage, (GetParam().level - 1) / 20 + 1);
}

// The first level without stars wins, even if later ones have some: "21013" has its first 0 at
// level 3, so 3 is expected despite the stars on levels 4 and 5. With 45 levels won the first 0
// stands at place 46, yet the expected level stays at 45.
INSTANTIATE_TEST_SUITE_P(StarRecords, MenuPlayTest,
                         ::testing::Values(PlayCase{"NoneWon", "", 1},
                                           PlayCase{"FirstSevenWon", "3122321", 8},
                                           PlayCase{"AGapAfterLevelTwo", "21013", 3},
                                           PlayCase{"FirstPageWon", std::string(20, '1'), 21},
                                           PlayCase{"AllWon", std::string(45, '2'), 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, OnlyTheFinishedTapPlays) {
    ASSERT_NE(openQuietly(), nullptr);
    engine::ui::Widget* play = part("_mode1");
    auto& dispatcher = engine::director().eventDispatcher();
    // Sends the press and the release separately, where tap would do both, so the state in between
    // can be checked.
    dispatcher.touchBegan(1, centreOf(play));
    EXPECT_FALSE(engine::director().isInTransition());
    // Lifted off the button: cancelled, nothing happens.
    dispatcher.touchEnded(1, {10, 10});
    EXPECT_FALSE(engine::director().isInTransition());
    EXPECT_EQ(running<MainMenuLayer>(), menu());
}

TEST_F(MenuTest, WithoutAChooserToOpenTheMenuStaysUsable) {
    // This layout holds a format number and no widgets, so the chooser has nothing to build its
    // screen from when play is tapped.
    writeFile("gameui/lianliankan_choose.csb", "{\"format\": 3}");
    MainMenuLayer* layer = openQuietly();
    ASSERT_NE(layer, nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    tap(part("_mode1"));
    EXPECT_EQ(engine::director().getRunningScene(), scene);
    EXPECT_FALSE(engine::director().isInTransition());
    // Still takes taps and keys.
    const bool musicBefore = GameManage::MusicOn;
    tap(part("_music"));
    EXPECT_NE(GameManage::MusicOn, musicBefore);
    host.clearRecords();
    key(KeyCode::Back);
    EXPECT_EQ(hostCalls("showExit"), 1);
}

// --- The toggles ---

struct ToggleCase {
    const char* name;
    const char* button;
    const char* key;
    // Points at the static switch in GameManage itself, so a test can both set it before the
    // opening and watch it change after a tap.
    bool* flag;
    const char* onNormal;
    const char* onPressed;
    const char* offNormal;
    const char* offPressed;
};

const ToggleCase kToggles[] = {
    {"Music", "_music", keys::kSoundMusic, &GameManage::MusicOn, "KS_yy_n.png", "KS_yy_c.png",
     "KS_yyno_n.png", "KS_yyno_c.png"},
    {"Sound", "_voice", keys::kSoundEffect, &GameManage::SoundOn, "KS_yx_n.png", "KS_yx_c.png",
     "KS_yxno_n.png", "KS_yxno_c.png"},
};

class MenuToggleTest : public MenuTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(MenuToggleTest, StartsWithThePicturesOfTheStoredState) {
    const ToggleCase& t = GetParam();
    // Both states are tried in one test. The switch is set before each opening, because the
    // pictures are checked right after it without any tap.
    for (const bool on : {true, false}) {
        *t.flag = on;
        ASSERT_NE(openQuietly(), nullptr);
        EXPECT_EQ(normalPicture(t.button), on ? t.onNormal : t.offNormal) << on;
        EXPECT_EQ(pressedPicture(t.button), on ? t.onPressed : t.offPressed) << on;
    }
}

TEST_P(MenuToggleTest, EachTapFlipsStoresAndSurvivesANewStore) {
    const ToggleCase& t = GetParam();
    ASSERT_NE(openQuietly(), nullptr);
    // The expected sequence below starts with false, so it holds only if the switch is on at the
    // beginning.
    ASSERT_TRUE(*t.flag);
    // An odd number of taps leaves the switch off. The relaunch check at the end then looks for a
    // value that differs from the one the test began with.
    for (const bool expected : {false, true, false}) {
        tap(part(t.button));
        EXPECT_EQ(*t.flag, expected);
        EXPECT_EQ(normalPicture(t.button), expected ? t.onNormal : t.offNormal);
        // Flushed at once: a new store on the same file reads it back.
        openStore();
        EXPECT_EQ(stored(t.key), expected ? 1 : 0);
    }
    // A new launch reads the switch from the store.
    GameManage::resetForTests();
    openStore();
    // No menu is opened after the reset, so getInstance alone has to bring the switch back from
    // the store.
    GameManage::getInstance();
    engine::armatureData().waitForBackgroundLoads();
    EXPECT_FALSE(*t.flag);
}

INSTANTIATE_TEST_SUITE_P(Toggles, MenuToggleTest, ::testing::ValuesIn(kToggles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, TheMusicTogglePausesAndResumesButNeverStarts) {
    ASSERT_NE(openQuietly(), nullptr);
    // The opening starts the menu's music, which would otherwise be counted in the PlayMusic
    // check. The counts below add up over both taps.
    sounds->clear();
    tap(part("_music"));
    EXPECT_EQ(audioCalls(engine::AudioOp::PauseMusic), 1);
    tap(part("_music"));
    EXPECT_EQ(audioCalls(engine::AudioOp::ResumeMusic), 1);
    EXPECT_EQ(audioCalls(engine::AudioOp::PlayMusic), 0);
}

TEST_F(MenuTest, TheSoundToggleSetsTheEffectsVolumeAndClicksOnlyWhileOn) {
    ASSERT_NE(openQuietly(), nullptr);
    sounds->clear();
    tap(part("_voice"));  // off: the click is heard before the switch
    EXPECT_FLOAT_EQ(engine::audio().effectsVolume(), 0.0f);
    EXPECT_EQ(played(kClick), 1);
    tap(part("_voice"));  // on: the click came while still off
    EXPECT_FLOAT_EQ(engine::audio().effectsVolume(), 0.5f);
    EXPECT_EQ(played(kClick), 1);
}

// --- Rate, shop entry, gold ---

TEST_F(MenuTest, RateOpensThisGamesStorePage) {
    ASSERT_NE(openQuietly(), nullptr);
    host.clearRecords();
    tap(part("_rate"));
    EXPECT_EQ(hostCalls("openURL"), 1);
    EXPECT_EQ(running<MainMenuLayer>(), menu());
}

TEST_F(MenuTest, TheShopEntryIsHiddenAndTakesNoTap) {
    ASSERT_NE(openQuietly(), nullptr);
    engine::ui::Widget* shop = part("Image_left");
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->isVisible());
    // Panels are added as children of the running scene, so an unchanged number of children shows
    // that the tap opened none.
    const std::size_t before = engine::director().getRunningScene()->getChildrenCount();
    tap(shop);
    EXPECT_EQ(engine::director().getRunningScene()->getChildrenCount(), before);
}

TEST_F(MenuTest, TheGoldFollowsTheRefreshNotification) {
    GameManage::Gold = 120;
    ASSERT_NE(openQuietly(), nullptr);
    ASSERT_NE(menu()->goldLabel, nullptr);
    EXPECT_EQ(menu()->goldLabel->getString(), "120");
    GameManage::Gold = 4321;
    // Changing Gold does not by itself redraw the label; the notification does, and the new text
    // is expected as soon as post returns.
    engine::notifications().post(kRefreshPropsNotification);
    EXPECT_EQ(menu()->goldLabel->getString(), "4321");
}

TEST_F(MenuTest, AGoneMenuNoLongerObservesTheGold) {
    // Counts are compared with this starting number, so observers registered by others do not
    // disturb the test.
    const std::size_t before = engine::notifications().observerCount(kRefreshPropsNotification);
    ASSERT_NE(openQuietly(), nullptr);
    EXPECT_EQ(engine::notifications().observerCount(kRefreshPropsNotification), before + 1);
    engine::director().replaceScene(engine::Scene::create());
    // Autoreleased references can keep the replaced menu alive. Draining the pool lets them go, so
    // the count is taken once the menu has really ended.
    engine::drainAutoreleasePool();
    EXPECT_EQ(engine::notifications().observerCount(kRefreshPropsNotification), before);
}

// --- Back keys ---

struct MenuKeyCase {
    const char* name;
    KeyCode key;
    // How many showExit calls the key should cause: 1 for a key that means back, 0 for one the
    // menu ignores.
    int exitPrompts;
};

class MenuKeyTest : public MenuTest, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(MenuKeyTest, TheBackKeysAskForTheHostsExitPromptAndStay) {
    ASSERT_NE(openQuietly(), nullptr);
    host.clearRecords();
    sounds->clear();
    key(GetParam().key);
    EXPECT_EQ(hostCalls("showExit"), GetParam().exitPrompts);
    EXPECT_EQ(running<MainMenuLayer>(), menu());
    EXPECT_FALSE(engine::director().isInTransition());
    // Unlike a tap on a button, a key makes no click.
    EXPECT_EQ(played(kClick), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyTest,
                         ::testing::Values(MenuKeyCase{"Escape", KeyCode::Back, 1},
                                           MenuKeyCase{"Backspace", KeyCode::Backspace, 1},
                                           MenuKeyCase{"Return", KeyCode::Return, 1},
                                           MenuKeyCase{"Menu", KeyCode::Menu, 0},
                                           MenuKeyCase{"Unknown", KeyCode::Unknown, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The daily step after the entry ---

TEST_F(MenuTest, OnAGiftDayTheGiftComesAfterTheDelayAndTheVideoCountStartsAgain) {
    // Any value other than 0 would do; it makes the reset on a gift day visible, and on other days
    // shows that the count was left alone.
    engine::settings().setInteger(keys::kVedioWatchTime, 5);
    host.clearRecords();
    ASSERT_NE(openMenu(), nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    EXPECT_EQ(stored(keys::kVedioWatchTime), 0);
    EXPECT_EQ(sounds->currentMusic(), MainMenuLayer::kMusic);
    // Time stops at 1.1 s and then at 1.25 s, either side of the 1.2 s delay, so a gift that comes
    // too early fails as well as one that comes too late.
    runSeconds(1.1);
    EXPECT_EQ(panelCount<GameSign>(scene), 0);
    EXPECT_EQ(hostCalls("playAd"), 0);
    runSeconds(0.15);
    EXPECT_EQ(panelCount<GameSign>(scene), 1);
    EXPECT_EQ(hostCalls("playAd"), 1);
}

TEST_F(MenuTest, OnOtherDaysOnlyTheAdvertComesAfterAShortDelay) {
    engine::settings().setInteger(keys::kVedioWatchTime, 5);
    GameManage::writeSignInTime();
    host.clearRecords();
    ASSERT_NE(openMenu(), nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    EXPECT_EQ(stored(keys::kVedioWatchTime), 5);
    // The advert has to fall between 0.25 s and 0.35 s after the opening.
    runSeconds(0.25);
    EXPECT_EQ(hostCalls("playAd"), 0);
    runSeconds(0.1);
    EXPECT_EQ(hostCalls("playAd"), 1);
    // Runs on to 2.35 s, well past the gift day's 1.2 s, to show that neither a gift nor a second
    // advert follows.
    runSeconds(2.0);
    EXPECT_EQ(panelCount<GameSign>(scene), 0);
    EXPECT_EQ(hostCalls("playAd"), 1);
}

TEST_F(MenuTest, TheGiftIsOfferedOncePerDay) {
    GameManage::Gold = 10;
    ASSERT_NE(openMenu(), nullptr);
    runSeconds(1.3);
    std::vector<GameSign*> gifts = panelsIn<GameSign>(engine::director().getRunningScene());
    ASSERT_EQ(gifts.size(), 1u);
    // Called directly instead of tapping the panel. It has to pay the gold, refresh the menu's
    // label and close the panel, for the test posts no notification itself.
    gifts[0]->continueGame();
    EXPECT_EQ(GameManage::Gold, 10 + GameSign::kGiftGold);
    EXPECT_EQ(menu()->goldLabel->getString(), std::to_string(10 + GameSign::kGiftGold));
    EXPECT_EQ(panelCount<GameSign>(engine::director().getRunningScene()), 0);
    // The same day again: no gift. The next day: the gift.
    ASSERT_NE(openMenu(), nullptr);
    runSeconds(1.3);
    EXPECT_EQ(panelCount<GameSign>(engine::director().getRunningScene()), 0);
    // One second into the next day is enough for a new gift.
    calendar->set(2024, 3, 16, 0, 0, 1);
    ASSERT_NE(openMenu(), nullptr);
    runSeconds(1.3);
    EXPECT_EQ(panelCount<GameSign>(engine::director().getRunningScene()), 1);
}

struct PromotionCase {
    const char* name;
    int firstChoose;
    // The cases use 0, 2 and 3: up to 2 the promotion still appears, at 3 it no longer does.
    int isJumpToDrusset;
    bool answeredToday;
    bool giftDay;
    int shown;
};

class MenuPromotionTest : public MenuTest, public ::testing::WithParamInterface<PromotionCase> {};

TEST_P(MenuPromotionTest, ThePromotionNeedsAChooserVisitAndADueDay) {
    const PromotionCase& c = GetParam();
    engine::settings().setInteger(keys::kFirstChoose, c.firstChoose);
    engine::settings().setInteger(keys::kIsJumpToDrusset, c.isJumpToDrusset);
    if (c.answeredToday) {
        GameManage::writeJumpAdsTime();
    }
    // A gift day is the state the fixture starts with, so only the other days need a stored date.
    if (!c.giftDay) {
        GameManage::writeSignInTime();
    }
    ASSERT_NE(openMenu(), nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    // Long enough for both kinds of day: the gift day's delay is 1.2 s and the other one is
    // shorter.
    runSeconds(1.3);
    EXPECT_EQ(panelCount<GameAds>(scene), c.shown);
    EXPECT_EQ(panelCount<GameSign>(scene), c.giftDay ? 1 : 0);
    if (c.shown == 1 && c.giftDay) {
        const auto& children = scene->getChildren();
        // Gives the position of the first child of a kind. Later children lie over earlier ones,
        // so the gift needs the smaller position for the promotion to be on top.
        const auto at = [&](auto isKind) {
            return std::find_if(children.begin(), children.end(), isKind) - children.begin();
        };
        EXPECT_LT(at([](engine::Node* n) { return dynamic_cast<GameSign*>(n) != nullptr; }),
                  at([](engine::Node* n) { return dynamic_cast<GameAds*>(n) != nullptr; }))
            << "the promotion lies over the gift";
    }
}

// AfterIt is the plain case that shows the promotion. BeforeTheFirstChooserVisit, EndedForGood and
// AnsweredToday each change one value of it to something that must suppress the promotion; the
// other two change one that must not.
INSTANTIATE_TEST_SUITE_P(Settings, MenuPromotionTest,
                         ::testing::Values(PromotionCase{"BeforeTheFirstChooserVisit", 0, 0, false,
                                                         false, 0},
                                           PromotionCase{"AfterIt", 1, 0, false, false, 1},
                                           PromotionCase{"WithTheGift", 1, 0, false, true, 1},
                                           PromotionCase{"DismissedTwice", 1, 2, false, false, 1},
                                           PromotionCase{"EndedForGood", 1, 3, false, false, 0},
                                           PromotionCase{"AnsweredToday", 1, 0, true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, TheDailyStepOfALeavingMenuNeverReachesTheNextScreen) {
    // A gift day after a chooser visit: gift, advert and promotion all due at 1.2 s.
    engine::settings().setInteger(keys::kFirstChoose, 1);
    GameManage::writeChoujiangTime();
    MainMenuLayer* layer = openMenu();
    ASSERT_NE(layer, nullptr);
    // The test's own reference keeps the menu's scene alive, so counting panels in it does not
    // depend on how long the director holds on to it.
    const engine::RefPtr<engine::Scene> menuScene(engine::director().getRunningScene());
    runSeconds(0.5);
    host.clearRecords();
    tap(part("_mode1"));
    engine::Scene* chooserScene = engine::director().getRunningScene();
    ASSERT_NE(layerIn<ChooseLayer>(chooserScene), nullptr);
    // The chooser may play an advert of its own when it opens. This count is the baseline, so any
    // later increase means that an advert came after the menu had been left.
    const int chooserAdverts = hostCalls("playAd");
    // Past the menu's 1.2 s while the fade still shows the menu, then past the fade.
    runSeconds(0.9);
    // 0.5 s before the tap and 0.9 s after it make 1.4 s since the opening, so the menu's 1.2 s
    // have passed while the fade is still running. Without this check a shorter fade would quietly
    // take away the moment the test is about.
    ASSERT_TRUE(engine::director().isInTransition());
    EXPECT_EQ(panelCount<GameSign>(menuScene.get()), 0);
    EXPECT_EQ(panelCount<GameAds>(menuScene.get()), 0);
    EXPECT_EQ(panelCount<GameSign>(chooserScene), 0);
    runSeconds(1.0);
    ASSERT_FALSE(engine::director().isInTransition());
    EXPECT_EQ(panelCount<GameSign>(chooserScene), 0);
    EXPECT_EQ(hostCalls("playAd"), chooserAdverts) << "the menu's advert came after it left";
    // What the chooser itself opens is its own: the promotion, due today.
    EXPECT_EQ(panelCount<GameAds>(chooserScene), 1);
}

}  // namespace
}  // namespace screentest
