/*
 * Opens the level chooser in a headless game and checks its pages, locks, input and the prompts
 * shown on entry. A test first writes the state the chooser reads when it opens, such as the
 * catalogue, the star record, the last chosen level and the prompt marks. It then opens the
 * chooser and acts through taps, swipes and keys, and reads the result from widgets, the running
 * scene, recorded sounds and log lines. Most tests silence the prompts beforehand, because a panel
 * over the chooser would get in the way of input. Pages, slots and levels count from 1 throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/TextAtlas.h"
#include "screens/ChooseLayer.h"
#include "screens/GameAds.h"
#include "screens/GameDesc.h"
#include "screens/GameRate.h"
#include "screens/MainMenuLayer.h"
#include "screens/Shake.h"
#include "screens/play/Game.h"
#include "tests/screens/ScreensTestSupport.h"
#include "tests/support/LayoutPlaces.h"

namespace screentest {
namespace {

using engine::KeyCode;

// Builds a star record with the same digit for each level. The character at index i belongs to
// level i + 1, so won(3) is "111" and wins levels 1 to 3.
std::string won(int levels, char stars = '1') {
    return std::string(static_cast<std::size_t>(levels), stars);
}

class ChooserTest : public ScreensTest {
protected:
    // A visit that opens no prompt: the help was seen, today's promotion and rating answered.
    void quietPrompts() {
        engine::settings().setInteger(keys::kFirstChoose, 1);
        GameManage::writeJumpAdsTime();
        // This mark holds back the rating prompt for today; the one above it does the same for the
        // promotion.
        GameManage::writeChoujiangTime();
    }

    ChooseLayer* openQuietly(const std::string& stars = "") {
        // Prompts and stars are written before the chooser is created, since it reads both while
        // opening. The result can be null, so callers check it before use.
        quietPrompts();
        setStars(stars);
        return openChooser();
    }

    // Looks the button up by page and slot. A missing page gives null instead of a search below a
    // null panel.
    engine::ui::Widget* button(int page, int slot) const {
        engine::Node* panel = widgetIn(chooser()->pageView, "Panel_guan_" + std::to_string(page));
        return panel == nullptr ? nullptr : widgetIn(panel, "level_" + std::to_string(slot));
    }
    engine::ui::Widget* buttonOfLevel(int level) const {
        // Going through level - 1 keeps the last slot on its own page: level 20 gives page 1 slot
        // 20, and level 21 gives page 2 slot 1.
        return button((level - 1) / ChooseLayer::kLevelsPerPage + 1,
                      (level - 1) % ChooseLayer::kLevelsPerPage + 1);
    }
    // How a level's button looks: "locked", "next" (open, no stars) or "stars N".
    std::string lookOf(int level) const {
        engine::ui::Widget* levelButton = buttonOfLevel(level);
        if (levelButton == nullptr) {
            return "<no button>";
        }
        // A look is accepted only when picture, touch and star agree. A lock picture on a button
        // that still takes touches is not reported as "locked".
        engine::ui::Widget* star = widgetIn(levelButton, "_star");
        const std::string picture = pictureOf(levelButton);
        const bool starShown = star != nullptr && star->isVisible();
        if (picture == "GK_suo.png" && !levelButton->isTouchEnabled() && !starShown) {
            return "locked";
        }
        if (picture == "GKbutton_xz.png" && levelButton->isTouchEnabled() && !starShown) {
            return "next";
        }
        if (picture == "GK_normal.png" && levelButton->isTouchEnabled() && starShown) {
            return "stars " + pictureOf(star);
        }
        // Mixed states end here with their details in the text, so a failed comparison shows what
        // the button really looked like.
        return "odd: " + picture + (starShown ? " with stars " + pictureOf(star) : "");
    }

    ChooseLayer* chooser() const { return running<ChooseLayer>(); }
    // The page view counts from 0, while the chooser's own currentPage and these tests count from
    // 1.
    int currentPageShown() const { return chooser()->pageView->getCurrentPageIndex() + 1; }
};

TEST_F(ChooserTest, FortyFiveLevelsMakeThreePagesTheLastShowingFive) {
    ChooseLayer* layer = openQuietly(wonLevels(kLevels));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->pageCount, 3);
    EXPECT_EQ(layer->pageView->getPageCount(), 3);
    for (int page = 1; page <= 3; ++page) {
        for (int slot = 1; slot <= ChooseLayer::kLevelsPerPage; ++slot) {
            engine::ui::Widget* levelButton = button(page, slot);
            ASSERT_NE(levelButton, nullptr) << page << "/" << slot;
            const int level = (page - 1) * 20 + slot;
            // Each page has all twenty buttons. On page 3, slots 1 to 5 are levels 41 to 45, while
            // slots 6 to 20 would be levels 46 to 60 and must exist but stay hidden.
            EXPECT_EQ(levelButton->isVisible(), level <= kLevels) << "level " << level;
            if (level <= kLevels) {
                auto* number =
                    engine::ui::findChildByName<engine::ui::TextAtlas>(levelButton, "_levelNum");
                ASSERT_NE(number, nullptr);
                EXPECT_EQ(number->getString(), std::to_string(level));
            }
        }
    }
}

TEST_F(ChooserTest, AnEmptyCatalogueShowsOneEmptyPage) {
    // Even without levels there is one page, so code that asks for the current page or the first
    // dot still finds one. All its buttons are hidden.
    writeCatalogue(0);
    ChooseLayer* layer = openQuietly();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->pageCount, 1);
    for (int slot = 1; slot <= 20; ++slot) {
        EXPECT_FALSE(button(1, slot)->isVisible()) << slot;
    }
}

struct DotCase {
    int levels;
    // Expected x of each dot from left to right. The number of entries doubles as the expected
    // page count.
    std::vector<float> xs;
};

class ChooserDotsTest : public ChooserTest, public ::testing::WithParamInterface<DotCase> {};

// The dots stand 36 units apart with the row centred on 360. Two dots lie 18 units to either side,
// at 342 and 378; three lie at 324, 360 and 396.
TEST_P(ChooserDotsTest, OneDotPerPageCentredAndMarkingTheShownPage) {
    writeCatalogue(GetParam().levels);
    ChooseLayer* layer = openQuietly();
    ASSERT_NE(layer, nullptr);
    const std::vector<float>& xs = GetParam().xs;
    ASSERT_EQ(layer->pageCount, static_cast<int>(xs.size()));
    for (std::size_t i = 0; i < xs.size(); ++i) {
        engine::Node* dot = widgetIn(layer->rootWidget, "_dian" + std::to_string(i + 1));
        ASSERT_NE(dot, nullptr) << "dot " << i + 1;
        EXPECT_FLOAT_EQ(dot->getPositionX(), xs[i]) << "dot " << i + 1;
        // Comes to 127. It is the formula of the shape test below for a window 1280 units high,
        // with a dot shift of -33.
        EXPECT_FLOAT_EQ(dot->getPositionY(), 160.0f - 640.0f + 640.0f - 33.0f) << "dot " << i + 1;
        EXPECT_EQ(pictureOf(dot), i == 0 ? "MS_fy02.png" : "MS_fy01.png") << "dot " << i + 1;
    }
    // One dot past the last page would promise a page that does not exist.
    EXPECT_EQ(widgetIn(layer->rootWidget, "_dian" + std::to_string(xs.size() + 1)), nullptr);
}

// The page count is rounded up: 20 levels fill one page, the 21st opens a second, and 61 levels
// need a fourth for a single button.
INSTANTIATE_TEST_SUITE_P(PageCounts, ChooserDotsTest,
                         ::testing::Values(DotCase{20, {360}}, DotCase{21, {342, 378}},
                                           DotCase{45, {324, 360, 396}},
                                           DotCase{61, {306, 342, 378, 414}}));

// One window shape and the moves expected in it. The moves are measured against an untouched copy
// of the layout, so they are differences and not positions.
struct ChooserShapeCase {
    const char* name;
    engine::Size frame;
    engine::ResolutionPolicy policy;
    bool tall;
    float grass;        // move of the grass from the layout's place
    float headerShift;  // of the title and the back button
    float dotShift;     // of the dots' row from its place on a 1280-unit window
};

class ChooserShapeTest : public ChooserTest,
                         public ::testing::WithParamInterface<ChooserShapeCase> {};

// The two tall frames expect the same fixed shifts although their heights differ. What depends on
// the height is computed in the test from the window itself.
INSTANTIATE_TEST_SUITE_P(
    Screens, ChooserShapeTest,
    ::testing::Values(
        // name, frame, policy, tall, grass, header shift, dot shift
        ChooserShapeCase{
            "Phone", {720, 1280}, engine::ResolutionPolicy::FixedHeight, false, 5, 0, -33},
        ChooserShapeCase{
            "Wide", {1280, 1280}, engine::ResolutionPolicy::FixedHeight, false, 5, 0, -33},
        ChooserShapeCase{
            "Tall", {1080, 2340}, engine::ResolutionPolicy::FixedWidth, true, -8, 102, 30},
        ChooserShapeCase{
            "Taller", {1080, 2400}, engine::ResolutionPolicy::FixedWidth, true, -8, 102, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ChooserShapeTest, TheHeaderDotsAndBackButtonFollowTheScreensShape) {
    const ChooserShapeCase& c = GetParam();
    // The screen is shaped before the chooser is opened, because the chooser places its parts for
    // the window it finds at that time.
    engine::director().screen().setFrameSize(c.frame);
    engine::director().screen().setDesignResolution({720, 1280}, c.policy);
    // A second copy of the layout that no chooser has touched. The RefPtr keeps it alive for the
    // comparisons below.
    const engine::RefPtr<engine::ui::Widget> plain(
        engine::ui::loadLayout(ChooseLayer::kLayoutFile));
    ASSERT_TRUE(plain);
    ChooseLayer* layer = openQuietly();
    ASSERT_NE(layer, nullptr);
    const engine::Size window = engine::director().getWinSize();
    const auto moved = [&](const char* name) {
        return testsupport::movedFromLayout(layer->rootWidget, plain.get(), name);
    };
    // On a tall window the header comes down to its top edge.
    EXPECT_FLOAT_EQ(moved("Image_1").y, c.tall ? window.height / 2 - 640.0f - 27.0f : 0.0f);
    EXPECT_FLOAT_EQ(moved("Image_2").y, c.grass);
    EXPECT_FLOAT_EQ(moved("_type").y, c.headerShift);
    // The button moves with the title plus five units of its own: 107 on a tall window and 5 on
    // the others.
    EXPECT_FLOAT_EQ(moved("_back").y, c.headerShift + 5.0f);
    // The back button keeps 75 units from the window's left edge, however wide it is.
    EXPECT_FLOAT_EQ(widgetIn(layer->rootWidget, "_back")->getPositionX(),
                    75.0f - (window.width / 2 - 360.0f));
    // For a height of 1560 this is 160 - 780 + 640 + 30 = 50; for 1280 it is 127.
    EXPECT_FLOAT_EQ(widgetIn(layer->rootWidget, "_dian1")->getPositionY(),
                    160.0f - window.height / 2 + 640.0f + c.dotShift);
    EXPECT_EQ(widgetIn(layer->rootWidget, "_bg")->isVisible(), !c.tall);
}

struct LockCase {
    const char* name;
    std::string stars;  // one digit per level from level 1
    // Pairs of a level and its text from lookOf. Only the levels that show the rule are listed,
    // mostly those around a border.
    std::vector<std::pair<int, std::string>> looks;
};

class ChooserLocksTest : public ChooserTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ChooserLocksTest, EachLevelShowsItsLockOrStars) {
    ASSERT_NE(openQuietly(GetParam().stars), nullptr);
    for (const auto& [level, look] : GetParam().looks) {
        EXPECT_EQ(lookOf(level), look) << "level " << level;
    }
}

// A level is open when the one before it has stars, and level 1 needs none before it. In
// "10300000000000000000002" level 3 has three stars of its own but stays locked because level 2
// has none, while level 4 opens. The same holds for 23 and 24 on the second page. In "1x2" the
// letter counts as no stars, so level 2 is merely open and level 3 locked.
INSTANTIATE_TEST_SUITE_P(
    StarRecords, ChooserLocksTest,
    ::testing::Values(
        LockCase{"NoStars", "", {{1, "next"}, {2, "locked"}, {20, "locked"}, {45, "locked"}}},
        LockCase{"StarsShowTheirCount",
                 "123",
                 {{1, "stars GK_X1.png"},
                  {2, "stars GK_X2.png"},
                  {3, "stars GK_X3.png"},
                  {4, "next"},
                  {5, "locked"}}},
        LockCase{"PageBoundaryOpensWithLevelTwenty",
                 won(20),
                 {{20, "stars GK_X1.png"}, {21, "next"}, {22, "locked"}}},
        LockCase{"PageBoundaryStaysShutWithoutLevelTwenty",
                 won(19),
                 {{19, "stars GK_X1.png"}, {20, "next"}, {21, "locked"}}},
        LockCase{"OwnStarsWithoutThePredecessorsStaysLocked",
                 "10300000000000000000002",
                 {{1, "stars GK_X1.png"},
                  {2, "next"},
                  {3, "locked"},
                  {4, "next"},
                  {23, "locked"},
                  {24, "next"}}},
        LockCase{"AllWon", won(45, '3'), {{1, "stars GK_X3.png"}, {45, "stars GK_X3.png"}}},
        LockCase{"DamagedDigitsReadAsNoStars",
                 "1x2",
                 {{1, "stars GK_X1.png"}, {2, "next"}, {3, "locked"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpeningCase {
    int gameLevel;
    int page;
};

class ChooserOpeningPageTest : public ChooserTest,
                               public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(ChooserOpeningPageTest, OpensOnThePageOfTheLastChosenLevel) {
    quietPrompts();
    setStars("");
    // Set before opening, since the chooser picks its first page from this value.
    GameManage::gameLevel = GetParam().gameLevel;
    ChooseLayer* layer = openChooser();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(currentPageShown(), GetParam().page);
    EXPECT_EQ(layer->currentPage, GetParam().page);
    EXPECT_EQ(pictureOf(widgetIn(layer->rootWidget, "_dian" + std::to_string(GetParam().page))),
              "MS_fy02.png");
}

// The borders are 20 to 21 and 40 to 41. Values outside the catalogue are held to an existing
// page: 500 opens the last page and 0 the first.
INSTANTIATE_TEST_SUITE_P(LastLevels, ChooserOpeningPageTest,
                         ::testing::Values(OpeningCase{1, 1}, OpeningCase{20, 1},
                                           OpeningCase{21, 2}, OpeningCase{23, 2},
                                           OpeningCase{41, 3}, OpeningCase{45, 3},
                                           OpeningCase{500, 3}, OpeningCase{0, 1}));

// Needs no fixture because levelOf is static and works on its arguments alone: (page - 1) * 20 +
// slot. Page 3 slot 7 gives 47 although there are 45 levels, so a caller has to check the range
// itself.
TEST(ChooserArithmetic, ASlotOfAPageStandsForItsLevel) {
    const struct {
        int page, slot, level;
    } cases[] = {{1, 1, 1}, {1, 20, 20}, {2, 1, 21}, {2, 12, 32}, {3, 7, 47}, {3, 5, 45}};
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseLayer::levelOf(c.page, c.slot), c.level) << c.page << "/" << c.slot;
    }
}

struct TapCase {
    int page;
    int slot;
    int level;
};

class ChooserTapTest : public ChooserTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(ChooserTapTest, TappingAnOpenLevelStartsItsPlayScene) {
    // Chosen first so that the chooser opens on the page that holds the button to be tapped.
    GameManage::gameLevel = GetParam().level;
    ChooseLayer* layer = openQuietly(wonLevels(kLevels));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(currentPageShown(), GetParam().page);
    // Put back to 1 so that any later level found below must have been written by the tap.
    GameManage::gameLevel = 1;
    sounds->clear();
    tap(button(GetParam().page, GetParam().slot));
    EXPECT_EQ(GameManage::gameLevel, GetParam().level);
    EXPECT_EQ(played(kClick), 1);
    // The new scene counts as the running one while the transition is still under way, so both
    // checks hold at once.
    EXPECT_TRUE(engine::director().isInTransition());
    EXPECT_NE(running<Game>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Slots, ChooserTapTest,
                         ::testing::Values(TapCase{1, 1, 1}, TapCase{1, 20, 20}, TapCase{2, 1, 21},
                                           TapCase{2, 12, 32}, TapCase{3, 5, 45}));

TEST_F(ChooserTest, ALockedLevelTakesNoTap) {
    // Stars for levels 1 and 2 open levels 1 to 3, which makes level 4 the first button but one
    // past the last win, and locked.
    ASSERT_NE(openQuietly("11"), nullptr);
    tap(buttonOfLevel(4));
    EXPECT_EQ(running<ChooseLayer>(), chooser());
    EXPECT_FALSE(engine::director().isInTransition());
    EXPECT_EQ(GameManage::gameLevel, 1);
}

TEST_F(ChooserTest, SwipingTurnsThePageAndRefillsIt) {
    ChooseLayer* layer = openQuietly(wonLevels(kLevels));
    ASSERT_NE(layer, nullptr);
    // The finger moves 300 units to the left, which brings in the next page. The wait after it
    // lets the snap come to rest.
    swipe({600, 640}, {300, 640});
    runSeconds(0.5);
    EXPECT_EQ(currentPageShown(), 2);
    EXPECT_EQ(layer->currentPage, 2);
    EXPECT_EQ(pictureOf(widgetIn(layer->rootWidget, "_dian2")), "MS_fy02.png");
    EXPECT_EQ(pictureOf(widgetIn(layer->rootWidget, "_dian1")), "MS_fy01.png");
    // Slot 3 of page 2 must start level 23. Had the page turned without its buttons following, the
    // level would be a different one.
    tap(button(2, 3));
    EXPECT_EQ(GameManage::gameLevel, 23);
}

TEST_F(ChooserTest, ATapDuringTheSnapStartsTheLevelUnderTheFinger) {
    // Levels 1 to 8 open; page 2 is all locked.
    ChooseLayer* layer = openQuietly(wonLevels(7));
    ASSERT_NE(layer, nullptr);
    swipe({600, 640}, {300, 640});
    // Two frames leave the snap unfinished. The page view already names page 2 as current,
    // although page 1 is still partly on the screen.
    runFrames(2);
    ASSERT_TRUE(layer->pageView->isSnapping());
    ASSERT_EQ(currentPageShown(), 2);
    // Level 8 of page 1 is still on the screen while the page slides away.
    const engine::Vec2 at = centreOf(buttonOfLevel(8));
    // Makes sure the button's centre is still inside the 720 units of the window; otherwise the
    // touch would prove nothing.
    ASSERT_GT(at.x, 0.0f);
    ASSERT_LT(at.x, 720.0f);
    touchAt(at);
    EXPECT_EQ(GameManage::gameLevel, 8) << "started a level of the page being turned to";
    EXPECT_NE(running<Game>(), nullptr);
}

TEST_F(ChooserTest, ATapOnALockedLevelShakesItsLockAndNothingElse) {
    ASSERT_NE(openQuietly("11"), nullptr);
    sounds->clear();
    tap(buttonOfLevel(4));
    EXPECT_TRUE(screens::isShaking(buttonOfLevel(4)));
    EXPECT_FALSE(screens::isShaking(buttonOfLevel(5)));
    EXPECT_EQ(played(kClick), 0);
    EXPECT_FALSE(engine::director().isInTransition());
    // Waits a little longer than the shake lasts. The rotation must then be exactly zero, so that
    // repeated taps cannot leave a lock tilted.
    runSeconds(screens::kShakeSeconds + 0.05);
    EXPECT_FALSE(screens::isShaking(buttonOfLevel(4)));
    EXPECT_FLOAT_EQ(buttonOfLevel(4)->getRotation(), 0.0f);
    // An open level never shakes: it starts.
    engine::ui::Widget* open = buttonOfLevel(2);
    // The button was looked up before this tap. Afterwards the game is the running layer, and
    // buttonOfLevel, which goes through the running chooser, would have no chooser to search.
    tap(open);
    EXPECT_FALSE(screens::isShaking(open));
    EXPECT_EQ(GameManage::gameLevel, 2);
}

struct PageKeyCase {
    const char* name;
    std::vector<KeyCode> keys;
    int page;  // shown after them, from page 1 of 3
};

class ChooserPageKeyTest : public ChooserTest, public ::testing::WithParamInterface<PageKeyCase> {};

TEST_P(ChooserPageKeyTest, PageKeysTheWheelAndTheArrowsTurnThePage) {
    ChooseLayer* layer = openQuietly(wonLevels(kLevels));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(currentPageShown(), 1);
    for (const KeyCode code : GetParam().keys) {
        key(code);
        // Half a second lets one page turn finish before the next key, so each key acts on a page
        // at rest.
        runSeconds(0.5);
    }
    EXPECT_EQ(currentPageShown(), GetParam().page);
    EXPECT_EQ(layer->currentPage, GetParam().page);
    EXPECT_FALSE(engine::director().isInTransition());
}

// Three times PageDown from page 1 stops at page 3, and PageUp on page 1 stays there: the pages do
// not wrap round. The arrows turn pages here because no Tab came first; once a button is ringed
// they move the ring instead.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChooserPageKeyTest,
    ::testing::Values(PageKeyCase{"PageDown", {KeyCode::PageDown}, 2},
                      PageKeyCase{"PageDownTwiceThenUp",
                                  {KeyCode::PageDown, KeyCode::PageDown, KeyCode::PageUp},
                                  2},
                      PageKeyCase{"PastTheLastPage",
                                  {KeyCode::PageDown, KeyCode::PageDown, KeyCode::PageDown},
                                  3},
                      PageKeyCase{"BeforeTheFirstPage", {KeyCode::PageUp}, 1},
                      PageKeyCase{"RightArrow", {KeyCode::Right, KeyCode::Right}, 3},
                      PageKeyCase{"LeftArrow", {KeyCode::Right, KeyCode::Left}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChooserTest, ATapOnAPageDotTurnsToThatPage) {
    ChooseLayer* layer = openQuietly(wonLevels(kLevels));
    ASSERT_NE(layer, nullptr);
    // Jumps over page 2, which shows that a dot leads to its own page and not just one page on.
    tap(widgetIn(layer->rootWidget, "_dian3"));
    runSeconds(0.5);
    EXPECT_EQ(currentPageShown(), 3);
    EXPECT_EQ(pictureOf(widgetIn(layer->rootWidget, "_dian3")), "MS_fy02.png");
    tap(widgetIn(layer->rootWidget, "_dian1"));
    runSeconds(0.5);
    EXPECT_EQ(currentPageShown(), 1);
}

TEST_F(ChooserTest, TabRingsTheButtonsAndReturnPressesTheRingedLevel) {
    ChooseLayer* layer = openQuietly("1111");
    ASSERT_NE(layer, nullptr);
    // Reading order: the back button in the header, then the open levels row by row.
    std::vector<std::string> ringed;
    // The ring is a child of the widget it marks, so each round searches the focusable widgets for
    // it. Three names after three presses mean that a ring was found and that old rings were taken
    // away.
    for (int i = 0; i < 3; ++i) {
        key(KeyCode::Tab);
        for (const engine::ui::Widget* w : engine::ui::KeyboardFocus::focusable(layer)) {
            for (const engine::Node* child : w->getChildren()) {
                if (dynamic_cast<const engine::ui::FocusRing*>(child) != nullptr) {
                    ringed.push_back(w->getName());
                }
            }
        }
    }
    ASSERT_EQ(ringed.size(), 3u);
    EXPECT_EQ(ringed[0], "_back");
    EXPECT_EQ(ringed[1], "level_1");
    EXPECT_EQ(ringed[2], "level_2");
    // Moves from level 2 to level 3, which is open because "1111" opens levels 1 to 5. Return then
    // presses the ringed button.
    key(KeyCode::Right);
    key(KeyCode::Return);
    EXPECT_EQ(GameManage::gameLevel, 3) << "the arrow moved the ring on to level 3";
    EXPECT_NE(running<Game>(), nullptr);
}

struct BackCase {
    const char* name;
    KeyCode key;
    bool leaves;
};

class ChooserBackKeyTest : public ChooserTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(ChooserBackKeyTest, TheBackKeysLeadToTheMainMenuWithoutASound) {
    ASSERT_NE(openQuietly(), nullptr);
    sounds->clear();
    key(GetParam().key);
    EXPECT_EQ(engine::director().isInTransition(), GetParam().leaves);
    EXPECT_EQ(running<MainMenuLayer>() != nullptr, GetParam().leaves);
    // The keys stay silent, unlike the back button on the screen, which clicks.
    EXPECT_EQ(played(kClick), 0);
}

// Return leads back only because no button is ringed here; with a ring it presses that button.
// Menu and Unknown must leave the chooser where it is.
INSTANTIATE_TEST_SUITE_P(Keys, ChooserBackKeyTest,
                         ::testing::Values(BackCase{"Escape", KeyCode::Back, true},
                                           BackCase{"Backspace", KeyCode::Backspace, true},
                                           BackCase{"Return", KeyCode::Return, true},
                                           BackCase{"Menu", KeyCode::Menu, false},
                                           BackCase{"Unknown", KeyCode::Unknown, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChooserTest, TheBackButtonLeadsToTheMainMenuWithTheClick) {
    ChooseLayer* layer = openQuietly();
    ASSERT_NE(layer, nullptr);
    sounds->clear();
    tap(widgetIn(layer->rootWidget, "_back"));
    EXPECT_EQ(played(kClick), 1);
    ASSERT_NE(running<MainMenuLayer>(), nullptr);
    // The menu is checked on both sides of the transition, so it must also remain once the fade
    // has ended.
    finishTransition();
    EXPECT_NE(running<MainMenuLayer>(), nullptr);
}

TEST_F(ChooserTest, WithoutAMainMenuToGoToTheChooserStaysUsable) {
    // Breaks the menu's layout before the chooser opens. The chooser has a layout of its own, so
    // the damage shows only on the way back.
    writeFile("gameui/lianliankan_begin.csb", "{ not a layout");
    ChooseLayer* layer = openQuietly(wonLevels(kLevels));
    ASSERT_NE(layer, nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    // Both ways out are tried, the key and the button, and neither may replace the scene or leave
    // a transition half begun.
    key(KeyCode::Back);
    tap(widgetIn(layer->rootWidget, "_back"));
    EXPECT_EQ(engine::director().getRunningScene(), scene);
    EXPECT_FALSE(engine::director().isInTransition());
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const std::string& line) {
        return line.find("lianliankan_begin.csb") != std::string::npos;
    }));
    // Still takes taps: a level starts.
    tap(buttonOfLevel(2));
    EXPECT_EQ(GameManage::gameLevel, 2);
    EXPECT_NE(running<Game>(), nullptr);
}

TEST_F(ChooserTest, ABrokenChooserLayoutGivesNoChooser) {
    writeFile("gameui/lianliankan_choose.csb", "[]");
    // The factory gives null instead of a scene without a chooser in it, so a caller has to check
    // before running the result.
    EXPECT_EQ(ChooseLayer::scene(), nullptr);
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const std::string& line) {
        return line.find("lianliankan_choose.csb") != std::string::npos;
    }));
}

// --- Prompts after the entry ---

TEST_F(ChooserTest, TheFirstVisitShowsTheHelpOnceAndRemembersIt) {
    setStars("");
    ChooseLayer* layer = openChooser();
    ASSERT_NE(layer, nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    EXPECT_EQ(panelCount<GameDesc>(scene), 1);
    // Both prompts would be due by their own marks, but the promotion is held back on the visit
    // that shows the help.
    EXPECT_EQ(panelCount<GameAds>(scene), 0);
    // Already stored while the panel is still open, so leaving the game without closing the help
    // does not bring it back.
    EXPECT_EQ(stored(keys::kFirstChoose), 1);
    // The help is remembered across a restart of the store.
    ASSERT_TRUE(engine::settings().flush());
    openStore();
    ASSERT_NE(openChooser(), nullptr);
    scene = engine::director().getRunningScene();
    EXPECT_EQ(panelCount<GameDesc>(scene), 0);
    EXPECT_EQ(panelCount<GameAds>(scene), 1) << "the promotion is due on later visits";
}

TEST_F(ChooserTest, TheHelpClosesAndLeavesTheChooserAsItWas) {
    setStars("");
    ASSERT_NE(openChooser(), nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    const std::vector<GameDesc*> help = panelsIn<GameDesc>(scene);
    ASSERT_EQ(help.size(), 1u);
    // Closing the panel must remove it from the scene and leave the page below unchanged.
    tap(widgetIn(help[0], "_close"));
    EXPECT_EQ(panelCount<GameDesc>(scene), 0);
    EXPECT_EQ(running<ChooseLayer>()->currentPage, 1);
}

struct PromptCase {
    const char* name;
    // 0 stands for a visit that has not yet shown the help, 1 for a later one.
    int firstChoose;
    // At 0 and 2 the rating is still offered; 3 ends it for good.
    int isRated;
    int isJumpToDrusset;
    // The rating is offered from level 5 on: level 4 still waits.
    int gameLevel;
    bool rateAnsweredToday;
    bool promotionAnsweredToday;
    int rate, ads, help;  // panels expected
};

class ChooserPromptTest : public ChooserTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ChooserPromptTest, OpensThePromptsThatAreDue) {
    const PromptCase& c = GetParam();
    // The marks are written straight into the settings, so a case can describe a player of many
    // visits without playing them through.
    auto& store = engine::settings();
    store.setInteger(keys::kFirstChoose, c.firstChoose);
    store.setInteger(keys::kIsRated, c.isRated);
    store.setInteger(keys::kIsJumpToDrusset, c.isJumpToDrusset);
    if (c.rateAnsweredToday) {
        GameManage::writeChoujiangTime();
    }
    if (c.promotionAnsweredToday) {
        GameManage::writeJumpAdsTime();
    }
    setStars(wonLevels(kLevels));
    GameManage::gameLevel = c.gameLevel;
    ASSERT_NE(openChooser(), nullptr);
    engine::Scene* scene = engine::director().getRunningScene();
    EXPECT_EQ(panelCount<GameRate>(scene), c.rate);
    EXPECT_EQ(panelCount<GameAds>(scene), c.ads);
    EXPECT_EQ(panelCount<GameDesc>(scene), c.help);
    // Being over another panel means coming later among the scene's children. The helper turns
    // each panel into its index, and the rating prompt must have the smaller one.
    if (c.rate == 1 && c.help == 1) {
        // The help lies over the rate prompt.
        const auto& children = scene->getChildren();
        const auto at = [&](auto isKind) {
            return std::find_if(children.begin(), children.end(), isKind) - children.begin();
        };
        EXPECT_LT(at([](engine::Node* n) { return dynamic_cast<GameRate*>(n) != nullptr; }),
                  at([](engine::Node* n) { return dynamic_cast<GameDesc*>(n) != nullptr; }));
    }
}

// Each prompt is decided by itself, which is why "LaterVisitEverythingDue" opens two panels. The
// help depends on the first visit alone, the promotion needs a later visit, and the rating may
// come on either. An answer given today silences its own prompt and not the other.
INSTANTIATE_TEST_SUITE_P(
    Visits, ChooserPromptTest,
    ::testing::Values(PromptCase{"FirstVisitLowLevel", 0, 0, 0, 1, false, false, 0, 0, 1},
                      PromptCase{"FirstVisitRateDue", 0, 0, 0, 5, false, false, 1, 0, 1},
                      PromptCase{"LaterVisitPromotionDue", 1, 0, 0, 1, false, false, 0, 1, 0},
                      PromptCase{"LaterVisitEverythingDue", 1, 0, 0, 9, false, false, 1, 1, 0},
                      PromptCase{"RateWaitsPastLevelFour", 1, 0, 0, 4, false, false, 0, 1, 0},
                      PromptCase{"RateEndedForGood", 1, 3, 0, 30, false, false, 0, 1, 0},
                      PromptCase{"RateDismissedTwiceStillOffered", 1, 2, 0, 30, false, false, 1, 1,
                                 0},
                      PromptCase{"RateAnsweredToday", 1, 0, 0, 30, true, false, 0, 1, 0},
                      PromptCase{"PromotionEndedForGood", 1, 0, 3, 1, false, false, 0, 0, 0},
                      PromptCase{"PromotionAnsweredToday", 1, 0, 0, 1, false, true, 0, 0, 0},
                      PromptCase{"FirstVisitNeverPromotes", 0, 0, 0, 1, false, false, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChooserTest, PromptsOpenWhenTheEntryTransitionEndsInTheChoosersOwnScene) {
    GameManage::writeSignInTime();
    setStars("");
    MainMenuLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    runSeconds(2.0);  // the menu's own daily step is over
    tap(widgetIn(menu->rootWidget, "_mode1"));
    // Taken while the fade is still running. The same pointer is used afterwards, so the help must
    // appear in this very scene.
    engine::Scene* chooserScene = engine::director().getRunningScene();
    ASSERT_NE(layerIn<ChooseLayer>(chooserScene), nullptr);
    EXPECT_EQ(panelCount<GameDesc>(chooserScene), 0) << "before the fade is over";
    finishTransition();
    EXPECT_EQ(panelCount<GameDesc>(chooserScene), 1);
}

TEST_F(ChooserTest, TheChooserAsksForAnAdvertAtCreation) {
    quietPrompts();
    setStars("");
    // Cleared just before creation, so the one recorded request can only come from create(). No
    // scene is entered, which shows that the request does not wait for the entry.
    host.clearRecords();
    ASSERT_NE(ChooseLayer::create(), nullptr);
    EXPECT_EQ(hostCalls("playAd"), 1);
}

}  // namespace
}  // namespace screentest
