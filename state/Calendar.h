#pragma once

#include <ctime>
#include <functional>
#include <memory>

namespace state {

// A moment as the device's local calendar reads it.
struct CalendarTime {
    int year = 1970;  // in full
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int weekday = 4;  // 0 = Sunday to 6
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Where the daily checks read today's date. The engine's clocks only count time from a
// start; the calendar is the device's, and tests put in a calendar of their own.
class CalendarSource {
public:
    virtual ~CalendarSource() = default;
    virtual CalendarTime now() const = 0;
};

// The device's local time zone and clock, taken as they are.
class LocalCalendar : public CalendarSource {
public:
    CalendarTime now() const override;
};

// A calendar that starts at a given moment and then moves with a clock of elapsed seconds
// (the engine's), so that a run played again on another day, in another time zone, at
// another speed, sees the very dates it saw the first time.
class ClockedCalendar : public CalendarSource {
public:
    ClockedCalendar(std::time_t start, int utcOffsetSeconds, std::function<double()> elapsed)
        : start_(start), utcOffset_(utcOffsetSeconds), elapsed_(std::move(elapsed)) {}
    CalendarTime now() const override;

private:
    std::time_t start_;
    int utcOffset_;
    std::function<double()> elapsed_;
};

// A moment in seconds since the epoch on the device's local calendar; the epoch itself for
// a moment the platform cannot convert.
CalendarTime localCalendarTime(std::time_t seconds);
// The same moment on the calendar of a fixed offset from UTC.
CalendarTime offsetCalendarTime(std::time_t seconds, int utcOffsetSeconds);
// How far the device's local time is ahead of UTC at that moment, in seconds.
int localUtcOffset(std::time_t seconds);

// The process-wide calendar; the local one until another is installed.
const CalendarSource& calendar();
// Replaces the process-wide calendar; nullptr goes back to the local one.
void installCalendar(std::unique_ptr<CalendarSource> source);

}  // namespace state
