/*
 * Plays levels with the standard player models and checks that the figures repeat for a seed,
 * agree with each other and are judged correctly against the goals. playLevels fills a report
 * level by level and, within a level, model by model; later checks find a run's model from its
 * index, so that order matters. A Session must report ready() before it plays or surveys. The goal
 * tests need no session: they build small reports by hand and ask which levels miss the fast or
 * the slow goal.
 */
#include "tools/autoplay/Autoplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using autoplay::LevelRun;
using autoplay::PlayerModel;
using autoplay::Report;
using autoplay::Session;

// Level 1 has the tutorial hand, level 12 two stages.
constexpr int kLevels[] = {1, 12};

// One session plays all the runs in turn with the same seed, so their inputs differ by level and
// model only.
Report playLevels(Session& session, unsigned seed) {
    Report report;
    report.seed = seed;
    report.models = autoplay::standardModels();
    for (const int level : kLevels) {
        for (const PlayerModel& model : report.models) {
            report.runs.push_back(session.play(level, model, seed));
        }
    }
    return report;
}

TEST(AutoplayRun, SameSeedGivesTheSameReportAndAnotherSeedAnother) {
    std::string first;
    std::string firstCsv;
    {
        // This block ends the first session before the second starts; only the two texts outlive
        // it for the comparison.
        Session session(ORCHARD_ASSET_DIR);
        ASSERT_TRUE(session.ready()) << session.error();
        const Report report = playLevels(session, 5);
        first = autoplay::markdown(report);
        firstCsv = autoplay::csv(report);
    }
    Session session(ORCHARD_ASSET_DIR);
    ASSERT_TRUE(session.ready()) << session.error();
    // Playing another level first must not change what follows.
    session.play(3, autoplay::standardModels().front(), 9);
    const Report again = playLevels(session, 5);
    EXPECT_EQ(autoplay::markdown(again), first);
    EXPECT_EQ(autoplay::csv(again), firstCsv);
    EXPECT_NE(autoplay::csv(playLevels(session, 6)), firstCsv) << "the seed is not used";
}

TEST(AutoplayRun, FiguresOfEachRunAreThoseOfTheLevelAndTheModel) {
    Session session(ORCHARD_ASSET_DIR);
    ASSERT_TRUE(session.ready()) << session.error();
    const Report report = playLevels(session, 3);
    ASSERT_EQ(report.runs.size(), std::size(kLevels) * report.models.size());
    for (std::size_t i = 0; i < report.runs.size(); ++i) {
        const LevelRun& run = report.runs[i];
        // With three models, run 4 gives 4 % 3 = 1: the second model, on the second level.
        const PlayerModel& model = report.models[i % report.models.size()];
        SCOPED_TRACE("level " + std::to_string(run.level) + " " + run.model);
        EXPECT_EQ(run.model, model.name);
        ASSERT_TRUE(run.loaded);
        ASSERT_EQ(run.stageTiles.size(), static_cast<std::size_t>(run.stages));
        int tiles = 0;
        double limit = 0.0;
        for (int s = 0; s < run.stages; ++s) {
            EXPECT_GT(run.stageTiles[s], 0);
            // Tiles leave in pairs, so a stage with an odd count could not be cleared.
            EXPECT_EQ(run.stageTiles[s] % 2, 0);
            tiles += run.stageTiles[s];
            limit += run.stageLimits[s];
            // About three seconds a tile, a little less on later levels.
            EXPECT_NEAR(run.stageLimits[s], run.stageTiles[s] * 3.0, run.stageTiles[s] * 0.5);
        }
        EXPECT_EQ(run.tiles, tiles);
        EXPECT_EQ(run.missedTaps, 0) << "taps at tile positions did not reach those tiles";
        ASSERT_TRUE(run.won) << "these short levels are easy for every model";
        EXPECT_EQ(run.stagesCleared, run.stages);
        // A pair leaves either by the player's taps or by a forced removal, so a won level of 24
        // tiles must show 12 in total.
        EXPECT_EQ(run.pairsTapped + run.forcedRemovals, tiles / 2);
        // A pair takes two taps; the check leaves room for taps that removed nothing.
        EXPECT_GE(run.taps, 2 * run.pairsTapped);
        EXPECT_EQ(run.propsUsed, 0);
        EXPECT_LE(run.playedTime, limit);
        // Every tapped pair cost at least the shortest search and the second tap.
        const double shortest = model.reaction * (1.0 - model.jitter) + model.secondTap;
        // With a reaction of 1.0 s, a jitter of 0.2 and a second tap of 0.3 s, a pair takes at
        // least 1.0 * 0.8 + 0.3 = 1.1 s. Ten pairs then need 11 s, and the check asks for 10.5
        // after its half-second tolerance.
        EXPECT_GE(run.playedTime, run.pairsTapped * shortest - 0.5);
        const double pace = run.secondsPerTile();
        // Both limits are inclusive: 1.5 s a tile still earns three stars and 2.2 still two, while
        // 2.3 earns one.
        const int stars = pace <= 1.5 ? 3 : pace <= 2.2 ? 2 : 1;
        EXPECT_EQ(run.stars, stars) << pace << " s a tile";
    }
    // The models keep their order on every level.
    for (std::size_t i = 0; i + 2 < report.runs.size(); i += 3) {
        // The step of three relies on standardModels() listing exactly three models, fastest
        // first; with a fourth, these comparisons would mix levels.
        EXPECT_LT(report.runs[i].playedTime, report.runs[i + 1].playedTime);
        EXPECT_LT(report.runs[i + 1].playedTime, report.runs[i + 2].playedTime);
    }
}

TEST(AutoplayRun, DealSurveyCountsEveryStageOfTheCatalogueOnce) {
    Session session(ORCHARD_ASSET_DIR);
    ASSERT_TRUE(session.ready()) << session.error();
    constexpr int kSeeds = 40;
    constexpr int kDealsPerStart = 2;
    // Each stage gets 40 starts of 2 deals, so 80 deals: noPairDeals is held against the 80, stuck
    // against the 40.
    const std::vector<autoplay::StageDeals> deals = session.surveyDeals(kSeeds, 1, kDealsPerStart);
    ASSERT_FALSE(deals.empty());
    int stages = 0;
    long noPair = 0;
    for (const autoplay::StageDeals& deal : deals) {
        SCOPED_TRACE(deal.layout);
        EXPECT_EQ(deal.seeds, kSeeds);
        EXPECT_EQ(deal.deals, kSeeds * kDealsPerStart);
        EXPECT_GT(deal.tiles, 0);
        ASSERT_FALSE(deal.levels.empty());
        EXPECT_EQ(deal.levels.front(), deal.firstLevel);
        EXPECT_LE(deal.noPairDeals, deal.deals);
        EXPECT_LE(deal.stuck, deal.seeds);
        // p^11 never exceeds p, and the bound never lies below the estimate.
        EXPECT_LE(deal.stuckRate, deal.noPair() + 1e-12);
        EXPECT_LE(deal.stuckRate, deal.stuckBound);
        // An entry lists the levels that play its layout, so a layout used by three levels adds 3
        // here.
        stages += static_cast<int>(deal.levels.size());
        noPair += deal.noPairDeals;
    }
    // Every level plays at least one of the surveyed stages.
    std::vector<bool> seen(static_cast<std::size_t>(session.levelCount()) + 1, false);
    for (const autoplay::StageDeals& deal : deals) {
        for (const int level : deal.levels) {
            // The bounds must hold before the level indexes seen, whose extra place lets levels
            // count from 1 and leaves place 0 unused.
            ASSERT_GE(level, 1);
            ASSERT_LE(level, session.levelCount());
            seen[static_cast<std::size_t>(level)] = true;
        }
    }
    for (int level = 1; level <= session.levelCount(); ++level) {
        EXPECT_TRUE(seen[static_cast<std::size_t>(level)]) << "level " << level;
    }
    EXPECT_GE(stages, session.levelCount());
    EXPECT_GT(noPair, 0) << "some shipped deals are known to leave no pair";
    // The same seeds deal the same boards.
    const std::vector<autoplay::StageDeals> again = session.surveyDeals(kSeeds, 1, kDealsPerStart);
    // Sizes must agree first, because the loop reads both lists at the same index.
    ASSERT_EQ(again.size(), deals.size());
    for (std::size_t i = 0; i < deals.size(); ++i) {
        EXPECT_EQ(again[i].noPairDeals, deals[i].noPairDeals) << deals[i].layout;
        EXPECT_EQ(again[i].stuck, deals[i].stuck) << deals[i].layout;
        // Exact equality of doubles is meant here: the same deals go through the same arithmetic.
        EXPECT_EQ(again[i].stuckRate, deals[i].stuckRate) << deals[i].layout;
    }
}

// The name becomes the suffix of the gtest case, so it must be unique and made of letters, digits
// or underscores.
struct GoalCase {
    const char* name;
    LevelRun fast;
    LevelRun slow;
    bool missesFast;
    bool missesSlow;
};

// Level 7 is the number the goal test expects back in the lists; fields not set here keep
// LevelRun's defaults.
LevelRun runOf(const char* model, bool won, int stars, int props) {
    LevelRun run;
    run.level = 7;
    run.model = model;
    run.won = won;
    run.stars = stars;
    run.propsUsed = props;
    return run;
}

class AutoplayGoals : public ::testing::TestWithParam<GoalCase> {};

TEST_P(AutoplayGoals, LevelIsListedUnderTheGoalsItMisses) {
    const GoalCase& c = GetParam();
    Report report;
    report.models = autoplay::standardModels();
    // The average run is a three-star win without props in each case, so only the fast and slow
    // runs change between the rows.
    report.runs = {c.fast, runOf("average", true, 3, 0), c.slow};
    EXPECT_EQ(autoplay::levelsMissingFastGoal(report),
              c.missesFast ? std::vector<int>{7} : std::vector<int>{});
    EXPECT_EQ(autoplay::levelsMissingSlowGoal(report),
              c.missesSlow ? std::vector<int>{7} : std::vector<int>{});
}

// The fast goal needs three stars without props: two stars, one prop or a loss each miss it. The
// slow goal needs only a win: one star with three props still meets it, as the first row shows.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoplayGoals,
    ::testing::Values(
        GoalCase{"Both", runOf("fast", true, 3, 0), runOf("slow", true, 1, 3), false, false},
        GoalCase{"FastTwoStars", runOf("fast", true, 2, 0), runOf("slow", true, 1, 0), true, false},
        GoalCase{"FastWithProps", runOf("fast", true, 3, 1), runOf("slow", true, 1, 0), true,
                 false},
        GoalCase{"FastLost", runOf("fast", false, 0, 0), runOf("slow", false, 0, 0), true, true},
        GoalCase{"SlowLost", runOf("fast", true, 3, 0), runOf("slow", false, 0, 0), false, true}),
    [](const ::testing::TestParamInfo<GoalCase>& info) { return info.param.name; });

}  // namespace
