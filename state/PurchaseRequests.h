#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// The purchases the game asked the store for and has not heard back about, oldest first.
// A store answers the purchases of one product in the order they were made, so a result
// belongs to the oldest unanswered purchase of its pack: that is how the wait overlay tells
// its own purchase's result from the late result of one it gave up on.
class PurchaseRequests {
public:
    using Ticket = std::uint64_t;
    static constexpr Ticket kNone = 0;
    // A store that never answers must not make the record grow for good; the oldest
    // unanswered purchase is forgotten past this many.
    static constexpr std::size_t kMaxUnanswered = 64;

    // Records a purchase of `pack` just asked for, and names it.
    Ticket started(std::int32_t pack);
    // The oldest unanswered purchase of `pack`, now answered; kNone when none waits.
    Ticket answered(std::int32_t pack);
    void clear() { unanswered_.clear(); }

private:
    struct Request {
        Ticket ticket;
        std::int32_t pack;
    };
    std::deque<Request> unanswered_;
    Ticket last_ = kNone;
};
