#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "desktop/LaunchTimer.h"

namespace {

using desktop::LaunchStep;

TEST(LaunchTimer, FirstFrameLineNamesEveryStepInWholeMilliseconds) {
    struct Case {
        double total;
        std::vector<LaunchStep> steps;
        // A negative value leaves the audio clause out; 0.2 still prints it, as 0 ms.
        double audio;
        const char* expected;
    };
    const Case cases[] = {
        {92.4,
         {{"SDL", 8.2},
          {"window", 19.6},
          {"renderer software", 3.0},
          {"content", 40.0},
          {"frame", 11.5}},
         100.2,
         "first frame in 92 ms (SDL 8, window 20, renderer software 3, content 40, frame 12; "
         "audio opened after, 100 ms)"},
        {5.0,
         {{"renderer offscreen", 0.4}, {"frame", 4.6}},
         -1.0,
         "first frame in 5 ms (renderer offscreen 0, frame 5)"},
        {3.0, {}, 0.2, "first frame in 3 ms (audio opened after, 0 ms)"},
        {1.0, {}, -1.0, "first frame in 1 ms"},
        // A clock that went backwards is no reason for a minus sign.
        {-2.0, {{"SDL", -0.7}}, -1.0, "first frame in 0 ms (SDL 0)"},
    };
    for (const Case& c : cases) {
        // Each time is rounded by itself, so steps need not add up.
        EXPECT_EQ(desktop::firstFrameLine(c.total, c.steps, c.audio), c.expected);
    }
}

TEST(LaunchTimer, TheProcessStartIsTheCpuTimeWhereItFitsTheKernelsTickElseTheTicksMiddle) {
    struct Case {
        long long startTicks;
        long perSecond;
        double bootNow;
        double ranOrWaited;
        double expected;  // NaN: no answer
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // Started between 10.00 and 10.01 s after boot; now 10.05: 40 to 50 ms ago.
        {1000, 100, 10.05, 0.043, 0.043},
        {1000, 100, 10.05, 0.0401, 0.0401},
        {1000, 100, 10.05, 0.0499, 0.0499},
        // It slept (the CPU time falls short) or the figure is missing: the tick's middle.
        {1000, 100, 10.05, 0.012, 0.045},
        {1000, 100, 10.05, nan, 0.045},
        // More CPU time than the tick allows is not believed.
        {1000, 100, 10.05, 0.300, 0.045},
        // Started in the last tick.
        {1004, 100, 10.05, 0.002, 0.002},
        // Figures that make no sense.
        {1000, 100, 9.0, 0.001, nan},
        {-1, 100, 10.05, 0.043, nan},
        {1000, 0, 10.05, 0.043, nan},
    };
    for (const Case& c : cases) {
        const double got =
            desktop::secondsSinceStart(c.startTicks, c.perSecond, c.bootNow, c.ranOrWaited);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << c.startTicks << " " << c.bootNow;
        } else {
            EXPECT_NEAR(got, c.expected, 1e-9) << c.ranOrWaited;
        }
    }
}

// Taken while the test program's statics are set up, before main.
const auto staticSetUp = desktop::LaunchTimer::Clock::now();

TEST(LaunchTimer, TheProcessStartedBeforeItsStaticSetUp) {
    EXPECT_LE(desktop::LaunchTimer::processStart(), staticSetUp);
}

}  // namespace
