// The game deals from the process-wide rand() seeded once at launch, so a seed (and a
// recording, which carries one) deals the same board only under the same rand(). The
// browser's C library has another generator than the desktop's (GNU libc), so the web
// build brings GNU libc's own: its additive feedback generator, x[i] = x[i-3] + x[i-31],
// seeded by the Park-Miller sequence and run 310 steps in.
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kDegree = 31;
constexpr int kSeparation = 3;

struct AdditiveFeedback {
    std::int32_t state[kDegree] = {};
    int front = kSeparation;
    int rear = 0;

    void seed(unsigned value) {
        std::int32_t word = value == 0 ? 1 : static_cast<std::int32_t>(value);
        state[0] = word;
        for (int i = 1; i < kDegree; ++i) {
            // 16807 * word % 2147483647 without overflow (Schrage's method).
            const std::int32_t high = word / 127773;
            const std::int32_t low = word % 127773;
            word = 16807 * low - 2836 * high;
            if (word < 0) {
                word += 2147483647;
            }
            state[i] = word;
        }
        front = kSeparation;
        rear = 0;
        for (int i = 0; i < kDegree * 10; ++i) {
            next();
        }
    }

    int next() {
        const std::uint32_t sum =
            static_cast<std::uint32_t>(state[front]) + static_cast<std::uint32_t>(state[rear]);
        state[front] = static_cast<std::int32_t>(sum);
        front = (front + 1) % kDegree;
        rear = (rear + 1) % kDegree;
        return static_cast<int>(sum >> 1);
    }
};

AdditiveFeedback& generator() {
    static AdditiveFeedback shared = [] {
        AdditiveFeedback fresh;
        fresh.seed(1);  // as an unseeded rand() starts
        return fresh;
    }();
    return shared;
}

}  // namespace

extern "C" {

void srand(unsigned seed) {
    generator().seed(seed);
}

int rand(void) {
    return generator().next();
}
}
