/*
 * Keeps purchases in the order they were asked for and matches a result to the oldest of its pack.
 */
#include "state/PurchaseRequests.h"

#include <algorithm>

PurchaseRequests::Ticket PurchaseRequests::started(std::int32_t pack) {
    if (unanswered_.size() >= kMaxUnanswered) {
        unanswered_.pop_front();
    }
    // The increment comes first, so tickets start at 1 and kNone stays free.
    unanswered_.push_back({++last_, pack});
    return last_;
}

PurchaseRequests::Ticket PurchaseRequests::answered(std::int32_t pack) {
    const auto found =
        std::find_if(unanswered_.begin(), unanswered_.end(),
                     [pack](const Request& request) { return request.pack == pack; });
    if (found == unanswered_.end()) {
        return kNone;
    }
    const Ticket ticket = found->ticket;
    unanswered_.erase(found);
    return ticket;
}
