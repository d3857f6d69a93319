// Purchases are credited exactly once: by the store's transaction identity, saved in the
// same save as the gold, and finished with the store only once that save is on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/SettingsStore.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/state/StateTestSupport.h"
#include "tests/support/CountingSaves.h"
#include "tests/support/FakeHost.h"

namespace {

using testsupport::CountingSaves;
namespace keys = settings_keys;

// Payments are told apart by transactionId, so two calls with the same id stand for one payment
// reported twice, and different ids for two payments of the same pack.
platform::Product paid(const std::string& id, const std::string& transaction) {
    platform::Product product{id, "Gold", "A pile of gold", "0.99"};
    product.transactionId = transaction;
    return product;
}

// Worth 62 gold as a rule and 124, twice that, as the first payment. Tests that want a plain 62
// set kFirstPay to 1 beforehand.
constexpr char kSmallPack[] = "com.quenbrook.gold60";

// A file system whose saves can be made to fail at the rename that would publish them.
class FailingRename final : public engine::FileSystemOps {
public:
    // Fails the way the system call does, with -1 and errno set. The settings file keeps its
    // earlier contents, since the new ones are not moved into place.
    int rename(const std::string& from, const std::string& to) override {
        if (failing) {
            errno = EIO;
            return -1;
        }
        return engine::FileSystemOps::rename(from, to);
    }
    // Tests hold the object through a shared_ptr alongside the store, so they can switch this
    // while the store is in use.
    bool failing = false;
};

class PurchaseCreditTest : public state_test::StateTest {
protected:
    void SetUp() override { attach(); }

    // Used at set-up and again after each relaunch, when the listener has to be fetched anew.
    // Clearing the requests leaves out those made while starting, so finished() counts from this
    // point.
    void attach() {
        GameManage::getInstance();
        listener = purchases.listener;
        ASSERT_NE(listener, nullptr);
        purchases.requests.clear();
    }

    // What a fresh start would read from the settings file.
    int onDisk(const char* key) const {
        // A second store opened on the same file sees saved values alone, whatever the running
        // store holds in memory. A missing key reads as -1, which differs from a saved 0.
        return engine::SettingsStore(settingsFile()).getInteger(key, -1);
    }
    // Keeps the order of the finishes and any repeats, which the tests compare too.
    std::vector<std::string> finished() const {
        std::vector<std::string> found;
        for (const std::string& request : purchases.requests) {
            // The prefix with its space is 7 characters long, so substr(7) leaves the transaction
            // id.
            if (request.rfind("finish ", 0) == 0) {
                found.push_back(request.substr(7));
            }
        }
        return found;
    }

    // Borrowed from the purchase service in attach(); the fixture does not own it.
    platform::PurchaseServiceListener* listener = nullptr;
};

// However often the store reports one payment, it is paid out once and finished each time.
TEST_F(PurchaseCreditTest, ARepeatedSuccessIsCreditedOnce) {
    for (int deliveries : {1, 2, 3, 5}) {
        SCOPED_TRACE(deliveries);
        // Set in every round, so that no round gets the first-payment amount.
        engine::settings().setInteger(keys::kFirstPay, 1);
        GameManage::Gold = 0;
        purchases.requests.clear();
        // A new id for each round, or the credit of an earlier round would make this one a repeat.
        const std::string transaction = "T-" + std::to_string(deliveries);
        for (int i = 0; i < deliveries; ++i) {
            listener->onPurchaseSucceeded(paid(kSmallPack, transaction));
        }
        EXPECT_EQ(GameManage::Gold, 62);
        EXPECT_EQ(onDisk(keys::kGold), 62);
        // With three deliveries the gold is 62 once, but the list holds T-3 three times: a repeat
        // earns nothing and is still finished.
        EXPECT_EQ(finished(), std::vector<std::string>(deliveries, transaction));
    }
}

TEST_F(PurchaseCreditTest, DifferentPaymentsOfOnePackAreEachCredited) {
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    listener->onPurchaseSucceeded(paid(kSmallPack, "B"));
    // The first payment brings 124 and sets the first-payment bonus aside, so the second brings
    // 62.
    EXPECT_EQ(GameManage::Gold, 124 + 62);
    EXPECT_EQ(finished(), (std::vector<std::string>{"A", "B"}));
}

// The finish is the store's leave to forget the payment: by then the gold and the note
// that it was paid must be on disk together, or a process ending there loses it.
TEST_F(PurchaseCreditTest, TheStoreIsToldToFinishOnlyOnceTheCreditIsOnDisk) {
    int goldAtFinish = -1;
    bool knownAtFinish = false;
    // Runs at the moment the finish is asked for and reads the file through a new store, so a save
    // made just after the finish would be caught as too late.
    purchases.onRequest = [&](const std::string& request) {
        if (request == "finish A") {
            engine::SettingsStore disk(settingsFile());
            goldAtFinish = disk.getInteger(keys::kGold, -1);
            // Identities are stored one to a line, so the search includes the line end and would
            // not take a longer id starting with A for a match.
            knownAtFinish =
                disk.getString(keys::kCreditedPurchases, "").find("A\n") != std::string::npos;
        }
    };
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    EXPECT_EQ(goldAtFinish, 124);
    EXPECT_TRUE(knownAtFinish);
}

// A process that ends before finishing hears of the payment again at its next start.
TEST_F(PurchaseCreditTest, APaymentReportedAgainAfterARestartIsNotPaidTwice) {
    purchases.onRequest = [](const std::string&) {};
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    relaunch();
    attach();
    EXPECT_EQ(GameManage::Gold, 124);
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    EXPECT_EQ(GameManage::Gold, 124);
    EXPECT_EQ(onDisk(keys::kGold), 124);
    // attach() emptied the requests, so this is the finish of the second report alone.
    EXPECT_EQ(finished(), std::vector<std::string>{"A"});
}

TEST_F(PurchaseCreditTest, AFailedSaveLeavesThePaymentOpenUntilASaveSucceeds) {
    // The failing file system is put under a store on the same settings file, so the test can
    // later mend it and look for the gold there.
    auto ops = std::make_shared<FailingRename>();
    engine::installSettings(std::make_unique<engine::SettingsStore>(settingsFile(), ops));
    ops->failing = true;
    testing_support::CapturedLog log;
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    EXPECT_EQ(GameManage::Gold, 124) << "the player sees the gold at once";
    EXPECT_TRUE(finished().empty()) << "nothing on disk yet: the store must keep it open";
    EXPECT_FALSE(log.lines().empty());

    // Said again while the disk still fails: still not paid twice, still open.
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    EXPECT_EQ(GameManage::Gold, 124);
    EXPECT_TRUE(finished().empty());

    ops->failing = false;
    // The payment is already known in memory, so this report adds no gold, but it does try the
    // save again. That one succeeds, and the finish follows.
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    EXPECT_EQ(GameManage::Gold, 124);
    EXPECT_EQ(onDisk(keys::kGold), 124);
    EXPECT_EQ(finished(), std::vector<std::string>{"A"});
}

// Gold and identity are lost together when the process ends unsaved, so crediting again pays the
// player once. It is 124 again because the use of the first-payment bonus was not saved either.
TEST_F(PurchaseCreditTest, AnUnsavedCreditIsCreditedAgainAfterARestart) {
    auto ops = std::make_shared<FailingRename>();
    engine::installSettings(std::make_unique<engine::SettingsStore>(settingsFile(), ops));
    ops->failing = true;
    testing_support::CapturedLog log;
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    relaunch();
    attach();
    EXPECT_EQ(GameManage::Gold, 0) << "nothing of the purchase reached the disk";
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    EXPECT_EQ(GameManage::Gold, 124);
    EXPECT_EQ(finished(), std::vector<std::string>{"A"});
}

// A failed or cancelled payment has nothing to save, so it is finished at once, and its identity
// is not noted as credited.
TEST_F(PurchaseCreditTest, FailuresAreFinishedAndCreditNothing) {
    listener->onPurchaseFailed(paid(kSmallPack, "F"), "declined");
    listener->onPurchaseCancelled(paid(kSmallPack, "C"));
    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_EQ(finished(), (std::vector<std::string>{"F", "C"}));
    EXPECT_FALSE(GameManage::wasCredited("F"));
}

// Without a known pack there is no amount to credit. Finishing would make the store forget a
// payment the player made, so it stays open and the log names the product.
TEST_F(PurchaseCreditTest, AnUnknownProductIsLeftOpenWithALogLine) {
    testing_support::CapturedLog log;
    listener->onPurchaseSucceeded(paid("com.example.other", "X"));
    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_TRUE(finished().empty());
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find("com.example.other"), std::string::npos);
}

TEST_F(PurchaseCreditTest, TheListOfCreditedPaymentsKeepsTheLatest) {
    engine::settings().setInteger(keys::kFirstPay, 1);
    // Six more than the list holds, so T0 to T5 must have dropped out by the end and all later
    // ones must remain.
    const int total = static_cast<int>(keys::kCreditedPurchasesKept) + 6;
    for (int i = 0; i < total; ++i) {
        listener->onPurchaseSucceeded(paid(kSmallPack, 'T' + std::to_string(i)));
    }
    EXPECT_EQ(GameManage::Gold, 62 * total);
    // The restart makes the check below read the list as it was saved, not as it stood in memory.
    relaunch();
    attach();
    for (int i = 0; i < total; ++i) {
        const bool kept = i >= total - static_cast<int>(keys::kCreditedPurchasesKept);
        EXPECT_EQ(GameManage::wasCredited('T' + std::to_string(i)), kept) << i;
    }
    // Four characters for each kept identity, such as T12 and its line end: a bound showing that
    // dropped ones leave no text behind.
    EXPECT_LE(engine::settings().getString(keys::kCreditedPurchases, "").size(),
              keys::kCreditedPurchasesKept * 4);
}

// Many open payments told again at a start: one save for all, and only then the finishes.
TEST_F(PurchaseCreditTest, ResultsHandedOverTogetherAreCreditedWithOneSave) {
    auto ops = std::make_shared<CountingSaves>();
    engine::installSettings(std::make_unique<engine::SettingsStore>(settingsFile(), ops));
    engine::settings().setInteger(keys::kFirstPay, 1);
    constexpr int kPayments = 32;
    std::vector<std::string> ids;
    int savesAtFirstFinish = -1;
    int goldAtFirstFinish = -1;
    purchases.onRequest = [&](const std::string& request) {
        // The test for a negative value records the first finish and ignores the rest, since a
        // save made between two finishes would otherwise go unnoticed.
        if (request.starts_with("finish ") && savesAtFirstFinish < 0) {
            savesAtFirstFinish = ops->saves;
            goldAtFirstFinish = engine::SettingsStore(settingsFile()).getInteger(keys::kGold, -1);
        }
    };
    // From here to onResultsEnd credits change the gold in memory, while the save and the finishes
    // wait.
    listener->onResultsBegin();
    for (int i = 0; i < kPayments; ++i) {
        ids.push_back('T' + std::to_string(i));
        listener->onPurchaseSucceeded(paid(kSmallPack, ids.back()));
    }
    listener->onPurchaseSucceeded(paid(kSmallPack, "T3"));  // told twice in the batch
    EXPECT_EQ(GameManage::Gold, 62 * kPayments) << "the player sees the gold at once";
    EXPECT_EQ(ops->saves, 0);
    EXPECT_TRUE(finished().empty()) << "nothing is finished before it is saved";
    listener->onResultsEnd();
    EXPECT_EQ(ops->saves, 1);
    EXPECT_EQ(savesAtFirstFinish, 1);
    EXPECT_EQ(goldAtFirstFinish, 62 * kPayments);
    // The repeated T3 earned no gold, but it is finished a second time, after the 32 others, so
    // the expected list has 33 entries.
    ids.push_back("T3");
    EXPECT_EQ(finished(), ids);
    for (const std::string& id : ids) {
        EXPECT_TRUE(GameManage::wasCredited(id)) << id;
    }
    // One at a time again after the batch.
    listener->onPurchaseSucceeded(paid(kSmallPack, "U"));
    // Outside a batch a payment saves for itself, which takes the count from 1 to 2.
    EXPECT_EQ(ops->saves, 2);
    EXPECT_EQ(finished().back(), "U");
}

// One save covers the batch, so its failure holds back the finish of both payments, and one log
// line gives their number.
TEST_F(PurchaseCreditTest, ABatchWhoseSaveFailsLeavesEveryPaymentOpen) {
    auto ops = std::make_shared<FailingRename>();
    engine::installSettings(std::make_unique<engine::SettingsStore>(settingsFile(), ops));
    ops->failing = true;
    testing_support::CapturedLog log;
    listener->onResultsBegin();
    listener->onPurchaseSucceeded(paid(kSmallPack, "A"));
    listener->onPurchaseSucceeded(paid(kSmallPack, "B"));
    listener->onResultsEnd();
    // The gold stays in memory although the save failed: 124 for the first payment and 62 for the
    // second.
    EXPECT_EQ(GameManage::Gold, 124 + 62);
    EXPECT_TRUE(finished().empty());
    bool said = false;
    for (const std::string& line : log.lines()) {
        said = said ||
               line.find("2 gold pack(s) are credited but could not be saved") != std::string::npos;
    }
    EXPECT_TRUE(said);
    relaunch();
    attach();
    EXPECT_EQ(GameManage::Gold, 0) << "told again at the next start, and credited then";
}

// A damaged list reads as the identities it still holds; nothing else is lost.
TEST_F(PurchaseCreditTest, ADamagedListStillKnowsTheIdentitiesItHolds) {
    // Blank lines and a last entry without its line end: A and B must still be read from it.
    engine::settings().setString(keys::kCreditedPurchases, "\n\nA\n\nB");
    listener->onPurchaseSucceeded(paid(kSmallPack, "B"));
    EXPECT_EQ(GameManage::Gold, 0);
    listener->onPurchaseSucceeded(paid(kSmallPack, "C"));
    // B was taken as a repeat and left the first-payment bonus unused, so C gets the 124.
    EXPECT_EQ(GameManage::Gold, 124);
    // Adding C rewrites the list, and A must survive that.
    EXPECT_TRUE(GameManage::wasCredited("A"));
    EXPECT_TRUE(GameManage::wasCredited("C"));
}

}  // namespace
