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

// How long ago the process started, in seconds, from what the kernel tells: its start in
// clock ticks since boot (`startTicks`, `ticksPerSecond`) against the boot clock now, which
// is late by up to a tick; and the time it has spent on a CPU or waiting for one
// (`ranOrWaited`), which misses only time spent asleep (a disk read) and so is exact when
// it falls within that tick. NaN when the kernel's figures make no sense.
double secondsSinceStart(long long startTicks, long ticksPerSecond, double bootSecondsNow,
                         double ranOrWaited);

// Times the launch from the process's start (fork, exec, linking and static set-up
// included), one step after another.
class LaunchTimer {
public:
    using Clock = std::chrono::steady_clock;

    // When this process started, as well as the kernel can tell; now where it cannot.
    static Clock::time_point processStart();

    explicit LaunchTimer(Clock::time_point start = Clock::now()) : start_(start), last_(start) {}

    // Ends the step running since the previous mark (or the start) under this name, now or
    // at the given moment.
    void mark(std::string name);
    void mark(std::string name, Clock::time_point at);
    // Milliseconds since the start.
    double elapsed() const;
    const std::vector<LaunchStep>& steps() const { return steps_; }

private:
    Clock::time_point start_;
    Clock::time_point last_;
    std::vector<LaunchStep> steps_;
};

}  // namespace desktop
