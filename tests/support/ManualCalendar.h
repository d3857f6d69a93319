#pragma once

#include <memory>

#include "state/Calendar.h"

namespace testing_support {

// A calendar the test sets by hand, installed for the test's lifetime.
class ManualCalendar final : public state::CalendarSource {
public:
    state::CalendarTime now() const override {
        ++readings;
        return time;
    }

    // Sets the date (and time of day); the weekday is worked out from the date.
    void set(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
        time.year = year;
        time.month = month;
        time.day = day;
        time.weekday = weekdayOf(year, month, day);
        time.hour = hour;
        time.minute = minute;
        time.second = second;
    }

    // 0 = Sunday, by Sakamoto's method.
    static int weekdayOf(int year, int month, int day) {
        static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
        if (month < 3) {
            year -= 1;
        }
        return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    }

    state::CalendarTime time;
    mutable int readings = 0;
};

// Installs a manual calendar and puts the local one back at the end of the scope.
class ScopedManualCalendar {
public:
    ScopedManualCalendar() {
        auto owned = std::make_unique<ManualCalendar>();
        calendar_ = owned.get();
        state::installCalendar(std::move(owned));
    }
    ~ScopedManualCalendar() { state::installCalendar(nullptr); }
    ScopedManualCalendar(const ScopedManualCalendar&) = delete;
    ScopedManualCalendar& operator=(const ScopedManualCalendar&) = delete;

    ManualCalendar& operator*() const { return *calendar_; }
    ManualCalendar* operator->() const { return calendar_; }

private:
    ManualCalendar* calendar_ = nullptr;
};

}  // namespace testing_support
