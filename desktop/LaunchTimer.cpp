/*
 * Measures the launch step by step and words the result for the log. processStart works out from
 * the kernel's figures when the process began, each mark then closes the step running since the
 * mark before, and firstFrameLine turns the steps into one line.
 */
#include "desktop/LaunchTimer.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace desktop {
namespace {

// A negative time counts as 0; others round to the nearest, so 7.5 gives "8".
std::string wholeMilliseconds(double milliseconds) {
    return std::to_string(std::lround(std::max(0.0, milliseconds)));
}

}  // namespace

std::string firstFrameLine(double totalMilliseconds, const std::vector<LaunchStep>& steps,
                           double audioMilliseconds) {
    std::string line = "first frame in " + wholeMilliseconds(totalMilliseconds) + " ms";
    std::string parts;
    for (const LaunchStep& step : steps) {
        parts +=
            (parts.empty() ? "" : ", ") + step.name + ' ' + wholeMilliseconds(step.milliseconds);
    }
    if (audioMilliseconds >= 0.0) {
        parts += (parts.empty() ? "" : "; ") + std::string("audio opened after, ") +
                 wholeMilliseconds(audioMilliseconds) + " ms";
    }
    if (!parts.empty()) {
        line += " (" + parts + ')';
    }
    return line;
}

void LaunchTimer::mark(std::string name) {
    mark(std::move(name), Clock::now());
}

// A step lasts from the previous mark to this one, so marks must come in order of time: with a
// start at 0, marks at 8 and 28 ms give steps of 8 and 20.
void LaunchTimer::mark(std::string name, Clock::time_point at) {
    steps_.push_back(
        {std::move(name), std::chrono::duration<double, std::milli>(at - last_).count()});
    last_ = at;
}

// With 100 ticks a second, a start at tick 1000 and the boot clock at 10.095, the age lies between
// 0.085 and 0.095 s. A ranOrWaited of 0.088 is returned as it is; one of 0.020 means the process
// slept, and 0.090 comes back.
double secondsSinceStart(long long startTicks, long ticksPerSecond, double bootSecondsNow,
                         double ranOrWaited) {
    if (startTicks < 0 || ticksPerSecond <= 0 || !std::isfinite(bootSecondsNow)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double tick = 1.0 / static_cast<double>(ticksPerSecond);
    // The start is counted in whole ticks, rounded down: this is late by up to one.
    const double atMost = bootSecondsNow - static_cast<double>(startTicks) * tick;
    if (atMost < 0.0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double atLeast = std::max(0.0, atMost - tick);
    if (std::isfinite(ranOrWaited) && ranOrWaited >= atLeast && ranOrWaited <= atMost) {
        return ranOrWaited;
    }
    // It slept (or the figure is missing): the middle of the tick it started in.
    return std::max(0.0, atMost - tick / 2.0);
}

LaunchTimer::Clock::time_point LaunchTimer::processStart() {
    // Read next to the boot clock, before the files below are opened, so that the time spent
    // reading them does not shift the result.
    const Clock::time_point now = Clock::now();
#ifdef __linux__
    timespec boot{};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0) {
        return now;
    }
    const double bootNow =
        static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
    // Stays -1 when the file cannot be read or parsed, which ends in NaN below and so in `now`.
    long long startTicks = -1;
    if (std::ifstream stat("/proc/self/stat"); stat) {
        std::string text;
        std::getline(stat, text);
        // The command's name may hold spaces and brackets; the fields after its last ')'
        // are plain, the start time the 20th of them.
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos) {
            std::istringstream fields(text.substr(close + 1));
            std::string field;
            // Counting begins at 3 because the process id and the name, fields 1 and 2, lie before
            // the cut.
            for (int index = 3; fields >> field; ++index) {
                if (index == 22) {
                    startTicks = std::atoll(field.c_str());
                    break;
                }
            }
        }
    }
    double ranOrWaited = std::numeric_limits<double>::quiet_NaN();
    if (std::ifstream schedule("/proc/self/schedstat"); schedule) {
        long long ran = 0;
        long long waited = 0;
        if (schedule >> ran >> waited) {
            // Both figures are in nanoseconds.
            ranOrWaited = static_cast<double>(ran + waited) / 1e9;
        }
    }
    const double since = secondsSinceStart(startTicks, sysconf(_SC_CLK_TCK), bootNow, ranOrWaited);
    if (std::isfinite(since)) {
        return now -
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(since));
    }
#endif
    return now;
}

double LaunchTimer::elapsed() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

}  // namespace desktop
