/*
 * Measures the launch as steps laid end to end, each mark closing the step the previous one
 * opened, and joins their times into one log line.
 */
#include "desktop/LaunchTimer.h"

#include <algorithm>
#include <cmath>

namespace desktop {
namespace {

// Negative times become 0 and halves round up, so 2.5 gives 3. Numbers are rounded one by one, so
// the parts may not add up to the total.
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
    // One reading serves as both the end of this step and the start of the next, so no time is
    // lost between them.
    const Clock::time_point now = Clock::now();
    steps_.push_back(
        {std::move(name), std::chrono::duration<double, std::milli>(now - last_).count()});
    last_ = now;
}

double LaunchTimer::elapsed() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

}  // namespace desktop
