#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/LevelValidator.h"

// Plays shipped levels through the real play scene, by taps only, on the manual clock, as
// a model of a human player would, and measures how the levels and their deals behave.
namespace autoplay {

// A human player in numbers. Before each pair the player looks for it, for
//   search = (reaction + perTile * tiles on the board) * (1 + jitter * u),  u uniform in [-1, 1),
// taps its first tile, and taps the second tile secondTap seconds later.
struct PlayerModel {
    std::string name;
    double reaction = 0.0;   // seconds to see the board and decide, whatever its size
    double perTile = 0.0;    // seconds more for every tile in view
    double secondTap = 0.0;  // seconds from the first tile of a pair to the second
    double jitter = 0.0;     // relative spread of the search time
};

// The fast, average and slow players of the balance report.
const std::vector<PlayerModel>& standardModels();
// The model of that name, or nullptr.
const PlayerModel* findModel(const std::string& name);

// What one model did on one level.
struct LevelRun {
    int level = 0;
    std::string model;
    int stages = 0;
    int tiles = 0;  // over all stages
    std::vector<int> stageTiles;
    std::vector<double> stageLimits;  // seconds each stage's clock starts with
    bool loaded = false;              // every stage's layout loaded
    bool won = false;
    int stars = 0;            // 0 when lost
    double playedTime = 0.0;  // the play scene's own clock of the level, in seconds
    int stagesCleared = 0;
    int pairsTapped = 0;
    int reshuffles = 0;      // the play scene's own re-deals after a removal left no pair
    int forcedRemovals = 0;  // pairs the play scene took away itself
    int propsUsed = 0;       // refresh props, tapped when the board offered no pair
    int taps = 0;
    int missedTaps = 0;  // taps that did not select or remove what they aimed at
    std::int64_t frames = 0;

    double secondsPerTile() const { return tiles > 0 ? playedTime / tiles : 0.0; }
};

// The validator's own sampling: the report shows the figures it judges by.
inline constexpr int kSurveyDealsPerStart = levelcheck::DealPlan{}.dealsPerStart;
inline constexpr int kSurveyStarts = levelcheck::DealPlan{}.starts;

// How the deals of one stage layout behave over many seeds: the validator's estimate.
struct StageDeals {
    std::string layout;
    int firstLevel = 0;  // the first level that plays it (its picture count depends on it)
    std::vector<int> levels;
    int tiles = 0;
    int seeds = 0;            // stage starts dealt, one seed each
    int stuck = 0;            // of them, those left with no pair after the ten re-deals
    long deals = 0;           // further deals of the starts' pictures
    long noPairDeals = 0;     // of them, those that leave no removable pair
    double stuckRate = 0.0;   // estimated share of starts stuck after the re-deals
    double stuckBound = 0.0;  // the same at the top of the estimate's range

    double noPair() const { return deals > 0 ? static_cast<double>(noPairDeals) / deals : 0.0; }
};

// The engine and the player state set up for playing the shipped content offscreen, with
// nothing drawn, no sound made and nothing stored; torn down when it goes.
class Session {
public:
    explicit Session(const std::string& assetDir);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False (with the reason) when the content could not be set up.
    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int levelCount() const;

    // Plays a level to its end: a run depends only on the level, the model and the seed.
    LevelRun play(int level, const PlayerModel& model, unsigned seed);

    // Deals every stage layout of the catalogue from `seeds` seeds starting at `seed`, each
    // start dealt `dealsPerStart` more times.
    std::vector<StageDeals> surveyDeals(int seeds, unsigned seed,
                                        int dealsPerStart = kSurveyDealsPerStart) const;

    // Log lines the game wrote since the session began.
    int logLines() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
};

struct Report {
    unsigned seed = 0;
    std::vector<PlayerModel> models;
    std::vector<LevelRun> runs;  // level by level, each level's models in the models' order
    std::vector<StageDeals> deals;
};

// The levels that miss each goal: three stars for the fast model without props, a win for
// the slow model.
std::vector<int> levelsMissingFastGoal(const Report& report);
std::vector<int> levelsMissingSlowGoal(const Report& report);

// The report as Markdown, and its per-level figures as CSV for the plot.
std::string markdown(const Report& report);
std::string csv(const Report& report);

}  // namespace autoplay
