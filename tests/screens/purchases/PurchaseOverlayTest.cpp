// The purchase wait overlay over the shop, the result's floating message, the way out
// when the store never answers, and the overlay pointer however the overlay goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/Armature.h"
#include "state/SettingsKeys.h"
#include "tests/screens/purchases/PurchaseSupport.h"

namespace {

using desktop::PurchaseOutcome;
using purchasetest::PurchaseTest;

// Checks how the wait overlay over the shop ends: by a result, by its own time-out, or by being
// removed along with or apart from its parents. A test sets the store's outcome, calls buy() to
// start the purchase and lay the overlay, then moves time with runSeconds() and hands over results
// with deliverResults(); the two are separate, so a store can be kept silent for as long as
// needed. GameManage::pPurchaseLayer is the shared state: it links a result to the overlay on
// screen and must be null once that overlay is gone. Gold is credited whether or not an overlay is
// left to show it.
struct ResultCase {
    const char* label;
    PurchaseOutcome outcome;
    bool chinese;
    const char* message;
    int gold;
};

class PurchaseResults : public PurchaseTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(PurchaseResults, TakeDownTheOverlayWithAMessageAboveIt) {
    const ResultCase& c = GetParam();
    speak(c.chinese);
    // The outcome has to be scripted before buy(), as it applies to the next purchase made.
    store.scriptNext(c.outcome);
    buy(1);
    ASSERT_EQ(overlays().size(), 1U);
    store.deliverResults();

    EXPECT_TRUE(overlays().empty());
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
    EXPECT_EQ(GameManage::Gold, c.gold);
    ASSERT_EQ(messages().size(), 1U);
    const MoveTextLayer* message = messages()[0];
    EXPECT_EQ(message->getText(), c.message);
    // One above the overlay's 200, so the message is drawn over the veil and not under it.
    EXPECT_EQ(message->getLocalZOrder(), 201);
    EXPECT_EQ(message->getPosition().x, 0.0f);
    // The layer itself sits at the left edge, 70 per cent up; the label inside it is what stands
    // at the middle of the width.
    EXPECT_FLOAT_EQ(message->getPosition().y, engine::director().getVisibleSize().height * 0.7f);
    const engine::Label* label = labelOf(message);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), c.message);
}

// A cancel reads to the player as a failure, with the same words and no gold. Each success is a
// first purchase of pack 1, so 62 * 2 = 124.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PurchaseResults,
    ::testing::Values(ResultCase{"Success", PurchaseOutcome::Succeed, false, "Purchase Success",
                                 124},
                      ResultCase{"Failure", PurchaseOutcome::Fail, false, "Purchase Fail", 0},
                      ResultCase{"Cancel", PurchaseOutcome::Cancel, false, "Purchase Fail", 0},
                      ResultCase{"SuccessChinese", PurchaseOutcome::Succeed, true, "购买成功", 124},
                      ResultCase{"FailureChinese", PurchaseOutcome::Fail, true, "购买失败", 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PurchaseTest, AResultWithNoOverlayCreditsWithoutAMessage) {
    store.scriptNext(PurchaseOutcome::Succeed);
    // Goes to the platform directly and lays no overlay, unlike buy(). The gold is 2 * 188 = 376
    // all the same, but there is no shop layer to put a message on.
    GlobalPlatform::Buy(2);
    store.deliverResults();
    EXPECT_EQ(GameManage::Gold, 376);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PurchaseTest, AnOverlayNoLongerOnTheShopIsReleasedWithoutAMessage) {
    store.scriptNext(PurchaseOutcome::Succeed);
    PurchaseVerifyingLayer* overlay = buy(1);
    // Kept by someone else, off the shop: the pointer still names it.
    const engine::RefPtr<PurchaseVerifyingLayer> held(overlay);
    // The held reference keeps the overlay alive after its parent lets go, so the pointer set on
    // the next line names a living object that has no parent to carry a message.
    overlay->removeFromParent();
    GameManage::pPurchaseLayer = overlay;
    store.deliverResults();
    EXPECT_EQ(GameManage::Gold, 124);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
}

// The message: red Helvetica 80 with a black shadow, rising from the middle of its layer
// to 300 and gone after 1.5 s.
TEST_F(PurchaseTest, TheMessageRisesAndGoesAfterOneAndAHalfSeconds) {
    speak(true);
    MoveTextLayer* message = MoveTextLayer::create();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getText(), "");
    EXPECT_EQ(message->getMoveType(), MoveTextLayer::MoveUp);
    // The layer is empty on creation; SetString makes the label and starts its rise, so it is
    // called once the layer is on the shop.
    EXPECT_TRUE(message->getChildren().empty()) << "nothing is drawn before SetString";
    shop->addChild(message, 201);
    message->SetString("购买失败", MoveTextLayer::MoveUp);

    const engine::Label* label = labelOf(message);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 80.0f);
    EXPECT_EQ(label->getTextColor(), (engine::Color4B{255, 0, 0, 255}));
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowColor(), (engine::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(label->getShadowOffset().width, 2.0f);
    EXPECT_EQ(label->getShadowOffset().height, -2.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::TOP);
    const float middle = engine::director().getVisibleSize().width / 2;
    EXPECT_EQ(label->getPosition(), (engine::Vec2{middle, 0.0f}));

    // The label climbs 300 in 1.5 s at an even 200 a second, so 0.75 s gives 150. The margin of 6
    // is worth 0.03 s, room for time that passes in whole frames.
    runSeconds(0.75);
    EXPECT_NEAR(label->getPosition().y, 150.0f, 6.0f) << "half way up at half time";
    // Now at 1.45 s, where an even rise has reached 300 * 1.45 / 1.5 = 290. A label that stopped
    // early or slowed down would fall outside the margin.
    runSeconds(0.7);
    ASSERT_EQ(messages().size(), 1U) << "still there just before 1.5 s";
    EXPECT_NEAR(label->getPosition().y, 300.0f * 1.45f / 1.5f, 6.0f) << "rising all the way";
    // Past the end at 1.55 s. The message has to remove itself, since nothing else takes it off
    // the shop.
    runSeconds(0.1);
    EXPECT_TRUE(messages().empty()) << "gone after 1.5 s although the shop stays";
}

TEST_F(PurchaseTest, ClosingTheShopTakesTheMessageWithIt) {
    MoveTextLayer* message = MoveTextLayer::create();
    shop->addChild(message, 201);
    message->SetString("Purchase Success", MoveTextLayer::MoveUp);
    // Keeps the message, and with it its label, alive once the shop is gone, so both can still be
    // asked about their actions.
    const engine::RefPtr<MoveTextLayer> watched(message);
    runSeconds(0.5);
    const engine::Label* label = labelOf(message);
    ASSERT_NE(label, nullptr);
    shop->removeFromParent();
    EXPECT_FALSE(message->isRunning());
    EXPECT_EQ(message->getNumberOfRunningActions(), 0U) << "nothing runs on it any more";
    EXPECT_EQ(label->getNumberOfRunningActions(), 0U);
    // The height after half a second of rising; two more seconds would carry it further if any
    // action were still being stepped.
    const float stoppedAt = label->getPosition().y;
    runSeconds(2.0);
    EXPECT_EQ(label->getPosition().y, stoppedAt);
}

struct LanguageCase {
    bool chinese;
    const char* movement;
};

class OverlayLanguages : public PurchaseTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(OverlayLanguages, TheVeilTakesEveryTouchAndPlaysTheLanguagesAnimation) {
    speak(GetParam().chinese);
    store.setDefaultOutcome(PurchaseOutcome::NeverAnswer);
    // A first tap with no overlay proves that the shop does hear touches here, so the count
    // staying at 1 later is the veil's doing.
    tapMiddle();
    ASSERT_EQ(shopTouches, 1);
    PurchaseVerifyingLayer* overlay = buy(3);
    EXPECT_EQ(overlay->getColor(), (engine::Color3B{32, 42, 54}));
    EXPECT_EQ(overlay->getOpacity(), 180);
    EXPECT_EQ(overlay->getContentSize().width, engine::director().getVisibleSize().width);
    EXPECT_EQ(overlay->getContentSize().height, engine::director().getVisibleSize().height);

    // The movement is chosen by the language while the animation file stays the same, so one
    // armature is expected and only its movement differs between the cases.
    const auto armatures = childrenOf<engine::Armature>(overlay);
    ASSERT_EQ(armatures.size(), 1U);
    engine::Armature* animation = armatures[0];
    EXPECT_EQ(animation->getArmatureName(), "chongzhiyanzheng");
    ASSERT_NE(animation->getArmatureData(), nullptr) << "the shipped animation was loaded";
    EXPECT_EQ(animation->getAnimation()->getCurrentMovementID(), GetParam().movement);
    EXPECT_EQ(animation->getLocalZOrder(), 200);
    const engine::Size visible = engine::director().getVisibleSize();
    EXPECT_EQ(animation->getPosition(), (engine::Vec2{visible.width / 2, visible.height / 2}));

    // Two opposite corners and the middle: the veil must cover the whole visible area, not just
    // the part behind the animation.
    for (engine::Vec2 at : {engine::Vec2{5, 5}, engine::Vec2{visible.width / 2, visible.height / 2},
                            engine::Vec2{visible.width - 5, visible.height - 5}}) {
        touchAt(at);
    }
    EXPECT_EQ(shopTouches, 1) << "nothing under the veil is touched";
}

INSTANTIATE_TEST_SUITE_P(Languages, OverlayLanguages,
                         ::testing::Values(LanguageCase{false, "chongzhi_yw"},
                                           LanguageCase{true, "chongzhi_zw"}),
                         [](const auto& info) {
                             return std::string(info.param.chinese ? "Chinese" : "English");
                         });

struct GiveUpCase {
    bool chinese;
    const char* message;
};

class OverlayGivesUp : public PurchaseTest, public ::testing::WithParamInterface<GiveUpCase> {};

// A store that stays silent holds the player for 30 s at most; its success, when it does
// come, is still credited, once.
TEST_P(OverlayGivesUp, AfterThirtySecondsAndALateSuccessIsStillCreditedOnce) {
    speak(GetParam().chinese);
    // The two answers wait in the store until deliverResults() is called, so for the overlay this
    // is a store that stays silent.
    store.scriptNext(PurchaseOutcome::AnswerTwice);
    buy(1);
    // Stops 0.1 s short of the limit, and the 0.2 s further down crosses it, so the time-out is
    // pinned to within that span.
    runSeconds(PurchaseVerifyingLayer::kGiveUpSeconds - 0.1);
    ASSERT_EQ(overlays().size(), 1U) << "still waiting just before the time-out";
    EXPECT_TRUE(messages().empty());
    tapMiddle();
    EXPECT_EQ(shopTouches, 0);

    runSeconds(0.2);
    EXPECT_TRUE(overlays().empty());
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
    ASSERT_EQ(messages().size(), 1U);
    EXPECT_EQ(messages()[0]->getText(), GetParam().message);
    EXPECT_EQ(messages()[0]->getLocalZOrder(), 201);
    tapMiddle();
    EXPECT_EQ(shopTouches, 1) << "the shop takes touches again";

    // The store's answer comes late, twice over.
    EXPECT_EQ(store.deliverResults(), 2U);
    EXPECT_EQ(GameManage::Gold, 124);
    // The credit must also be in the saved settings, and the purchase closed with the store, or a
    // restart could lose it or meet it again.
    EXPECT_EQ(stored(settings_keys::kGold), 124);
    EXPECT_TRUE(store.openPurchases().empty());
    // No time has passed since the give-up message appeared, so the one message here is still that
    // one and not a second for the late success.
    EXPECT_EQ(messages().size(), 1U) << "no overlay is waiting, so no message";
}

INSTANTIATE_TEST_SUITE_P(Languages, OverlayGivesUp,
                         ::testing::Values(GiveUpCase{false, "Please try again later"},
                                           GiveUpCase{true, "请稍后再试"}),
                         [](const auto& info) {
                             return std::string(info.param.chinese ? "Chinese" : "English");
                         });

struct LateResultCase {
    const char* label;
    bool lateConfirmed;  // the purchase given up on is paid after all, or declined
    int secondPack;
    int goldAfterLate;
    int goldAfterSecond;
};

class LateResults : public PurchaseTest, public ::testing::WithParamInterface<LateResultCase> {
protected:
    // The texts in the order the messages stand on the shop, so one comparison checks both which
    // messages came and that no others did.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const MoveTextLayer* message : messages()) {
            texts.push_back(message->getText());
        }
        return texts;
    }
};

// The result of a purchase whose overlay gave up arrives while a newer purchase waits: it
// is credited (or not) silently, and the newer overlay waits for its own result.
TEST_P(LateResults, LeaveTheOverlayOfANewerPurchaseAlone) {
    const LateResultCase& c = GetParam();
    store.setDefaultOutcome(PurchaseOutcome::AskPlayer);
    buy(1);
    // Just past the limit, so the first overlay is gone but its message, which lasts 1.5 s, is
    // still up. No more time runs in this test, which is why it appears in both lists below.
    runSeconds(PurchaseVerifyingLayer::kGiveUpSeconds + 0.1);
    ASSERT_TRUE(overlays().empty());
    PurchaseVerifyingLayer* second = buy(c.secondPack);

    // Two purchases are waiting now, and the answer goes to the older one, the purchase whose
    // overlay gave up.
    ASSERT_TRUE(store.answerPlayer(c.lateConfirmed));
    EXPECT_EQ(store.deliverResults(), 1U);
    EXPECT_EQ(GameManage::Gold, c.goldAfterLate);
    ASSERT_EQ(overlays().size(), 1U) << "the newer purchase is still waiting";
    EXPECT_EQ(overlays()[0], second);
    // A result must be matched to the purchase the overlay waits for. Matching by pack alone would
    // fail the cases where both purchases are of pack 1.
    EXPECT_EQ(GameManage::pPurchaseLayer, second);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Please try again later"});

    // Answers the purchase left waiting, the newer one, whose overlay now ends with a message of
    // its own.
    ASSERT_TRUE(store.confirm());
    EXPECT_EQ(store.deliverResults(), 1U);
    EXPECT_TRUE(overlays().empty());
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
    EXPECT_EQ(GameManage::Gold, c.goldAfterSecond);
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"Please try again later", "Purchase Success"}));
}

// The doubling goes to the first purchase that is paid. If the late one succeeds, it takes 2 * 62
// = 124 and the second adds its plain 62 or 188; if it is declined, the second is doubled to 124
// or 376.
INSTANTIATE_TEST_SUITE_P(
    Cases, LateResults,
    ::testing::Values(LateResultCase{"SuccessOfTheSamePack", true, 1, 124, 124 + 62},
                      LateResultCase{"SuccessOfAnotherPack", true, 2, 124, 124 + 188},
                      LateResultCase{"FailureOfTheSamePack", false, 1, 0, 124},
                      LateResultCase{"FailureOfAnotherPack", false, 2, 0, 376}),
    [](const auto& info) { return std::string(info.param.label); });

// The store reports a payment the game has credited already (it was never finished) as the
// answer to a new purchase of the pack: the overlay ends with the success, and nothing is
// credited twice.
TEST_F(PurchaseTest, ASuccessCreditedAlreadyStillEndsItsOverlayWithTheSuccess) {
    // Credits pack 3 as the first purchase, 2 * 340 = 680, under the payment name that is reported
    // again below.
    GameManage::PayCallBack(3, true, "paid-before");
    ASSERT_EQ(GameManage::Gold, 680);
    store.setDefaultOutcome(PurchaseOutcome::NeverAnswer);
    buy(3);
    // The same payment name again: the gold stays at 680, but the overlay waiting for this pack
    // must still be told of the success.
    GameManage::PayCallBack(3, true, "paid-before");

    EXPECT_TRUE(overlays().empty());
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
    EXPECT_EQ(GameManage::Gold, 680);
    EXPECT_EQ(stored(settings_keys::kGold), 680);
    ASSERT_EQ(messages().size(), 1U);
    EXPECT_EQ(messages()[0]->getText(), "Purchase Success");
    // Long enough for the success message to have gone after its 1.5 s, while a give-up message
    // raised at the limit would still be showing.
    runSeconds(PurchaseVerifyingLayer::kGiveUpSeconds + 0.1);
    EXPECT_EQ(messages().size(), 0U) << "no give-up message follows";
}

TEST_F(PurchaseTest, AResultForAnUnknownProductLeavesTheOverlayUntilTheTimeOut) {
    store.purchase("com.example.other");
    // Laid with purchase 0, as this purchase did not come through GameManage::startPurchase and
    // there is no number from it to wait for.
    layOverlay();
    store.deliverResults();
    EXPECT_EQ(overlays().size(), 1U);
    // The result matched no pack and so could not end the overlay; its own time-out is what frees
    // the player.
    runSeconds(PurchaseVerifyingLayer::kGiveUpSeconds + 0.1);
    EXPECT_TRUE(overlays().empty());
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
}

// Declared ahead because the two need each other: GoneCase takes the fixture by reference, and the
// fixture is parameterised by GoneCase.
class OverlayGone;

struct GoneCase {
    const char* label;
    void (*takeAway)(OverlayGone& test, PurchaseVerifyingLayer* overlay);
};

// The cases' functions stand outside the class and cannot reach the protected members of
// PurchaseTest, so the two they need are passed on publicly.
class OverlayGone : public PurchaseTest, public ::testing::WithParamInterface<GoneCase> {
public:
    void runFor(double seconds) { runSeconds(seconds); }
    engine::LayerColor* theShop() const { return shop; }
};

// However the overlay goes, the pointer to it goes too, so a late result never reaches a
// freed overlay.
TEST_P(OverlayGone, ThePointerIsClearedAndALateResultStillCredits) {
    // The purchase stays open in the store while its overlay is taken away, so the result is sure
    // to come afterwards.
    store.setDefaultOutcome(PurchaseOutcome::AskPlayer);
    PurchaseVerifyingLayer* overlay = buy(1);
    GetParam().takeAway(*this, overlay);
    // Lets the frames run that a scene change needs, and carries the time-out case past its limit.
    // Draining the pool then releases what was only waiting there, so the overlay is really freed
    // before the pointer is read.
    runSeconds(0.1);
    engine::drainAutoreleasePool();
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
    // Answered by call and not by a tap, since the scene that held the form may be gone in some
    // cases.
    ASSERT_TRUE(store.confirm());
    store.deliverResults();
    EXPECT_EQ(GameManage::Gold, 124);
}

// Each function captures nothing, which is what lets it convert to the plain function pointer in
// GoneCase; what it needs comes in through its arguments.
INSTANTIATE_TEST_SUITE_P(
    Ways, OverlayGone,
    ::testing::Values(GoneCase{"SceneReplaced",
                               [](OverlayGone&, PurchaseVerifyingLayer*) {
                                   engine::director().replaceScene(engine::Scene::create());
                               }},
                      GoneCase{"ShopClosed",
                               [](OverlayGone& test, PurchaseVerifyingLayer*) {
                                   test.theShop()->removeFromParent();
                               }},
                      GoneCase{"OverlayRemoved",
                               [](OverlayGone&, PurchaseVerifyingLayer* overlay) {
                                   overlay->removeFromParent();
                               }},
                      GoneCase{"TimedOut",
                               [](OverlayGone& test, PurchaseVerifyingLayer*) {
                                   test.runFor(PurchaseVerifyingLayer::kGiveUpSeconds);
                               }},
                      GoneCase{"GameEnded",
                               [](OverlayGone&, PurchaseVerifyingLayer*) {
                                   // The shell tears the director down once the game has ended.
                                   engine::director().end();
                                   engine::resetDirector();
                               }}),
    [](const auto& info) { return std::string(info.param.label); });

// An overlay made but never shown, and dropped, leaves no pointer behind either.
TEST_F(PurchaseTest, AnOverlayNeverShownClearsThePointerWhenFreed) {
    {
        // This reference is the one owner left once the pool is drained inside the block, so the
        // closing brace frees the overlay.
        const engine::RefPtr<PurchaseVerifyingLayer> overlay(PurchaseVerifyingLayer::create());
        // Set by hand, as the game does when it lays an overlay. The overlay never enters a scene,
        // so leaving one cannot clear the pointer; its destruction has to.
        GameManage::pPurchaseLayer = overlay.get();
        engine::drainAutoreleasePool();
    }
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
}

}  // namespace
