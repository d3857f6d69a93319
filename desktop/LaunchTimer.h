#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace desktop {

// One step of the launch and how long it took.
struct LaunchStep {
    std::string name;  // may carry a detail after a space: "renderer software"
    double milliseconds = 0.0;
};

// The line logged once the first frame is on screen, e.g.
// "first frame in 92 ms (SDL 8, window 20, renderer software 3, content 40, frame 12;
// audio opened after, 100 ms)". A negative audioMilliseconds leaves the audio part out.
std::string firstFrameLine(double totalMilliseconds, const std::vector<LaunchStep>& steps,
                           double audioMilliseconds);

// Times the launch from the first line of main, one step after another.
class LaunchTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit LaunchTimer(Clock::time_point start = Clock::now()) : start_(start), last_(start) {}

    // Ends the step running since the previous mark (or the start) under this name.
    void mark(std::string name);
    // Milliseconds since the start.
    double elapsed() const;
    const std::vector<LaunchStep>& steps() const { return steps_; }

private:
    Clock::time_point start_;
    Clock::time_point last_;
    std::vector<LaunchStep> steps_;
};

}  // namespace desktop
