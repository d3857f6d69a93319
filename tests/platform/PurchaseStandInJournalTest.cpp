// The stand-in store keeps every payment open, under a transaction identity, until the
// game finishes it, tells open payments again to every new listener, and with a journal
// keeps them across processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "desktop/standins/PurchaseStandIn.h"
#include "platform/GlobalPlatform.h"
#include "tests/support/CountingSaves.h"
#include "tests/support/FakeHost.h"

namespace {

using desktop::PurchaseOutcome;
using desktop::PurchaseStandIn;
using testsupport::CountingSaves;

// Successes as "<product> <transaction>"; any other result by kind.
class SuccessListener final : public platform::PurchaseServiceListener {
public:
    void onInitialised(bool) override {}
    // Fills both lists. seen keeps the text of each result in order, while transactions holds
    // successes alone, so transactions[1] is the second success however many failures came
    // between.
    void onPurchaseSucceeded(const platform::Product& p) override {
        seen.push_back(p.id + " " + p.transactionId);
        transactions.push_back(p.transactionId);
    }
    void onPurchaseFailed(const platform::Product& p, const std::string&) override {
        // The brackets make an empty identity visible: a payment refused without one reads "failed
        // com.quenbrook.gold60 []".
        seen.push_back("failed " + p.id + " [" + p.transactionId + "]");
    }
    void onPurchaseCancelled(const platform::Product& p) override {
        seen.push_back("cancelled " + p.id + " [" + p.transactionId + "]");
    }
    void onPurchaseRestored(const platform::Product&) override {}
    void onProductListReceived(const std::vector<platform::Product>&) override {}
    void onProductListFailed(const std::string&) override {}
    void onRestoreFinished(bool, const std::string&) override {}

    // The two lists are separate so that a test can clear seen between two stores and still
    // compare the identities collected from both.
    std::vector<std::string> seen;
    std::vector<std::string> transactions;
};

class PurchaseJournalTest : public ::testing::Test {
protected:
    // Gives each test an empty folder of its own. The process id keeps test programs running side
    // by side apart, and the counter, which lives as long as the process, separates the fixtures
    // within one: the first folder ends in "-1", the next in "-2".
    PurchaseJournalTest() {
        static std::atomic<int> counter{0};
        folder_ =
            std::filesystem::temp_directory_path() /
            ("orchard-journal-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
    }
    ~PurchaseJournalTest() override {
        // With an error code remove_all reports a failed removal instead of throwing, which would
        // end the program if it happened in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Gives the path alone and creates nothing, so a test that has not written the file opens its
    // store without a journal on disk.
    std::string journal() const { return (folder_ / "store-purchases.json").string(); }

    // A store that takes every payment, as a new process would open it.
    static void openStore(PurchaseStandIn& store, const std::string& file) {
        // The journal comes first so that payments read from it are already open when the test
        // later sets its listener, which is the moment they are queued to be told.
        store.openJournal(file);
        store.setDefaultOutcome(PurchaseOutcome::Succeed);
    }

    // Belongs to the fixture and not to a store, so it outlives the stores made in a test body and
    // can hear two of them in turn.
    SuccessListener listener;

private:
    std::filesystem::path folder_;
};

TEST_F(PurchaseJournalTest, EachPaymentHasItsOwnIdentityAndStaysOpenUntilFinished) {
    // No journal is opened here: identities and the list of open payments must work from memory
    // alone.
    PurchaseStandIn store;
    store.setDefaultOutcome(PurchaseOutcome::Succeed);
    store.setListener(&listener);
    // The same product is bought twice, so nothing but the transaction identity can tell the two
    // payments apart.
    store.purchase("com.quenbrook.gold60");
    store.purchase("com.quenbrook.gold60");
    store.deliverResults();
    ASSERT_EQ(listener.transactions.size(), 2U);
    EXPECT_FALSE(listener.transactions[0].empty());
    EXPECT_NE(listener.transactions[0], listener.transactions[1]);
    // Hearing of a success does not close the payment; that takes finishPurchase with its
    // identity.
    ASSERT_EQ(store.openPurchases().size(), 2U);

    store.finishPurchase(listener.transactions[0]);
    ASSERT_EQ(store.openPurchases().size(), 1U);
    EXPECT_EQ(store.openPurchases()[0].transactionId, listener.transactions[1]);
    testing_support::CapturedLog log;
    store.finishPurchase(listener.transactions[0]);
    store.finishPurchase("never-sold");
    EXPECT_EQ(store.openPurchases().size(), 1U) << "finishing twice or a stranger does nothing";
}

TEST_F(PurchaseJournalTest, ASuccessReportedTwiceCarriesOneIdentity) {
    PurchaseStandIn store;
    store.setListener(&listener);
    // One purchase gives two reports but one open payment. The shared identity is what lets a game
    // credit the product once.
    store.scriptNext(PurchaseOutcome::AnswerTwice);
    store.purchase("com.quenbrook.gold300");
    store.deliverResults();
    ASSERT_EQ(listener.transactions.size(), 2U);
    EXPECT_EQ(listener.transactions[0], listener.transactions[1]);
    EXPECT_EQ(store.openPurchases().size(), 1U);
}

TEST_F(PurchaseJournalTest, FailuresAndCancellationsLeaveNothingOpen) {
    PurchaseStandIn store;
    store.setListener(&listener);
    // Each pass scripts one outcome and uses it up with one purchase. Fail and Cancel each give a
    // line, NeverAnswer gives none.
    for (PurchaseOutcome outcome :
         {PurchaseOutcome::Fail, PurchaseOutcome::Cancel, PurchaseOutcome::NeverAnswer}) {
        store.scriptNext(outcome);
        store.purchase("com.quenbrook.gold60");
    }
    // The script is used up, so this purchase falls to the default outcome, which waits for the
    // player; decline() answers it as a cancellation.
    store.purchase("com.quenbrook.gold60");
    EXPECT_TRUE(store.decline());
    store.deliverResults();
    EXPECT_TRUE(store.openPurchases().empty());
    // Four purchases give three lines, since NeverAnswer stays silent. The empty brackets show
    // that no identity was handed out.
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"failed com.quenbrook.gold60 []",
                                                       "cancelled com.quenbrook.gold60 []",
                                                       "cancelled com.quenbrook.gold60 []"}));
}

// Where saves reach lasting storage later (the browser's), a finish waits for the gate,
// and one made while results are handed over waits at least for the next delivery.
TEST_F(PurchaseJournalTest, AFinishWaitsUntilTheGateSaysAllIsStored) {
    PurchaseStandIn store;
    openStore(store, journal());
    bool stored = false;
    // The gate captures the flag by reference, so setting it later changes the answer the store
    // gets without installing a new gate.
    store.setFinishGate([&] { return stored; });
    store.setListener(&listener);
    store.purchase("com.quenbrook.gold60");
    store.deliverResults();
    ASSERT_EQ(listener.transactions.size(), 1U);
    store.finishPurchase(listener.transactions[0]);
    // The finish has been accepted but not carried out: it is counted as waiting while its payment
    // remains open.
    EXPECT_EQ(store.finishesWaiting(), 1U);
    // A delivery with the gate still shut must neither carry out the finish nor lose it.
    store.deliverResults();
    EXPECT_EQ(store.openPurchases().size(), 1U) << "finished before the credit was stored";
    stored = true;
    // Once the flag is set, one more delivery is enough to carry out the waiting finish; the game
    // does not have to ask again.
    store.deliverResults();
    EXPECT_TRUE(store.openPurchases().empty());
    EXPECT_EQ(store.finishesWaiting(), 0U);
    // Reads the same file while the first store is still alive, so the finish must have been
    // written by the delivery and not by a destructor.
    PurchaseStandIn later;
    openStore(later, journal());
    EXPECT_TRUE(later.openPurchases().empty()) << "the finish did not reach the journal";
}

// Each newly set listener hears of every open payment once more; one still on its way is
// not doubled.
TEST_F(PurchaseJournalTest, ANewListenerHearsOfOpenPaymentsAgain) {
    PurchaseStandIn store;
    store.setDefaultOutcome(PurchaseOutcome::Succeed);
    store.setListener(&listener);
    store.purchase("com.quenbrook.gold60");
    // Set again while the first report is still queued. Queuing the open payment a second time
    // here would hand the listener two reports for one purchase.
    store.setListener(&listener);
    store.deliverResults();
    ASSERT_EQ(listener.transactions.size(), 1U) << "the first report was still queued";

    // The queue is now empty and the payment still open, so setting even the same listener again
    // queues one more report with the old identity.
    store.setListener(&listener);
    store.deliverResults();
    ASSERT_EQ(listener.transactions.size(), 2U);
    EXPECT_EQ(listener.transactions[1], listener.transactions[0]);

    store.finishPurchase(listener.transactions[0]);
    store.setListener(&listener);
    // The return value counts the results handed over, so zero means that nothing was queued for
    // the finished payment.
    EXPECT_EQ(store.deliverResults(), 0U) << "a finished payment is not told again";
}

TEST_F(PurchaseJournalTest, OpenPaymentsOutliveTheProcessAndFinishedOnesDoNot) {
    std::vector<std::string> paid;
    {
        // The inner block destroys this store before the second one opens the file, which stands
        // for the end of a process.
        PurchaseStandIn first;
        openStore(first, journal());
        first.setListener(&listener);
        first.purchase("com.quenbrook.gold60");
        first.purchase("com.quenbrook.gold1280");
        first.purchase("com.quenbrook.gold180");
        first.deliverResults();
        // A copy, because the listener's own list goes on growing when the second store reports to
        // it.
        paid = listener.transactions;
        ASSERT_EQ(paid.size(), 3U);
        // Finishing the middle payment shows that the two around it survive in their order:
        // paid[0], then paid[2].
        first.finishPurchase(paid[1]);
    }
    // Only the text is cleared. The identities of the first run stay in transactions for the
    // comparison at the end.
    listener.seen.clear();
    PurchaseStandIn second;
    openStore(second, journal());
    ASSERT_EQ(second.openPurchases().size(), 2U);
    second.setListener(&listener);
    second.deliverResults();
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"com.quenbrook.gold60 " + paid[0],
                                                       "com.quenbrook.gold180 " + paid[2]}));

    // A payment of the new run does not take an identity of the old one.
    second.purchase("com.quenbrook.gold60");
    second.deliverResults();
    const std::set<std::string> unique(listener.transactions.begin(), listener.transactions.end());
    // The list holds six entries by now: three from the first run, two told again and one new. The
    // two repeats collapse in the set, leaving four; a reused identity would leave three.
    EXPECT_EQ(unique.size(), 4U);
}

// Tells the results it hears apart from one another, and finishes every payment at once.
class FinishingListener final : public platform::PurchaseServiceListener {
public:
    explicit FinishingListener(PurchaseStandIn& store) : store_(store) {}
    void onInitialised(bool) override {}
    // Calls back into the store while it is still handing over results, so finishPurchase has to
    // cope with being called from inside deliverResults.
    void onPurchaseSucceeded(const platform::Product& p) override {
        told.push_back(p.transactionId);
        store_.finishPurchase(p.transactionId);
    }
    void onPurchaseFailed(const platform::Product&, const std::string&) override {}
    void onPurchaseCancelled(const platform::Product&) override {}
    void onPurchaseRestored(const platform::Product&) override {}
    void onProductListReceived(const std::vector<platform::Product>&) override {}
    void onProductListFailed(const std::string&) override {}
    void onRestoreFinished(bool, const std::string&) override {}
    // The count of payments told so far is part of the text, so "begin 0" followed by "end 32"
    // proves that the two calls enclose the whole batch.
    void onResultsBegin() override { events.push_back("begin " + std::to_string(told.size())); }
    void onResultsEnd() override { events.push_back("end " + std::to_string(told.size())); }

    std::vector<std::string> told;
    std::vector<std::string> events;

private:
    // Borrowed, not owned. The test declares the store before this listener, so the reference
    // stays valid for the listener's whole life.
    PurchaseStandIn& store_;
};

// A journal of many open payments (a damaged file, or one a recording carried) must not
// hold the launch: a few are told at each start, the rest wait in the file, and the
// finishes of a start reach the journal in one save.
TEST_F(PurchaseJournalTest, AJournalOfManyOpenPaymentsIsToldAFewAtEachStart) {
    constexpr int kOpen = 20000;
    {
        std::string open;
        for (int i = 0; i < kOpen; ++i) {
            // The doubled backslash puts a JSON escape into the file, not a line break. The break
            // between two payments appears when the string is parsed.
            open += "T-" + std::to_string(i) + " com.quenbrook.gold60\\n";
        }
        std::FILE* out = std::fopen(journal().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(("{\"version\": 1, \"values\": {\"open\": \"" + open + "\"}}").c_str(), out);
        std::fclose(out);
    }
    int told = 0;
    // Each pass stands for one launch: a new store with new counters on the file the last pass
    // left behind.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        testing_support::CapturedLog log;
        auto ops = std::make_shared<CountingSaves>();
        PurchaseStandIn store;
        store.openJournal(journal(), ops);
        // Of the 20000 payments in the file 32 are open in memory, and the list does not refill
        // from the file when these are finished.
        ASSERT_EQ(store.openPurchases().size(), 32U);
        // The first start begins at T-0 and the second at T-32, because the finished payments have
        // left the file. The check after the loop expects T-64.
        EXPECT_EQ(store.openPurchases().front().transactionId, "T-" + std::to_string(told));
        FinishingListener game(store);
        store.setListener(&game);
        // The count covers the 32 payments; the begin and end calls around them are not results.
        EXPECT_EQ(store.deliverResults(), 32U);
        EXPECT_EQ(game.told.size(), 32U);
        EXPECT_EQ(game.events, (std::vector<std::string>{"begin 0", "end 32"}));
        EXPECT_EQ(ops->saves, 1) << "the finishes of one batch, saved together";
        EXPECT_TRUE(store.openPurchases().empty());
        bool said = false;
        for (const std::string& line : log.lines()) {
            said = said || line.find("holds more than 32 open purchases") != std::string::npos;
        }
        EXPECT_TRUE(said);
        told += 32;
    }
    PurchaseStandIn after;
    after.openJournal(journal());
    ASSERT_FALSE(after.openPurchases().empty());
    EXPECT_EQ(after.openPurchases().front().transactionId, "T-" + std::to_string(told))
        << "none told twice, none lost";
}

struct DamageCase {
    const char* label;
    const char* text;
    std::size_t open;  // payments still read
};

class DamagedJournal : public PurchaseJournalTest,
                       public ::testing::WithParamInterface<DamageCase> {};

// A damaged journal never stops the store: what can be read is kept, each fault is one
// line naming the file.
TEST_P(DamagedJournal, IsReadAsFarAsItCanBe) {
    {
        std::FILE* out = std::fopen(journal().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(GetParam().text, out);
        std::fclose(out);
    }
    testing_support::CapturedLog log;
    PurchaseStandIn store;
    openStore(store, journal());
    EXPECT_EQ(store.openPurchases().size(), GetParam().open);
    bool named = false;
    for (const std::string& line : log.lines()) {
        named = named || line.find(journal()) != std::string::npos;
    }
    EXPECT_TRUE(named) << "the fault names the file";
    store.purchase("com.quenbrook.gold60");
    // The new payment is open as soon as it is bought, before any delivery and without a listener.
    // The expected count therefore also shows that the store still sells after the damage.
    EXPECT_EQ(store.openPurchases().size(), GetParam().open + 1);
}

// In "Truncated" neither the string nor the object is closed, so nothing is kept. "BadLines" has a
// line without a space, one without an identity and one without a product; the fourth is whole,
// which leaves one open payment.
INSTANTIATE_TEST_SUITE_P(
    Journals, DamagedJournal,
    ::testing::Values(DamageCase{"NotASettingsFile", "this is not json", 0},
                      DamageCase{"Truncated", "{\"open\": \"a com.quenbrook.gold60\\n", 0},
                      DamageCase{"BadLines",
                                 "{\"version\": 1, \"values\": {\"open\": "
                                 "\"nospace\\n a\\nb \\nT-1 com.quenbrook.gold60\\n\"}}",
                                 1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
