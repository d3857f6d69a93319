// Which purchase a store's result answers: the oldest unanswered one of its pack.
#include <gtest/gtest.h>

#include "state/PurchaseRequests.h"

namespace {

TEST(PurchaseRequests, AResultAnswersTheOldestUnansweredPurchaseOfItsPack) {
    PurchaseRequests requests;
    const auto first = requests.started(1);
    const auto other = requests.started(2);
    const auto second = requests.started(1);
    EXPECT_NE(first, PurchaseRequests::kNone);
    EXPECT_NE(first, second);

    // Pack 1 was started first and third, so its answers come in that order, whatever pack 2 still
    // waits for.
    EXPECT_EQ(requests.answered(1), first);
    EXPECT_EQ(requests.answered(3), PurchaseRequests::kNone) << "nothing of pack 3 was asked";
    EXPECT_EQ(requests.answered(1), second);
    EXPECT_EQ(requests.answered(1), PurchaseRequests::kNone) << "a repeat answers nothing";
    EXPECT_EQ(requests.answered(2), other);
}

TEST(PurchaseRequests, AStoreThatNeverAnswersOnlyCostsTheOldestRecords) {
    PurchaseRequests requests;
    const auto forgotten = requests.started(4);
    // Counting from 1 leaves room for the pack 4 record above, so the list is exactly full after
    // the loop and the next start drops that oldest record.
    for (std::size_t i = 1; i < PurchaseRequests::kMaxUnanswered; ++i) {
        requests.started(1);
    }
    const auto kept = requests.started(4);
    EXPECT_EQ(requests.answered(4), kept);
    EXPECT_NE(kept, forgotten);
    // Pack 1 records from the loop are still unanswered here, so kNone below comes from the
    // clearing.
    requests.clear();
    EXPECT_EQ(requests.answered(1), PurchaseRequests::kNone);
}

}  // namespace
