#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tools/LevelValidator.h"

namespace {

namespace fs = std::filesystem;

MapLayout layoutOf(const std::string& json) {
    const std::optional<MapLayout> layout = parseMapLayout("case.json", json);
    EXPECT_TRUE(layout.has_value()) << json;
    return layout.value_or(MapLayout{});
}

// One layer of `rows` rows of `cols` tiles side by side: only the two ends of a row are free.
std::string rowsOf(int cols, int rows) {
    std::string json = R"({"mapSize":{"x":)" + std::to_string(cols) + R"(,"y":)" +
                       std::to_string(rows) + R"(,"z":1},"mapdata":[)";
    for (int r = 0; r < rows; ++r) {
        json += r == 0 ? "[" : ",[";
        for (int k = 0; k < cols; ++k) {
            json += k == 0 ? "1" : ",1";
        }
        json += "]";
    }
    return json + "]}";
}

// Four tiles free at the start of twelve: the top copy of a layout without z.
constexpr const char* kFourOfTwelve = R"({"mapSize":{"x":3,"y":2},"mapdata":[[1,0,1],[0,1,1]]})";
// Eight free of twelve.
constexpr const char* kEightOfTwelve =
    R"({"mapSize":{"x":4,"y":2,"z":2},"mapdata":[[1,1,1,1],[1,1,1,1],[0,1,1,0],[0,1,1,0]]})";

struct ExactCase {
    const char* name;
    std::string layout;
    double noPair;     // the exact chance that a deal leaves no removable pair
    double spread;     // the exact variance of p between the picture sets the game deals
    double stuckRate;  // the exact mean of p^11 over those picture sets
};

void PrintTo(const ExactCase& c, std::ostream* out) {
    *out << c.name;
}

class DealEstimateTest : public ::testing::TestWithParam<ExactCase> {};

// Twelve tiles or six at level 1 get more picture kinds than pairs, so every picture is one
// pair, p is the same for every start and the stuck rate is p^11 exactly. Two rows of twelve
// get fewer kinds than pairs, so the extra pairs make some pictures commoner than others and p
// differs between starts: the mean of p^11 (worked out over every way the game can deal the
// pictures) is half as much again as p^11 of the mean p.
INSTANTIATE_TEST_SUITE_P(
    Boards, DealEstimateTest,
    ::testing::Values(ExactCase{"SixInARow", rowsOf(6, 1), 0.8, 0.0, std::pow(0.8, 11)},
                      ExactCase{"FourFreeOfTwelve", kFourOfTwelve, 10.0 / 11 * 8 / 10 * 6 / 9, 0.0,
                                std::pow(10.0 / 11 * 8 / 10 * 6 / 9, 11)},
                      ExactCase{"EightFreeOfTwelve", kEightOfTwelve, 0.0, 0.0, 0.0},
                      ExactCase{"TwoRowsOfTwelve", rowsOf(12, 2), 0.4942, 0.002146, 6.362e-4}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

TEST_P(DealEstimateTest, EstimateMatchesTheExactChances) {
    const ExactCase& c = GetParam();
    const MapLayout layout = layoutOf(c.layout);
    levelcheck::DealPlan plan;
    plan.stopWhenClear = false;
    const levelcheck::DealEstimate estimate =
        levelcheck::estimateDeals(StageInputs{1, "case"}, layout, plan);
    ASSERT_TRUE(estimate.loaded);
    EXPECT_EQ(estimate.starts, plan.starts);
    EXPECT_EQ(estimate.deals, static_cast<long>(plan.starts) * plan.dealsPerStart);
    const double n = static_cast<double>(estimate.deals);
    EXPECT_NEAR(estimate.noPair, c.noPair, 4.0 * std::sqrt(c.noPair * (1.0 - c.noPair) / n) + 1e-9);
    if (c.stuckRate == 0.0) {
        EXPECT_EQ(estimate.stuckRate, 0.0);
        EXPECT_EQ(estimate.stuckStarts, 0);
        EXPECT_LT(estimate.stuckBound, 1e-15);
        return;
    }
    // Told from the deals' own binomial spread, about ±0.0004 with these deals.
    EXPECT_NEAR(estimate.spread, c.spread, 0.0012);
    EXPECT_NEAR(estimate.stuckRate / c.stuckRate, 1.0, 0.35);
    EXPECT_GE(estimate.stuckBound, c.stuckRate) << "the bound must cover the true rate";
    // The game's own start, a deal and its ten re-deals, sticks as often as p^11 says.
    const double seen = static_cast<double>(estimate.stuckStarts) / estimate.starts;
    EXPECT_NEAR(seen, c.stuckRate,
                4.0 * std::sqrt(c.stuckRate * (1.0 - c.stuckRate) / estimate.starts) + 1e-9);
}

TEST(DealEstimate, SameSeedSameFiguresAndClearBoardsStopEarly) {
    const MapLayout stuck = layoutOf(kFourOfTwelve);
    const levelcheck::DealEstimate first = levelcheck::estimateDeals(StageInputs{1, "a"}, stuck);
    const levelcheck::DealEstimate again = levelcheck::estimateDeals(StageInputs{1, "a"}, stuck);
    EXPECT_EQ(first.noPairDeals, again.noPairDeals);
    EXPECT_EQ(first.stuckRate, again.stuckRate);
    levelcheck::DealPlan other;
    other.seed = 7;
    EXPECT_NE(levelcheck::estimateDeals(StageInputs{1, "a"}, stuck, other).noPairDeals,
              first.noPairDeals);
    // A board that starts stuck this often is dealt in full; one that never does, briefly.
    EXPECT_EQ(first.starts, levelcheck::DealPlan{}.starts);
    const levelcheck::DealEstimate clear =
        levelcheck::estimateDeals(StageInputs{1, "b"}, layoutOf(kEightOfTwelve));
    EXPECT_LT(clear.starts, levelcheck::DealPlan{}.starts / 10);
    EXPECT_LE(clear.stuckBound, levelcheck::kMaxStuckRate);
}

TEST(DealEstimate, UnplayableLayoutIsNotDealt) {
    MapLayout empty;
    const levelcheck::DealEstimate estimate =
        levelcheck::estimateDeals(StageInputs{1, "empty"}, empty);
    EXPECT_FALSE(estimate.loaded);
    EXPECT_EQ(estimate.deals, 0);
}

class StuckStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("orchard-deals-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // "stuck" at levels 1 and 3, never left without a pair elsewhere.
        write("llk_mode1.txt", R"({"leveldata":[["clear","stuck"],["clear"],["stuck"]]})");
        write("clear.json", kEightOfTwelve);
        write("stuck.json", kFourOfTwelve);
        // Not a stage: the stuck rate is a rule for what the catalogue plays.
        write("spare.json", kFourOfTwelve);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name) << text;
    }

    fs::path folder_;
};

TEST_F(StuckStageTest, StageThatStartsStuckTooOftenIsRefusedInOneLine) {
    const levelcheck::FolderReport report = levelcheck::validateFolder(folder_);
    const std::string all = ::testing::PrintToString(report.failures);
    ASSERT_EQ(report.failures.size(), 1u) << all;
    const std::string& line = report.failures[0];
    EXPECT_TRUE(line.starts_with("stuck.json: levels 1, 3: ")) << line;
    // p, its stuck rate and the limit, as figures a designer can act on.
    EXPECT_NE(line.find("48."), std::string::npos) << line;
    EXPECT_NE(line.find(" % of its deals leave no removable pair"), std::string::npos) << line;
    EXPECT_NE(line.find("e-04 of its starts"), std::string::npos) << line;
    EXPECT_NE(line.find("at most 1e-05 (1 in 100,000) may"), std::string::npos) << line;
}

TEST_F(StuckStageTest, CommandFailsNamingTheStage) {
    testsupport::ChildSetup setup;
    const testsupport::ChildResult run =
        testsupport::runChild(VALIDATE_LEVELS_BINARY, {folder_.string()}, setup);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("stuck.json: levels 1, 3: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("clear.json"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 failure(s)"), std::string::npos) << run.out;
}

TEST(OneIn, ReadsAsACountWithThousandsMarked) {
    struct Case {
        double share;
        const char* text;
    };
    for (const Case& c : {Case{1e-5, "1 in 100,000"}, Case{5.5e-4, "1 in 1,818"},
                          Case{0.5, "1 in 2"}, Case{1e-7, "1 in 10,000,000"}, Case{0.0, "none"}}) {
        EXPECT_EQ(levelcheck::oneIn(c.share), c.text) << c.share;
    }
}

}  // namespace
