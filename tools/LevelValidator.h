#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "board/GameBoard.h"
#include "board/LevelFiles.h"

// Checks the shipped level files with the game's own loaders and board model. Each failure
// is one line naming the file, the place (cell or catalogue entry) and the rule broken.
namespace levelcheck {

// A visible scene size the board must fit.
struct Screen {
    const char* name;
    float width;
    float height;
    bool tall;
};

// The design size with fixed height, and a 1080 × 2340 phone at fixed width.
inline constexpr Screen kScreens[] = {{"720x1280", 720, 1280, false},
                                      {"720x1560 tall", 720, 1560, true}};

// The rules a shipped layout keeps beyond loading: an even tile count, codes 0..5 only,
// footprints on the grid, no overlap within a layer, nothing resting on an open quarter
// cell of the layer below, and every tile inside the board area of each screen.
std::vector<std::string> validateLayout(const std::string& layoutName, const MapLayout& layout);

// A stage starts with one deal and deals again up to ten times while no pair can be
// removed; every deal is a fresh shuffle of the same pictures. So a start whose pictures
// leave no pair with chance p stays stuck with chance p^11, and over the picture sets the
// starts draw the stuck share is the mean of p^11.
inline constexpr int kDealsAtStart = 11;
// The largest share of a stage's starts that may leave the player without a pair.
inline constexpr double kMaxStuckRate = 1e-5;

// How a stage's deals are sampled: `starts` stage starts, each from its own seed, each
// followed by `dealsPerStart` more deals of its pictures. Many deals a start are what
// tells the variance of p between picture sets from the spread of the deals themselves.
struct DealPlan {
    int starts = 400;
    int dealsPerStart = 50;
    unsigned seed = 1;
    // Ends early once even the bound is a quarter of the limit: most stages nearly always
    // offer a pair, and a few hundred deals show it.
    bool stopWhenClear = true;
};

struct DealEstimate {
    bool loaded = false;  // the layout was playable
    int tiles = 0;
    int starts = 0;
    int stuckStarts = 0;  // starts the game itself left without a pair after its re-deals
    long deals = 0;       // the further deals
    long noPairDeals = 0;
    double noPair = 0.0;      // p: the share of deals that leave no removable pair
    double spread = 0.0;      // variance of p between the picture sets of the starts
    double stuckRate = 0.0;   // estimated share of starts stuck after the re-deals
    double stuckBound = 0.0;  // the same with p at the top of its confidence range
};

// Deals a stage with the game's own board, as level inputs.gameLevel deals it (the picture
// count grows with the level), seeded: the same plan gives the same figures. Nothing is
// dealt (loaded stays false) when the layout is not playable.
DealEstimate estimateDeals(const StageInputs& inputs, const MapLayout& layout,
                           const DealPlan& plan = {});

// "1 in 1,818" for a share of 5.5e-4; "none" for none.
std::string oneIn(double share);

struct FolderReport {
    int catalogues = 0;
    int layouts = 0;
    std::vector<std::string> failures;
};

// Every "llk_mode*.txt" catalogue and every "*.json" layout of a folder; the catalogues may
// name only layouts that exist there and load, and no stage of theirs may start stuck more
// often than kMaxStuckRate at any level that plays it.
FolderReport validateFolder(const std::filesystem::path& folder);

}  // namespace levelcheck
