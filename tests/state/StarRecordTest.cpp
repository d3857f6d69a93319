/*
 * Checks how stars and best scores pass between memory and the settings store. Each star case is a
 * row of data: the test seeds the stored record and total, loads them with initCurrentStar, runs
 * the get and set steps, then compares the store, the fields in memory and the leaderboard
 * reports. The store is global and GameManage is shared, so seeding has to come before loading,
 * and a change of mode is followed by another load. Flushing the seeded values before the calls
 * under test lets isDirty tell whether those calls wrote anything.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/store/SettingsStore.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/state/StateTestSupport.h"

namespace {

namespace keys = settings_keys;
using state_test::StateTest;

// prefix followed by zero digits up to length.
std::string record(const std::string& prefix, std::size_t length = 500) {
    std::string text = prefix;
    // The default of 500 is the length a mode without a stored record gets in memory. A prefix
    // longer than length would be cut, not kept.
    text.resize(length, '0');
    return text;
}

// The index counts from zero, so level n sits at n - 1: index 499 is level 500. It must lie inside
// the text, because operator[] does not grow a string. The text is a copy, so kAllThree can be
// passed without changing it.
std::string withDigit(std::string text, std::size_t index, char digit) {
    text[index] = digit;
    return text;
}

// One call on GameManage. A Set step checks nothing by itself; its effect shows in a later Get
// step or in the final comparisons.
struct Step {
    enum Kind { Get, Set } kind;
    std::int32_t level;
    // Get: the stars expected; Set: the stars recorded.
    std::int32_t stars;
};

Step get(std::int32_t level, std::int32_t expected) {
    return {Step::Get, level, expected};
}
Step set(std::int32_t level, std::int32_t stars) {
    return {Step::Set, level, stars};
}

// The stored fields are the state before the steps and the expected fields what the steps must
// have written. An expected nullopt therefore means that the stored value, or its absence, has to
// survive untouched.
struct StarCase {
    const char* label;
    // An empty string is not the same as nullopt: it is a stored record of length 0, which loads
    // as it is and grows by 125 on first use, while nullopt loads as 500 zeros.
    std::optional<std::string> storedRecord;  // nullopt: mode never played
    std::optional<int> storedTotal;
    std::vector<Step> steps;
    std::optional<std::string> expectedRecord;  // written by the steps; nullopt: not written
    // The total adds digits from level 1 up to the first that is not 1 to 3. Record "002" counts
    // 0; setting level 1 to one star gives "102" and 1, and setting level 2 to one star gives
    // "112" and 1 + 1 + 2 = 4. It is written only when it exceeds the stored total: "33" counts 6,
    // so a stored 10 stays.
    std::optional<int> expectedTotal;           // written by the steps; nullopt: not written
    std::int32_t playedStar;                    // in memory afterwards
    // Memory can be longer than the stored record. A record of 2 grows to 127 to reach level 3, is
    // stored at that length by the win, and then grows once more to 252 because it is still under
    // 500.
    std::size_t memoryLength;                   // of everyPlayedStar afterwards
    // One entry for each time the total rises. A win that leaves the total alone, such as one
    // after a gap, reports nothing.
    std::vector<std::string> reports;           // leaderboard reports, in order
};

// Has to stand above kStarCases, which copies it: objects in one source file are initialised in
// the order they are defined.
const std::string kAllThree(500, '3');

// The limits tested come from a growth step of 125 and a count of 500 levels. From 500 digits one
// growth reaches level 625, so level 626 reads 0 and leaves the length alone. A record of 625
// threes totals 500 * 3 = 1500, not 1875, since the count ends at index 499.
const StarCase kStarCases[] = {
    {"FreshModeReadsNoStars",
     std::nullopt,
     std::nullopt,
     {get(1, 0), get(500, 0)},
     std::nullopt,
     std::nullopt,
     0,
     500,
     {}},
    {"FirstWinStoresDigitAndTotal",
     std::nullopt,
     std::nullopt,
     {set(1, 2), get(1, 2)},
     record("2"),
     2,
     2,
     500,
     {"T_MStars=2"}},
    {"ThreeWinsInARow",
     std::nullopt,
     std::nullopt,
     {set(1, 3), set(2, 1), set(3, 2), get(1, 3), get(2, 1), get(3, 2), get(4, 0)},
     record("312"),
     6,
     6,
     500,
     {"T_MStars=3", "T_MStars=4", "T_MStars=6"}},
    {"WorseOrEqualResultChangesNothing",
     record("2"),
     2,
     {set(1, 1), set(1, 2), set(1, 0), get(1, 2)},
     std::nullopt,
     std::nullopt,
     2,
     500,
     {}},
    {"BetterResultRaisesDigitAndTotal",
     record("2"),
     2,
     {set(1, 3), get(1, 3)},
     record("3"),
     3,
     3,
     500,
     {"T_MStars=3"}},
    {"StarsAfterAGapAreStoredButNotCounted",
     std::nullopt,
     std::nullopt,
     {set(3, 2), get(3, 2)},
     record("002"),
     std::nullopt,
     0,
     500,
     {}},
    {"ClosingTheGapCountsTheRun",
     record("002"),
     0,
     {set(1, 1), set(2, 1)},
     record("112"),
     4,
     4,
     500,
     {"T_MStars=1", "T_MStars=4"}},
    {"AllFiveHundredLevelsAtThreeStars",
     withDigit(kAllThree, 499, '0'),
     1497,
     {set(500, 3)},
     kAllThree,
     1500,
     1500,
     500,
     {"T_MStars=1500"}},
    {"RecountStopsAfterIndex499",
     withDigit(std::string(625, '3'), 0, '2'),
     0,
     {set(1, 3)},
     std::string(625, '3'),
     1500,
     1500,
     625,
     {"T_MStars=1500"}},
    {"Level501GrowsTheRecordBy125",
     std::nullopt,
     std::nullopt,
     {get(501, 0)},
     std::nullopt,
     std::nullopt,
     0,
     625,
     {}},
    {"Level625IsTheLastOneGrowthReaches",
     std::nullopt,
     std::nullopt,
     {get(625, 0)},
     std::nullopt,
     std::nullopt,
     0,
     625,
     {}},
    {"WinOnLevel501StoresTheGrownRecord",
     std::nullopt,
     std::nullopt,
     {set(501, 2), get(501, 2)},
     withDigit(record("", 625), 500, '2'),
     std::nullopt,
     0,
     625,
     {}},
    {"TotalRisesOnlyAboveTheStoredTotal",
     record("3"),
     10,
     {set(2, 3)},
     record("33"),
     std::nullopt,
     10,
     500,
     {}},
    // Damaged or foreign records: every read stays inside the string.
    {"LevelBeyondOneGrowthReadsNoStarsAndKeepsTheRecord",
     std::nullopt,
     std::nullopt,
     {get(626, 0), get(INT_MAX, 0), set(626, 3), set(INT_MAX, 3)},
     std::nullopt,
     std::nullopt,
     0,
     500,
     {}},
    {"LevelsBelowOneAreIgnored",
     std::nullopt,
     std::nullopt,
     {get(0, 0), get(-1, 0), get(INT_MIN, 0), set(0, 3), set(-1, 3), set(INT_MIN, 3)},
     std::nullopt,
     std::nullopt,
     0,
     500,
     {}},
    {"StarsAboveThreeCountAsThree",
     std::nullopt,
     std::nullopt,
     {set(1, 7), get(1, 3), set(2, -4), get(2, 0)},
     record("3"),
     3,
     3,
     500,
     {"T_MStars=3"}},
    {"ShortRecordGrowsToReachALevel",
     std::string("31"),
     4,
     {get(2, 1), get(3, 0), set(3, 2)},
     record("312", 127),
     6,
     6,
     252,
     {"T_MStars=6"}},
    {"EmptyRecordGrowsOnFirstUse",
     std::string(),
     0,
     {get(1, 0), set(1, 1)},
     record("1", 125),
     1,
     1,
     250,
     {"T_MStars=1"}},
    {"RecordUnder500GrowsAfterAWin",
     record("", 300),
     0,
     {set(1, 1)},
     record("1", 300),
     1,
     1,
     425,
     {"T_MStars=1"}},
    {"RecordOver500IsReadWhole",
     withDigit(record("1", 800), 799, '2'),
     1,
     {get(800, 2), set(700, 2), get(700, 2), get(801, 0)},
     withDigit(withDigit(record("1", 800), 799, '2'), 699, '2'),
     std::nullopt,
     1,
     925,
     {}},
    {"NonDigitsReadAsNoStarsAndEndTheCount",
     std::string("2a3") + std::string(497, '0'),
     0,
     {get(2, 0), get(3, 3), set(1, 3)},
     std::string("3a3") + std::string(497, '0'),
     3,
     3,
     500,
     {"T_MStars=3"}},
    {"DigitsAboveThreeReadAsNoStars",
     std::string("39\xff/:") + std::string(495, '0'),
     0,
     {get(2, 0), get(3, 0), get(4, 0), get(5, 0), set(2, 1)},
     std::string("31\xff/:") + std::string(495, '0'),
     4,
     4,
     500,
     {"T_MStars=4"}},
    {"ANulCharacterIsJustDamage",
     std::string("3\0"
                 "3",
                 3),
     0,
     {get(2, 0), set(2, 2)},
     std::string("323"),
     8,
     8,
     128,
     {"T_MStars=8"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StarCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StarCase& param, std::ostream* out) {
    *out << param.label;
}

class StarRecordTest : public StateTest, public ::testing::WithParamInterface<StarCase> {
protected:
    // A failed assertion here keeps the test body from running, so the body can use manage without
    // checking it. The host's records are cleared last, so the reports compared later come from
    // the test body alone.
    void SetUp() override {
        manage = GameManage::getInstance();
        ASSERT_NE(manage, nullptr);
        host.clearRecords();
    }
    GameManage* manage = nullptr;
};

TEST_P(StarRecordTest, RecordsStarsAndReportsTheTotal) {
    const StarCase& param = GetParam();
    auto& store = engine::settings();
    const std::string recordKey = keys::everyPlayedStarKey(GameManage::gameMode);
    const std::string totalKey = keys::playedStarKey(GameManage::gameMode);
    // Nothing is written for nullopt, so the key is really missing when initCurrentStar looks for
    // it.
    if (param.storedRecord) {
        store.setString(recordKey, *param.storedRecord);
    }
    if (param.storedTotal) {
        store.setInteger(totalKey, *param.storedTotal);
    }
    manage->initCurrentStar();
    // What was stored before is on disk, so anything the steps write shows as unsaved.
    store.flush();
    // The dirty check at the end means something only if the store starts out clean.
    ASSERT_FALSE(store.isDirty());

    for (const Step& step : param.steps) {
        // Names the step in any failure inside the loop, since the same EXPECT_EQ line serves
        // every Get step.
        SCOPED_TRACE(::testing::Message()
                     << (step.kind == Step::Get ? "getStar(" : "setStar(") << step.level << ")");
        if (step.kind == Step::Get) {
            EXPECT_EQ(manage->getStar(step.level), step.stars);
        } else {
            manage->setStar(step.level, step.stars);
        }
    }

    // A fallback that no record can equal, so a missing key is told apart from a stored empty
    // string.
    const std::string absent = "<never written>";
    EXPECT_EQ(store.getString(recordKey, absent),
              param.expectedRecord.value_or(param.storedRecord.value_or(absent)));
    // -1 marks a missing total, because 0 is a value that several cases store.
    EXPECT_EQ(store.getInteger(totalKey, -1),
              param.expectedTotal.value_or(param.storedTotal.value_or(-1)));
    // Written, not flushed.
    EXPECT_EQ(store.isDirty(), param.expectedRecord.has_value() || param.expectedTotal.has_value());
    EXPECT_EQ(manage->playedStar, param.playedStar);
    EXPECT_EQ(manage->everyPlayedStar.size(), param.memoryLength);
    EXPECT_EQ(reportedScores(), param.reports);
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StarRecordTest, ::testing::ValuesIn(kStarCases),
                         [](const auto& info) { return std::string(info.param.label); });

using StarModeTest = StateTest;

// Mode 2 starts with one star on level 1. Three stars won in mode 1 must not leak into it, so its
// own win of two on level 2 brings its total to 1 + 2 = 3.
TEST_F(StarModeTest, EachModeKeepsItsOwnRecords) {
    GameManage* manage = GameManage::getInstance();
    ASSERT_NE(manage, nullptr);
    auto& store = engine::settings();
    store.setString(keys::everyPlayedStarKey(2), record("1"));
    store.setInteger(keys::playedStarKey(2), 1);

    GameManage::gameMode = 1;
    manage->initCurrentStar();
    manage->setStar(1, 3);
    EXPECT_EQ(manage->playedStar, 3);

    GameManage::gameMode = 2;
    // Memory holds the record of the mode loaded last, so the new mode is loaded before its stars
    // are read or set.
    manage->initCurrentStar();
    EXPECT_EQ(manage->getStar(1), 1);
    EXPECT_EQ(manage->playedStar, 1);
    manage->setStar(2, 2);

    EXPECT_EQ(store.getString(keys::everyPlayedStarKey(1), ""), record("3"));
    EXPECT_EQ(store.getInteger(keys::playedStarKey(1), 0), 3);
    EXPECT_EQ(store.getString(keys::everyPlayedStarKey(2), ""), record("12"));
    EXPECT_EQ(store.getInteger(keys::playedStarKey(2), 0), 3);
    // Both modes end at 3, hence two equal reports: one from each mode's win.
    EXPECT_EQ(reportedScores(), (std::vector<std::string>{"T_MStars=3", "T_MStars=3"}));
}

TEST_F(StarModeTest, ReloadingDropsGrowthThatWasNeverStored) {
    GameManage* manage = GameManage::getInstance();
    ASSERT_NE(manage, nullptr);
    manage->initCurrentStar();
    // Reading level 501 grows the record in memory only; a read stores nothing, so the next load
    // starts again from 500 zeros.
    manage->getStar(501);
    ASSERT_EQ(manage->everyPlayedStar.size(), 625u);

    manage->initCurrentStar();
    EXPECT_EQ(manage->everyPlayedStar, record(""));
}

TEST_F(StarModeTest, NoHostStillRecordsStars) {
    // The method is removed before the win, so the report finds nothing to call while the total
    // must still reach the store.
    host.removeMethod("reportScore", "(Ljava/lang/String;I)V");
    testing_support::CapturedLog log;
    GameManage* manage = GameManage::getInstance();
    ASSERT_NE(manage, nullptr);
    manage->initCurrentStar();
    manage->setStar(1, 2);
    EXPECT_EQ(engine::settings().getInteger(keys::playedStarKey(1), 0), 2);
    EXPECT_TRUE(reportedScores().empty());
    EXPECT_EQ(log.lines().size(), 1u) << "the bridge logs the missing method once";
}

// One call of saveHighScore: the best stored before it, the score just played, and the best
// expected afterwards.
struct ScoreCase {
    const char* label;
    std::optional<int> stored;
    std::int32_t totalScore;
    std::optional<int> expected;  // nullopt: the key stays unwritten
};

void PrintTo(const ScoreCase& param, std::ostream* out) {
    *out << param.label;
}

class HighScoreTest : public StateTest, public ::testing::WithParamInterface<ScoreCase> {};

// Scores are kept under "mode_level", so mode 1 and level 15 use the key "1_15". A missing best
// counts as 0, which is why a score of 0 is not stored on a fresh level but does replace a stored
// -40.
TEST_P(HighScoreTest, OnlyAHigherScoreIsStored) {
    const ScoreCase& param = GetParam();
    auto& store = engine::settings();
    GameManage::gameMode = 1;
    GameManage::gameLevel = 15;
    if (param.stored) {
        store.setInteger("1_15", *param.stored);
    }
    // A neighbouring level's best, there to show that the save touches only its own key.
    store.setInteger("1_14", 7000);
    store.flush();
    GameManage::TotalScore = param.totalScore;

    GameManage::saveHighScore();

    EXPECT_EQ(store.getInteger("1_15", -1), param.expected.value_or(-1));
    // getHighScore gives 0 for a level without a best, while the store's raw value is read above
    // with -1 to show that the key is missing.
    EXPECT_EQ(GameManage::getHighScore(), param.expected.value_or(0));
    EXPECT_EQ(store.getInteger("1_14", 0), 7000) << "another level's best is left alone";
    // Comparing the optionals covers both kinds of change: nullopt to 150 is a write, 1200 to 1200
    // is not.
    EXPECT_EQ(store.isDirty(), param.expected != param.stored) << "written, never flushed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HighScoreTest,
    ::testing::Values(ScoreCase{"FirstScore", std::nullopt, 150, 150},
                      ScoreCase{"ZeroOnAFreshLevel", std::nullopt, 0, std::nullopt},
                      ScoreCase{"NegativeOnAFreshLevel", std::nullopt, -5, std::nullopt},
                      ScoreCase{"EqualStays", 1200, 1200, 1200},
                      ScoreCase{"HigherReplaces", 1200, 1250, 1250},
                      ScoreCase{"LowerStays", 1200, 900, 1200},
                      ScoreCase{"BeatsADamagedNegativeBest", -40, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Only "2_3" is stored, so changing either the level or the mode alone must lead to a key without
// a score.
TEST_F(StateTest, HighScoreFollowsModeAndLevel) {
    engine::settings().setInteger("2_3", 880);
    GameManage::gameMode = 2;
    GameManage::gameLevel = 3;
    EXPECT_EQ(GameManage::getHighScore(), 880);
    GameManage::gameLevel = 4;
    EXPECT_EQ(GameManage::getHighScore(), 0);
    GameManage::gameMode = 1;
    GameManage::gameLevel = 3;
    EXPECT_EQ(GameManage::getHighScore(), 0);
}

}  // namespace
