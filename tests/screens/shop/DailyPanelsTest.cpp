// The daily gift, the promotion, the rate prompt and the help page on their shipped
// layouts: their counters at the ends, taps that come twice, the help closing on any tap
// and its close button on both screen shapes, and panels whose scene leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/store/NotificationCenter.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/ImageView.h"
#include "screens/GameAds.h"
#include "screens/GameBuy.h"
#include "screens/GameDesc.h"
#include "screens/GamePause.h"
#include "screens/GameRate.h"
#include "screens/GameSign.h"
#include "state/GameNotifications.h"
#include "state/SettingsKeys.h"
#include "tests/screens/shop/ShopTestSupport.h"

namespace {

namespace keys = settings_keys;
using shoptest::ShopTest;

using shoptest::kClick;

// --- The daily gift ---

struct StepCase {
    // The stored step goes round at 7: 6 becomes 7, and 7 becomes 0, so there are eight values in
    // all.
    int before;
    int after;
};

class GiftStep : public ShopTest, public ::testing::WithParamInterface<StepCase> {};

// Both ends of the round are tried, with the step just before the last. The suffix is built from
// the starting value alone, so a new case needs a starting value of its own; two tests of one name
// are refused by the framework.
INSTANTIATE_TEST_SUITE_P(Cases, GiftStep,
                         ::testing::Values(StepCase{0, 1}, StepCase{6, 7}, StepCase{7, 0}),
                         [](const auto& info) {
                             return "From" + std::to_string(info.param.before);
                         });

TEST_P(GiftStep, TheCountOfGiftsGoesRoundAfterEight) {
    // Written before the panel opens, so the test holds whether the panel reads the step when it
    // is made or when it is tapped.
    engine::settings().setInteger(keys::kSignIn.step, GetParam().before);
    GameSign* gift = openOver<GameSign>();
    ASSERT_NE(gift, nullptr);
    tapPart(gift, "_sure");
    // The fallback of -1 matches none of the expected steps, so a missing key cannot pass for the
    // 0 that follows 7.
    EXPECT_EQ(engine::settings().getInteger(keys::kSignIn.step, -1), GetParam().after);
    // Taking the gift also uses up the day: the sign-in check has to say no straight afterwards.
    EXPECT_FALSE(GameManage::checkSignInTime());
    EXPECT_EQ(GameManage::Gold, GameSign::kGiftGold);
}

// Two taps in quick succession on the gift's buttons.
struct DoubleTapCase {
    const char* name;
    const char* first;
    const char* second;
    // The videos asked of the host. The first tap decides: one that starts with the video button
    // asks for one, and a video tap that comes second asks for none.
    int videos;
};

class GiftDoubleTap : public ShopTest, public ::testing::WithParamInterface<DoubleTapCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, GiftDoubleTap,
                         ::testing::Values(DoubleTapCase{"SureSure", "_sure", "_sure", 0},
                                           DoubleTapCase{"SureVideo", "_sure", "_vedio", 0},
                                           DoubleTapCase{"VideoSure", "_vedio", "_sure", 1},
                                           DoubleTapCase{"VideoVideo", "_vedio", "_vedio", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// However the two taps are combined, the panel may pay once, refresh once and click once. The
// second tap comes by touch, and then both handlers are called directly, so losing its place on
// the screen is not enough to pass.
TEST_P(GiftDoubleTap, GivesOneGift) {
    const DoubleTapCase& c = GetParam();
    // Without a ready video the video button is switched off, and the cases that start with it
    // would have no first gift to guard.
    setVideoReady(true);
    // A start other than zero tells adding from setting: the end has to be 3 plus the gift, not
    // the gift alone.
    GameManage::Gold = 3;
    int refreshes = 0;
    engine::notifications().addObserver(this, kRefreshPropsNotification, [&] { ++refreshes; });
    GameSign* gift = openOver<GameSign>();
    ASSERT_NE(gift, nullptr);
    // Closing takes the panel out of the scene, which may drop the last other reference. This one
    // keeps it alive for the direct handler calls and the final check.
    const engine::RefPtr<GameSign> keep(gift);
    // Both points are worked out while the panel is still open, because the first tap closes it
    // and its parts may no longer have a place on the screen.
    const engine::Vec2 first = middleOf(part(gift, c.first));
    const engine::Vec2 second = middleOf(part(gift, c.second));
    // Opening the panel may itself call the host or play a sound; only what the taps cause is to
    // be counted.
    host.clearRecords();
    sounds->clear();
    auto& dispatcher = engine::director().eventDispatcher();
    // The second finger comes down while the first is still lifting.
    dispatcher.touchBegan(1, first);
    // No frame runs between the two touches, so a guard that takes effect at the next frame would
    // come too late. The ids 1 and 2 make them separate fingers.
    dispatcher.touchEnded(1, first);
    dispatcher.touchBegan(2, second);
    dispatcher.touchEnded(2, second);
    // And a tap that reached a handler all the same.
    gift->continueGame();
    // These calls go past the touch dispatch and the button's enabled state, so the handlers
    // themselves have to refuse a second gift.
    gift->watchVedio();
    engine::notifications().removeObserver(this, kRefreshPropsNotification);
    EXPECT_EQ(GameManage::Gold, 3 + GameSign::kGiftGold);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(played(kClick), 1);
    EXPECT_EQ(hostCalls("showRewardAd"), c.videos);
    EXPECT_FALSE(onScreen(gift));
}

TEST_F(ShopTest, TheGiftsVideoButtonWorksOnlyWhileAVideoIsReady) {
    GameSign* gift = openOver<GameSign>();
    ASSERT_NE(gift, nullptr);
    engine::ui::Widget* video = part(gift, "_vedio");
    ASSERT_NE(video, nullptr);
    // The fixture has reported no video at this point, so the button has to be both untouchable
    // and dimmed from the start.
    EXPECT_FALSE(video->isTouchEnabled());
    EXPECT_FALSE(video->isBright());
    host.clearRecords();
    tapPart(gift, "_vedio");
    EXPECT_TRUE(onScreen(gift));
    // A tap on the switched-off button must neither pay nor close the panel, or the player would
    // lose the choice between the two buttons.
    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_EQ(hostCalls("showRewardAd"), 0);
    // The host reports a loaded video while the panel is open.
    setVideoReady(true);
    // The post is what tells an open panel to look at the host again after the readiness has
    // changed.
    engine::notifications().post(kRefreshVideoAdsNotification);
    EXPECT_TRUE(video->isTouchEnabled());
    EXPECT_TRUE(video->isBright());
    tapPart(gift, "_vedio");
    EXPECT_EQ(hostCalls("showRewardAd"), 1);
    // The gold is there as soon as the tap returns, though nothing here has reported the video as
    // watched.
    EXPECT_EQ(GameManage::Gold, GameSign::kGiftGold) << "the gift waited for the video";
    // The count covers all observers of this notification, not just the gift's, so it is zero only
    // if nothing else in the test listens either.
    EXPECT_EQ(engine::notifications().observerCount(kRefreshVideoAdsNotification), 0u)
        << "a closed gift still listens";
}

// --- The prompts' counters ---

struct CounterCase {
    const char* name;
    const char* key;
    // Returns the common base class, so that panels of different types fit in one table.
    std::function<engine::LayerColor*()> open;
    // The button that accepts the prompt, going by its effect and not by its name.
    const char* follow;
    const char* dismiss;
};

class PromptCounter : public ShopTest,
                      public ::testing::WithParamInterface<std::tuple<CounterCase, int, bool>> {};

// Mind the rate prompt's button names: "_no" goes to the rating and "_yes" puts it off. Swapping
// them to match the words would turn the expectations round.
const CounterCase kCounters[] = {
    {"Promotion", keys::kIsJumpToDrusset, [] { return GameAds::create(); }, "_sure", "_close"},
    {"Rate", keys::kIsRated, [] { return GameRate::create(); }, "_no", "_yes"},
};

// Two prompts, four starting counts and two answers make sixteen tests, with names such as
// RateFrom2Followed.
INSTANTIATE_TEST_SUITE_P(Cases, PromptCounter,
                         ::testing::Combine(::testing::ValuesIn(kCounters),
                                            ::testing::Values(0, 1, 2, 3), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "From" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "Followed" : "Dismissed");
                         });

// Checks one answer to a prompt from end to end: the counter, the link, the sound, the gold and
// the day it uses up.
TEST_P(PromptCounter, DismissingCountsUpToThreeFollowingSetsThree) {
    const auto& [c, before, follow] = GetParam();
    engine::settings().setInteger(c.key, before);
    engine::LayerColor* prompt = c.open();
    ASSERT_NE(prompt, nullptr);
    // The tap removes the prompt from its parent, and the parent is read afterwards, so the prompt
    // has to outlive its removal.
    const engine::RefPtr<engine::LayerColor> keep(prompt);
    scene()->addChild(prompt);
    // Lets the pop-in end, so that the button is at its full size and place when the tap is aimed
    // at it.
    runSeconds(kPopInSeconds);
    host.clearRecords();
    sounds->clear();
    tapPart(prompt, follow ? c.follow : c.dismiss);
    EXPECT_EQ(prompt->getParent(), nullptr);
    // Dismissing from 0, 1, 2 and 3 gives 1, 2, 3 and 3. Following jumps to the end value at once,
    // even from 0.
    const int after = follow ? keys::kPromptNeverAgain : std::min(before + 1, 3);
    // Reads the stored value and not the settings in memory, so a change that was made but not
    // flushed fails here.
    EXPECT_EQ(storedInteger(c.key, -1), after) << "not flushed";
    EXPECT_EQ(hostCalls("openURL"), follow ? 1 : 0);
    EXPECT_EQ(played(kClick), 1);
    const bool rate = std::string(c.name) == "Rate";
    // Gold comes from one combination alone, the rate prompt followed; dismissing it, or following
    // the promotion, pays nothing.
    EXPECT_EQ(GameManage::Gold, rate && follow ? GameRate::kRateGold : 0);
    // Either answer uses up the prompt's own day. checkChoujiangTime belongs to the rate prompt
    // and checkJumpAdsTime to the promotion.
    EXPECT_FALSE(rate ? GameManage::checkChoujiangTime() : GameManage::checkJumpAdsTime());
    // The other prompt's day is left alone.
    EXPECT_TRUE(rate ? GameManage::checkJumpAdsTime() : GameManage::checkChoujiangTime());
}

TEST_F(ShopTest, RatingGivesItsGoldOnceWhateverComesAfter) {
    GameManage::Gold = 40;
    GameRate* rate = openOver<GameRate>();
    ASSERT_NE(rate, nullptr);
    const engine::RefPtr<GameRate> keep(rate);
    // Taken before the first tap, which closes the prompt.
    const engine::Vec2 rateNow = middleOf(part(rate, "_no"));
    const engine::Vec2 later = middleOf(part(rate, "_yes"));
    touchAt(rateNow);
    touchAt(rateNow);
    touchAt(later);
    // The direct calls reach the handlers even though the prompt has left the screen, so the one
    // payment has to be guarded inside them.
    rate->goRate();
    rate->continueGame();
    EXPECT_EQ(GameManage::Gold, 40 + GameRate::kRateGold);
    EXPECT_EQ(storedInteger(keys::kGold, -1), 40 + GameRate::kRateGold);
    // The later dismissals must not overwrite the end value that rating has set.
    EXPECT_EQ(storedInteger(keys::kIsRated, -1), keys::kPromptNeverAgain);
}

// --- The help page ---

// Where a tap on the help lands.
struct HelpTapCase {
    const char* name;
    float x;  // fractions of the visible area; negative: the close button
    float y;
    // The click sounds expected: the close button makes one, while a tap elsewhere closes the help
    // in silence.
    int clicks;
};

class HelpTap : public ShopTest, public ::testing::WithParamInterface<HelpTapCase> {};

// The points near the edges show that the help takes touches over the whole visible area. On 720
// by 1280 units the corner case lands at about (7, 13).
INSTANTIATE_TEST_SUITE_P(Cases, HelpTap,
                         ::testing::Values(HelpTapCase{"Picture", 0.5f, 0.5f, 0},
                                           HelpTapCase{"BottomLeftCorner", 0.01f, 0.01f, 0},
                                           HelpTapCase{"TopEdge", 0.3f, 0.99f, 0},
                                           HelpTapCase{"CloseButton", -1.0f, -1.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HelpTap, AnyTapClosesItAndLeavesAPausedLevelPaused) {
    const HelpTapCase& c = GetParam();
    playFour();
    // Two pairs lie on the board, so a tap that fell through to the tiles would have something to
    // act on.
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}});
    GamePause* pause = pauseByButton();
    ASSERT_NE(pause, nullptr);
    // On the pause panel it is the button named "_share" that opens the help.
    tapPart(pause, "_share");
    std::vector<GameDesc*> helps = panelsIn<GameDesc>(scene());
    ASSERT_EQ(helps.size(), 1u);
    const engine::Size visible = engine::director().getVisibleSize();
    const engine::Vec2 at = c.x < 0 ? middleOf(part(helps.front(), "_close"))
                                    : engine::Vec2{visible.width * c.x, visible.height * c.y};
    // Noted before the tap, so that time lost either in closing the help or in the second that
    // follows would show.
    const float paused = game->timeLeft;
    sounds->clear();
    touchAt(at);
    EXPECT_TRUE(panelsIn<GameDesc>(scene()).empty());
    EXPECT_EQ(played(kClick), c.clicks);
    EXPECT_EQ(panelsIn<GamePause>(scene()).size(), 1u) << "the tap went through to the pause";
    // False means the level is still held: closing the help goes back to the pause, not to play.
    EXPECT_FALSE(GameManage::GameState);
    EXPECT_EQ(tilesOnBoard(), 4);
    runSeconds(1.0);
    EXPECT_FLOAT_EQ(game->timeLeft, paused);
}

struct HelpShapeCase {
    const char* name;
    float width;  // pixels; the design width of 720 fills the screen
    float height;
    const char* picture;
    // Added to the place worked out in the test; the tall screen uses that place unchanged.
    float closeShiftX;  // beside the first computed place
    float closeShiftY;
};

class HelpShape : public ShopTest, public ::testing::WithParamInterface<HelpShapeCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpShape,
    ::testing::Values(HelpShapeCase{"Phone", 720, 1280, "ZY_label.jpg", 10.0f, -40.0f},
                      HelpShapeCase{"TallPhone", 1080, 2340, "ZY_labelX.jpg", 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(HelpShape, TheTallScreenGetsItsOwnPictureAndTheCloseButtonKeepsToTheCorner) {
    const HelpShapeCase& c = GetParam();
    // The screen is set before the help opens, because its picture and button place depend on the
    // shape. With the width fixed at 720, a frame of 1080 by 2340 has a scale of 1.5 and so a
    // height of 1560 units.
    engine::director().screen().setFrameSize({c.width, c.height});
    engine::director().screen().setDesignResolution({720, 1280},
                                                    engine::ResolutionPolicy::FixedWidth);
    GameDesc* help = openOver<GameDesc>();
    ASSERT_NE(help, nullptr);
    const auto* picture = dynamic_cast<const engine::ui::ImageView*>(part(help, "Image_1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getPicture().name(), c.picture);
    // The widget has to take the size of its picture; otherwise the taller picture would be
    // squeezed into the size given by the layout.
    EXPECT_TRUE(picture->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(picture->getContentSize(), picture->getPicture().size());
    const engine::ui::Widget* close = part(help, "_close");
    ASSERT_NE(close, nullptr);
    const engine::Size window = engine::director().getWinSize();
    const float half = close->getContentSize().width / 2;
    // The shipped layout has the button 120 below the top of its 1280 units.
    const engine::Vec2 first{window.width / 2 + 360 - half - 10, window.height / 2 + 1160 - 640};
    // On the tall screen the place is x = 360 + 360 - half - 10 and y = 780 + 520 = 1300. On the
    // phone y is 640 + 520 = 1160, and the shift brings it down to 1120.
    EXPECT_FLOAT_EQ(close->getPositionX(), first.x + c.closeShiftX);
    EXPECT_FLOAT_EQ(close->getPositionY(), first.y + c.closeShiftY);
    // Wherever it is, it is on the screen whole.
    const engine::Vec2 corner =
        close->convertToWorldSpace({close->getContentSize().width, close->getContentSize().height});
    // Equality has to be allowed: on the phone the shift of 10 uses up the margin of 10, which
    // puts the right edge of a centred button exactly at 720.
    EXPECT_LE(corner.x, window.width);
    EXPECT_LE(corner.y, window.height);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

// --- Scenes that leave ---

struct LeavingCase {
    const char* name;
    std::function<engine::LayerColor*()> open;
    const char* body;  // the widget that pops in
};

class LeavingScene : public ShopTest, public ::testing::WithParamInterface<LeavingCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, LeavingScene,
    ::testing::Values(LeavingCase{"Shop", [] { return GameBuy::create(); }, "_bg"},
                      LeavingCase{"Gift", [] { return GameSign::create(); }, "_bg"},
                      LeavingCase{"Promotion", [] { return GameAds::create(); }, "_bg"},
                      LeavingCase{"Rate", [] { return GameRate::create(); }, "root"}),
    [](const auto& info) { return std::string(info.param.name); });

// The order matters: the pop-in has to be under way, then the scene change begins, then the body
// is watched while the old scene is still fading.
TEST_P(LeavingScene, APanelStopsItsPopInWhenItsSceneStartsToLeave) {
    engine::LayerColor* panel = GetParam().open();
    ASSERT_NE(panel, nullptr);
    // The scene change lets go of the old scene and its children; this reference keeps the panel
    // and its body valid for the checks.
    const engine::RefPtr<engine::LayerColor> keep(panel);
    scene()->addChild(panel);
    // A few frames only, so that the pop-in has begun but not ended.
    runFrames(3);
    engine::Node* body = part(panel, GetParam().body);
    ASSERT_NE(body, nullptr);
    // Without an action in progress here, the checks for a stopped one would pass and prove
    // nothing.
    ASSERT_GT(body->getNumberOfRunningActions(), 0u);
    const float scale = body->getScale();
    // The change takes one second. The checks fall within its first half second or so, while the
    // old scene is still there.
    engine::director().replaceScene(engine::Scene::create(), 1.0f, engine::Color3B::WHITE);
    runFrames(2);
    EXPECT_EQ(body->getNumberOfRunningActions(), 0u);
    runSeconds(0.5);
    EXPECT_FLOAT_EQ(body->getScale(), scale) << "the pop-in went on in a leaving scene";
    // Together with the half second above this passes the one second of the change, so it is over
    // before the test ends.
    runSeconds(0.6);
}

}  // namespace
