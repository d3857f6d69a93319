#include "state/Calendar.h"

namespace state {
namespace {

std::unique_ptr<CalendarSource>& installed() {
    static std::unique_ptr<CalendarSource> source;
    return source;
}

}  // namespace

CalendarTime LocalCalendar::now() const {
    return localCalendarTime(std::time(nullptr));
}

CalendarTime localCalendarTime(std::time_t seconds) {
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) {
        return {};
    }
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

const CalendarSource& calendar() {
    static const LocalCalendar local;
    if (const auto& source = installed()) {
        return *source;
    }
    return local;
}

void installCalendar(std::unique_ptr<CalendarSource> source) {
    installed() = std::move(source);
}

}  // namespace state
