/*
 * Turns epoch seconds into calendar fields and serves them through one replaceable process-wide
 * source. Both converters share a single field mapping, and the source is looked up on each
 * calendar() call.
 */
#include "state/Calendar.h"

namespace state {
namespace {

std::unique_ptr<CalendarSource>& installed() {
    static std::unique_ptr<CalendarSource> source;
    return source;
}

// tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024, month 1.
CalendarTime timeOf(const std::tm& parts) {
    CalendarTime time;
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    time.weekday = parts.tm_wday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    time.second = parts.tm_sec;
    return time;
}

}  // namespace

CalendarTime LocalCalendar::now() const {
    return localCalendarTime(std::time(nullptr));
}

CalendarTime ClockedCalendar::now() const {
    const double elapsed = elapsed_ ? elapsed_() : 0.0;
    // Drops the fraction, so 59.9 counts as 59; a negative or NaN reading counts as 0.
    const auto seconds = static_cast<std::time_t>(elapsed > 0.0 ? elapsed : 0.0);
    return offsetCalendarTime(start_ + seconds, utcOffset_);
}

CalendarTime localCalendarTime(std::time_t seconds) {
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) {
        return {};
    }
    return timeOf(parts);
}

CalendarTime offsetCalendarTime(std::time_t seconds, int utcOffsetSeconds) {
    // Shifting first makes the UTC breakdown read as local time: 0 with offset 3600 gives 01:00.
    const std::time_t shifted = seconds + utcOffsetSeconds;
    std::tm parts{};
    if (gmtime_r(&shifted, &parts) == nullptr) {
        return {};
    }
    return timeOf(parts);
}

int localUtcOffset(std::time_t seconds) {
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) {
        return 0;
    }
    return static_cast<int>(parts.tm_gmtoff);
}

const CalendarSource& calendar() {
    static const LocalCalendar local;
    if (const auto& source = installed()) {
        return *source;
    }
    return local;
}

void installCalendar(std::unique_ptr<CalendarSource> source) {
    // Destroys the previous source, ending references calendar() gave to it.
    installed() = std::move(source);
}

}  // namespace state
