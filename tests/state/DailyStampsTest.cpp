/*
 * Checks the stamps that decide whether a daily panel is due, and the calendar they take their
 * dates from. The fixture gives a test an empty settings store and a calendar set by hand; a test
 * sets the day, calls a stamp's write, then reads the stored keys or asks its check. The stamps
 * sit in a table of function pointers, so one test body serves them all, and the new-day test
 * crosses that table with a table of date pairs. The last tests leave the fixture aside and look
 * at the conversion from seconds to local time and at which calendar is installed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/store/SettingsStore.h"
#include "state/Calendar.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/support/ManualCalendar.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace keys = settings_keys;

// A case that gives just a date lands at noon, well away from midnight; the cases about midnight
// spell the time out.
struct Date {
    int year;
    int month;
    int day;
    int hour = 12;
    int minute = 0;
    int second = 0;
};

// One of the three stamps, with its check and its write.
struct Stamp {
    const char* name;
    keys::DateStampKeys keys;
    bool (*check)();
    void (*write)();
};

// DayParam keeps pointers into this table, so it must live as long as the parameterised tests do.
const Stamp kStamps[] = {
    {"SignIn", keys::kSignIn, &GameManage::checkSignInTime, &GameManage::writeSignInTime},
    {"Choujiang", keys::kChoujiang, &GameManage::checkChoujiangTime,
     &GameManage::writeChoujiangTime},
    {"JumpAds", keys::kJumpAds, &GameManage::checkJumpAdsTime, &GameManage::writeJumpAdsTime},
};

class DailyStampsTest : public ::testing::Test {
protected:
    // A new store for every test, so no stamp is left over from the one before.
    void SetUp() override { engine::installSettings(std::make_unique<engine::SettingsStore>()); }
    void TearDown() override { engine::installSettings(nullptr); }

    void setToday(const Date& date) {
        calendar->set(date.year, date.month, date.day, date.hour, date.minute, date.second);
    }
    // The fallback -999 is no year, month, day, weekday or step a stamp would write, so reading it
    // back means the key was not written.
    static int stored(const char* key, int fallback = -999) {
        return engine::settings().getInteger(key, fallback);
    }

    testing_support::ScopedManualCalendar calendar;
};

// With no date stored there is nothing to compare today with, and the answer must be due.
TEST_F(DailyStampsTest, FreshInstallFindsEveryStampDue) {
    setToday({2024, 3, 15});
    for (const Stamp& stamp : kStamps) {
        EXPECT_TRUE(stamp.check()) << stamp.name;
    }
}

TEST_F(DailyStampsTest, EachWriteStampsTodayUnderItsOwnKeysOnly) {
    setToday({2024, 2, 29, 9, 30});
    for (const Stamp& stamp : kStamps) {
        // The store is replaced for every stamp. Otherwise the second round would find the first
        // stamp's keys set and blame the wrong write.
        engine::installSettings(std::make_unique<engine::SettingsStore>());
        stamp.write();
        EXPECT_EQ(stored(stamp.keys.year), 2024) << stamp.name;
        EXPECT_EQ(stored(stamp.keys.month), 2) << stamp.name;
        EXPECT_EQ(stored(stamp.keys.day), 29) << stamp.name;
        for (const Stamp& other : kStamps) {
            if (&other != &stamp) {
                // The year key stands for the other stamp's whole date here; the check on the next
                // line confirms that it still counts as not stamped.
                EXPECT_EQ(stored(other.keys.year), -999) << stamp.name << " wrote " << other.name;
                EXPECT_TRUE(other.check()) << stamp.name << " stamped " << other.name;
            }
        }
        EXPECT_FALSE(stamp.check()) << stamp.name;
    }
}

// Weekdays count from Sunday as 0, so Thursday is 4.
TEST_F(DailyStampsTest, TheGiftStoresTheWeekdayTheOthersAZeroStep) {
    setToday({2024, 2, 29});  // a Thursday
    GameManage::writeSignInTime();
    GameManage::writeChoujiangTime();
    GameManage::writeJumpAdsTime();
    EXPECT_EQ(stored(keys::kSignInWeek), 4);
    EXPECT_EQ(stored(keys::kChoujiang.step), 0);
    EXPECT_EQ(stored(keys::kJumpAds.step), 0);
}

TEST_F(DailyStampsTest, AStampTakesItsDateFromOneReadingOfTheCalendar) {
    // Each reading of this calendar is a second later; the stamp is written at midnight.
    class TickingCalendar final : public state::CalendarSource {
    public:
        // now() is const, so the count of readings is mutable. The first reading is the last
        // second of 2024 and any later one is in 2025. A write that read the calendar separately
        // for year, month and day would store a mixture such as 2024-1-1.
        state::CalendarTime now() const override {
            state::CalendarTime time;
            if (readings_++ == 0) {
                time = {2024, 12, 31, 2, 23, 59, 59};
            } else {
                time = {2025, 1, 1, 3, 0, 0, 0};
            }
            return time;
        }

    private:
        mutable int readings_ = 0;
    };
    for (const Stamp& stamp : kStamps) {
        // A new calendar for each stamp starts the count at 0 again, so every write gets the 2024
        // reading first.
        state::installCalendar(std::make_unique<TickingCalendar>());
        stamp.write();
        EXPECT_EQ(stored(stamp.keys.year), 2024) << stamp.name;
        EXPECT_EQ(stored(stamp.keys.month), 12) << stamp.name;
        EXPECT_EQ(stored(stamp.keys.day), 31) << stamp.name;
    }
    // The weekday must come from that same reading: 2 is the Tuesday of December 31, and 3 would
    // be the Wednesday after it.
    EXPECT_EQ(stored(keys::kSignInWeek), 2);
}

// The day stays the same throughout: the write moves the count on without asking whether the gift
// is due. The first write on an empty store gives 1, and the write after 7 gives 0, not 1.
TEST_F(DailyStampsTest, EightGiftsCountOneToSevenThenStartAgain) {
    setToday({2024, 3, 15});
    std::vector<int> steps;
    for (int gift = 0; gift < 8; ++gift) {
        GameManage::writeSignInTime();
        steps.push_back(stored(keys::kSignIn.step));
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
}

// Any stored count outside 0 to 6 goes to 0. The 7 is the ordinary end of the run and takes the
// same path as the damaged values. INT_MAX is listed because adding one to it before testing the
// range would overflow.
TEST_F(DailyStampsTest, ADamagedGiftCountStartsAgain) {
    setToday({2024, 3, 15});
    for (const int damaged : {7, 8, 100, -1, -50, INT_MAX, INT_MIN}) {
        engine::settings().setInteger(keys::kSignIn.step, damaged);
        GameManage::writeSignInTime();
        EXPECT_EQ(stored(keys::kSignIn.step), 0) << "stored count " << damaged;
    }
}

// Today's date stays stored and only the weekday key is changed, so the due answer can come from
// nothing but the never mark.
TEST_F(DailyStampsTest, AGiftNeverTakenIsDueEvenWithTodaysDateStored) {
    setToday({2024, 3, 15});
    GameManage::writeSignInTime();
    ASSERT_FALSE(GameManage::checkSignInTime());
    engine::settings().setInteger(keys::kSignInWeek, keys::kSignInWeekNever);
    EXPECT_TRUE(GameManage::checkSignInTime());
}

// Writing a stamp changes the store in memory and marks it dirty; the file appears only when
// something else asks for a save.
TEST_F(DailyStampsTest, StampsAskForNoFlush) {
    const testsupport::TemporaryFolder folder("orchard-stamps");
    engine::installSettings(std::make_unique<engine::SettingsStore>((folder / "s.json").string()));
    setToday({2024, 3, 15});
    for (const Stamp& stamp : kStamps) {
        stamp.write();
    }
    EXPECT_TRUE(engine::settings().isDirty());
    EXPECT_FALSE(std::filesystem::exists(folder / "s.json"));
    // The store is dropped while its folder still exists. Left to TearDown, it would outlive the
    // folder, which goes at the end of this body.
    engine::installSettings(nullptr);
}

// --- The new-day test across the calendar's edges, for every stamp ---

struct DayCase {
    const char* name;
    Date stamped;
    Date today;
    // What the check must answer on the day today after a write on the day stamped.
    bool due;
};

// The rows fit one rule: a stamp is due when today's year, month or day number is larger than the
// stored one. That explains the clock set back: March 15 to March 10 has no larger part and is not
// due, while March 15 to February 20 has the larger day 20 and is due.
const DayCase kDayCases[] = {
    {"SameDay", {2024, 3, 15}, {2024, 3, 15}, false},
    {"NextDay", {2024, 3, 15}, {2024, 3, 16}, true},
    {"LaterMonthEarlierDay", {2024, 3, 15}, {2024, 4, 1}, true},
    {"LaterYearEarlierMonthAndDay", {2024, 3, 15}, {2025, 1, 1}, true},
    {"SameDayAYearLater", {2024, 3, 15}, {2025, 3, 15}, true},
    {"MonthEnd", {2024, 1, 31}, {2024, 2, 1}, true},
    {"YearEnd", {2024, 12, 31}, {2025, 1, 1}, true},
    {"OntoLeapDay", {2024, 2, 28}, {2024, 2, 29}, true},
    {"OffLeapDay", {2024, 2, 29}, {2024, 3, 1}, true},
    {"LeapDayItself", {2024, 2, 29}, {2024, 2, 29}, false},
    {"FebruaryEndWithoutLeapDay", {2023, 2, 28}, {2023, 3, 1}, true},
    {"LeapDayToTheNextLeapDay", {2024, 2, 29}, {2028, 2, 29}, true},
    {"MidnightJustPassed", {2024, 3, 15, 23, 59, 59}, {2024, 3, 16, 0, 0, 0}, true},
    {"MidnightToMidnightSameDay", {2024, 3, 15, 0, 0, 0}, {2024, 3, 15, 23, 59, 59}, false},
    {"NewYearsMidnight", {2023, 12, 31, 23, 59, 59}, {2024, 1, 1, 0, 0, 0}, true},
    {"ClockBackWithinTheMonth", {2024, 3, 15}, {2024, 3, 10}, false},
    {"ClockBackToALargerDayNumber", {2024, 3, 15}, {2024, 2, 20}, true},
    {"ClockBackAYear", {2024, 3, 15}, {2023, 3, 15}, false},
    {"ClockBackOverNewYear", {2025, 1, 1}, {2024, 12, 31}, true},
    {"ClockBackAcrossMidnight", {2024, 3, 16, 0, 0, 5}, {2024, 3, 15, 23, 59, 59}, false},
};

struct DayParam {
    const Stamp* stamp;
    const DayCase* day;
};

// GoogleTest prints a parameter with this operator, so a failure names the stamp and the case
// instead of showing raw bytes.
std::ostream& operator<<(std::ostream& out, const DayParam& param) {
    return out << param.stamp->name << "_" << param.day->name;
}

// Three stamps by twenty cases give sixty parameters. The loops run by reference because the
// addresses kept must be those of the table entries, not of loop copies.
std::vector<DayParam> allDayParams() {
    std::vector<DayParam> params;
    for (const Stamp& stamp : kStamps) {
        for (const DayCase& day : kDayCases) {
            params.push_back({&stamp, &day});
        }
    }
    return params;
}

class NewDayTest : public DailyStampsTest, public ::testing::WithParamInterface<DayParam> {};

// Both days go through the same manual calendar, the write between them; the order of these steps
// is the case itself.
TEST_P(NewDayTest, DueExactlyWhenTheRuleSays) {
    const auto& [stamp, day] = GetParam();
    setToday(day->stamped);
    stamp->write();
    setToday(day->today);
    EXPECT_EQ(stamp->check(), day->due);
}

// GoogleTest needs unique names made of letters, digits and underscores, hence forms like
// SignIn_SameDay.
INSTANTIATE_TEST_SUITE_P(CalendarEdges, NewDayTest, ::testing::ValuesIn(allDayParams()),
                         [](const auto& info) {
                             return std::string(info.param.stamp->name) + "_" +
                                    info.param.day->name;
                         });

// --- The device's calendar ---

// Runs with the process's time zone set, and puts the old one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = ::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        // An empty old_ means TZ was not set at all, which is restored by unsetting it; a TZ set
        // to an empty string is a different state and is put back as such.
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore the zone a second time, at the wrong moment.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

struct LocalCase {
    const char* zone;
    std::time_t seconds;
    state::CalendarTime expected;
};

// In a POSIX zone string the sign is reversed: XXX-1 lies one hour east of UTC. So 1704067199,
// still 23:59:59 on Sunday December 31 in UTC, reads there as 00:59:59 on Monday January 1.
TEST(LocalCalendarTest, ReadsSecondsOnTheLocalCalendarInFull) {
    const LocalCase cases[] = {
        // 2024-02-29 12:00:00 UTC, a Thursday.
        {"UTC0", 1709208000, {2024, 2, 29, 4, 12, 0, 0}},
        // 2023-12-31 23:59:59 UTC: still the old year in UTC, the new one an hour east.
        {"UTC0", 1704067199, {2023, 12, 31, 0, 23, 59, 59}},
        {"XXX-1", 1704067199, {2024, 1, 1, 1, 0, 59, 59}},
        {"UTC0", 0, {1970, 1, 1, 4, 0, 0, 0}},
    };
    for (const LocalCase& c : cases) {
        // Lives for one round, so the old zone is back before the next case sets its own.
        const ScopedTimeZone zone(c.zone);
        const state::CalendarTime got = state::localCalendarTime(c.seconds);
        // Joining the seven fields into one text lets a single comparison cover them all and shows
        // both full dates on a failure.
        const auto text = [](const state::CalendarTime& t) {
            return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" +
                   std::to_string(t.day) + " w" + std::to_string(t.weekday) + " " +
                   std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
                   std::to_string(t.second);
        };
        EXPECT_EQ(text(got), text(c.expected)) << c.zone << " " << c.seconds;
    }
}

TEST(LocalCalendarTest, TheLocalCalendarAnswersUntilAnotherIsInstalledAndAfterward) {
    EXPECT_NE(dynamic_cast<const state::LocalCalendar*>(&state::calendar()), nullptr);
    {
        testing_support::ScopedManualCalendar manual;
        // The same address, not just an equal date, proves that the manual calendar is the one
        // being answered with.
        EXPECT_EQ(&state::calendar(), &*manual);
    }
    EXPECT_NE(dynamic_cast<const state::LocalCalendar*>(&state::calendar()), nullptr);
}

}  // namespace
