/*
 * Holds the one-line launch report to exact texts: each table row gives a total, the named steps
 * and the time audio opened, and the loop compares the line firstFrameLine builds from them.
 */
#include <gtest/gtest.h>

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

}  // namespace
