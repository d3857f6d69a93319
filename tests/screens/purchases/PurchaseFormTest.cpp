// The desktop store's own confirm form: drawn over everything on the running scene while
// a purchase waits for the player, taking every touch, answered by its buttons or by
// confirm() and decline().
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/store/SettingsStore.h"
#include "state/SettingsKeys.h"
#include "tests/screens/purchases/PurchaseSupport.h"

namespace {

using purchasetest::PurchaseTest;

// Takes a pack purchase from the tap in the shop to the gold credited, with the player's answer
// given on the store's form. buy() starts the purchase and lays the wait overlay; as no outcome is
// scripted, the store holds the purchase until a button tap, confirm() or decline() answers it.
// The answer takes the form down at once, while the overlay and the gold follow when
// deliverResults() runs, so the checks stand on both sides of that call.
class PurchaseFormTest : public PurchaseTest {
protected:
    // The form's buttons, as the player taps them.
    void tapConfirm() { touchAt(store.confirmButtonPosition()); }
    void tapDecline() { touchAt(store.declineButtonPosition()); }
};

TEST_F(PurchaseFormTest, AsksAboutThePackOverEverythingAndTakesEveryTouch) {
    buy(2);
    ASSERT_NE(store.confirmForm(), nullptr);
    EXPECT_EQ(store.confirmForm()->getParent(), scene());
    EXPECT_EQ(store.confirmQuestion(), "Buy 188 gold for $2.99?");
    const engine::Node* last = scene()->getChildren().back();
    EXPECT_EQ(last, store.confirmForm()) << "drawn after the shop and its overlay";

    // The middle of the screen is on neither button, so the form has to swallow this tap: the
    // shop's count stays at 0 and no result is queued for delivery.
    tapMiddle();
    EXPECT_EQ(shopTouches, 0);
    EXPECT_EQ(store.waitingForPlayer(), 1U) << "a tap beside the buttons answers nothing";
    EXPECT_EQ(store.deliverResults(), 0U);
}

TEST_F(PurchaseFormTest, ASwipeThatOnlyEndsOrOnlyBeginsOnAButtonAnswersNothing) {
    buy(2);
    auto& dispatcher = engine::director().eventDispatcher();
    const engine::Vec2 away{60, 60};
    for (const engine::Vec2 button :
         {store.confirmButtonPosition(), store.declineButtonPosition()}) {
        // Four swipes in all: for each button, one that comes in from the far corner and one that
        // leaves towards it. A button may answer only when the touch both begins and ends on it.
        for (const auto& [from, to] : {std::pair{away, button}, std::pair{button, away}}) {
            dispatcher.touchBegan(1, from);
            dispatcher.touchMoved(1, (from + to) * 0.5f);
            dispatcher.touchEnded(1, to);
        }
    }
    EXPECT_EQ(store.waitingForPlayer(), 1U) << "a swipe answered the purchase";
    // A real tap still answers, so the swipes were ignored by a working form and left no button
    // stuck.
    tapConfirm();
    EXPECT_EQ(store.waitingForPlayer(), 0U);
}

// The form names what the pack gives, the same gold as the shop shows, and says so when
// the first purchase doubles it; in the host's language.
struct WordsCase {
    const char* name;
    const char* language;
    bool firstPurchase;
    const char* question;
    const char* note;
};

class FormWords : public PurchaseFormTest, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(FormWords, NameThePacksGoldAndItsDoubling) {
    const WordsCase& c = GetParam();
    // A stored 0 means the first purchase is still to come and will be doubled; 1 means it is
    // spent. This and the language are set before buy(), because the form is read right after it.
    engine::settings().setInteger(settings_keys::kFirstPay, c.firstPurchase ? 0 : 1);
    store.setLanguage(c.language);
    buy(4);
    ASSERT_NE(store.confirmForm(), nullptr);
    EXPECT_EQ(store.confirmQuestion(), c.question);
    EXPECT_EQ(store.confirmNote(), c.note);
    // confirmQuestion() and confirmNote() are the store's own account of the words; the labels
    // under the form are what the player really sees, so both are compared.
    std::vector<std::string> shown;
    for (const engine::Node* child : store.confirmForm()->getChildren()) {
        if (const auto* label = dynamic_cast<const engine::Label*>(child)) {
            shown.push_back(label->getString());
        }
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.question), shown.end());
    // Later purchases have an empty note, and then there is no text to look for among the labels.
    if (*c.note != '\0') {
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.note), shown.end());
    }
    store.confirm();
    store.deliverResults();
    // Pack 4 gives 1568, and 2 * 1568 = 3136 when it is the first purchase, the same figure the
    // note promised.
    EXPECT_EQ(GameManage::Gold, c.firstPurchase ? 3136 : 1568) << "the form told the truth";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FormWords,
    ::testing::Values(WordsCase{"FirstEnglish", "en", true, "Buy 1568 gold for $19.99?",
                                "First purchase: doubled to 3136 gold!"},
                      WordsCase{"LaterEnglish", "en", false, "Buy 1568 gold for $19.99?", ""},
                      WordsCase{"FirstChinese", "zh", true, "用 $19.99 购买 1568 金币？",
                                "首次购买翻倍：得到 3136 金币！"},
                      WordsCase{"LaterChinese", "zh", false, "用 $19.99 购买 1568 金币？", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* label;
    bool confirm;
    bool byTap;
    const char* message;
    int gold;
};

class FormAnswers : public PurchaseFormTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(FormAnswers, GoThroughTheStoreToTheOverlay) {
    const AnswerCase& c = GetParam();
    buy(1);
    if (c.byTap) {
        c.confirm ? tapConfirm() : tapDecline();
    } else {
        // Both calls return whether a purchase was waiting to be answered, so a false here would
        // mean the form had nothing behind it.
        ASSERT_TRUE(c.confirm ? store.confirm() : store.decline());
    }
    EXPECT_EQ(store.confirmForm(), nullptr);
    // The form was the scene's last child while it was up; with it gone, the shop is last again.
    EXPECT_EQ(PurchaseTest::childrenOf<engine::Node>(scene()).back(), shop)
        << "the form has left the scene";
    EXPECT_EQ(overlays().size(), 1U) << "the game hears of the answer only at delivery";
    store.deliverResults();
    EXPECT_EQ(GameManage::Gold, c.gold);
    ASSERT_EQ(messages().size(), 1U);
    EXPECT_EQ(messages()[0]->getText(), c.message);
    tapMiddle();
    EXPECT_EQ(shopTouches, 1) << "the shop takes touches again";
}

// Pack 1 gives 62 gold, doubled to 124 as the first purchase; a decline leaves 0. Taps and direct
// calls must end alike.
INSTANTIATE_TEST_SUITE_P(
    Answers, FormAnswers,
    ::testing::Values(AnswerCase{"TapConfirm", true, true, "Purchase Success", 124},
                      AnswerCase{"TapDecline", false, true, "Purchase Fail", 0},
                      AnswerCase{"CallConfirm", true, false, "Purchase Success", 124},
                      AnswerCase{"CallDecline", false, false, "Purchase Fail", 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PurchaseFormTest, TwoWaitingPurchasesAreAskedAboutInTurn) {
    GlobalPlatform::Buy(1);
    // The second purchase starts while the first is unanswered. It must queue behind it and not
    // replace its question.
    GlobalPlatform::Buy(4);
    EXPECT_EQ(store.confirmQuestion(), "Buy 62 gold for $0.99?");
    tapDecline();
    EXPECT_EQ(store.confirmQuestion(), "Buy 1568 gold for $19.99?");
    tapConfirm();
    EXPECT_EQ(store.confirmForm(), nullptr);
    store.deliverResults();
    // The declined pack 1 does not use up the first-purchase doubling, so pack 4 still gives 2 *
    // 1568 = 3136.
    EXPECT_EQ(GameManage::Gold, 3136);
}

// The store's dialog is not part of any one screen: a scene change does not end the
// question.
TEST_F(PurchaseFormTest, ComesBackOverAScreenThatReplacedItsScene) {
    // Bought without an overlay, so nothing of the purchase hangs on the scene that is about to go
    // except the form.
    GlobalPlatform::Buy(3);
    engine::Scene* next = engine::Scene::create();
    engine::director().replaceScene(next);
    runFrames(1);
    ASSERT_EQ(engine::director().getRunningScene(), next);
    // No answer has been given yet, so this call credits nothing; after it the form is expected on
    // the new scene.
    store.deliverResults();
    ASSERT_NE(store.confirmForm(), nullptr);
    EXPECT_EQ(store.confirmForm()->getParent(), next);
    tapConfirm();
    store.deliverResults();
    EXPECT_EQ(GameManage::Gold, 680);
}

}  // namespace
