/*
 * Checks a folder of level layouts and catalogues and reports what would make a stage unplayable,
 * one line of text for a fault. validateFolder lists the files, loads them through the loaders the
 * includes bring in and passes the parsed layouts to validateLayout, which lays them out on a
 * GameBoard for the screens in kScreens. Only layouts without faults are dealt by estimateDeals,
 * once for each level that names them, to estimate how often a start stays without a removable
 * pair. The random generator and the log sink are shared by the whole process, so the checks seed
 * the one and swap the other and must not run side by side.
 */
#include "tools/LevelValidator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "board/GameBoard.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace levelcheck {
namespace {

// Keeps one badly broken file from burying the faults of the others.
constexpr std::size_t kMaxFailuresPerFile = 25;

// Footprint of a code as the lower-left quarter cell offset from (2 × row, 2 × column).
bool footprintOffset(int code, int& subRow, int& subCol) {
    // Entry 0 is only there so that a code can be the index. Code 2 moves the tile half a cell
    // left: at row 3, column 4 it covers sub-rows 6 and 7 and sub-columns 7 and 8.
    static constexpr int kOffsets[6][2] = {{0, 0}, {0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    // Refuses codes that would index past the table and leaves both outputs as they were.
    if (code < 1 || code > 5) {
        return false;
    }
    subRow = kOffsets[code][0];
    subCol = kOffsets[code][1];
    return true;
}

// The values go through C varargs, so strings must be passed as const char*. Text past 511
// characters is cut off, not overrun, which is why long names are appended with + instead.
std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The board is centred in the band between the prop bar at the bottom and the top bar; a
// tile sticking out of it is drawn under the HUD.
void bandOf(const Screen& screen, float& bottom, float& top) {
    // At a height of 1280 that is not tall, the band runs from 225 to 1137. A tall screen of 1560
    // gives 225 + 140 - 20 = 345 up to 1305.
    bottom = 225.0f + (screen.height * 0.5f - 640.0f) - (screen.tall ? 20.0f : 0.0f);
    top = bottom + (screen.tall ? 960.0f : 912.0f);
}

// Gathers the faults of one file, prefixed with its name, up to the limit; further ones are only
// counted.
class Collector {
public:
    explicit Collector(std::string file) : file_(std::move(file)) {}
    void add(const std::string& where, const std::string& rule) {
        if (failures_.size() < kMaxFailuresPerFile) {
            failures_.push_back(file_ + ": " + where + ": " + rule);
        } else {
            ++dropped_;
        }
    }
    // Hands the list over and leaves the collector without it, so it is called once, at the end.
    // With 30 faults the result is 25 lines and a last one saying 5 more.
    std::vector<std::string> take() {
        if (dropped_ > 0) {
            failures_.push_back(file_ + ": " + std::to_string(dropped_) + " more failures");
        }
        return std::move(failures_);
    }

private:
    std::string file_;
    std::vector<std::string> failures_;
    std::size_t dropped_ = 0;
};

// Reads at most one byte past the loaders' limit, so they see an oversized file as one.
bool readFile(const std::filesystem::path& path, std::string& text) {
    // Binary mode keeps line endings as they are, so the size compared with the limit is the size
    // on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(kMaxLevelFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read with eof and fail set, which is the normal
    // case. Only bad means a real read error.
    if (in.bad()) {
        return false;
    }
    // Cuts the zero padding off again, down to the bytes really read.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

// Runs a loader, turning its log line into a failure.
template <class Load>
auto loadCapturing(Load&& load, std::vector<std::string>& failures) {
    // The sink writes into this local list by reference, so it has to be taken out again before
    // the function returns.
    std::vector<std::string> lines;
    engine::setLogSink([&lines](engine::LogLevel, std::string_view, std::string_view text) {
        lines.emplace_back(text);
    });
    auto result = load();
    // An empty sink replaces the capturing one. A sink that a caller had set before is not put
    // back.
    engine::setLogSink({});
    failures.insert(failures.end(), lines.begin(), lines.end());
    return result;
}

// Running sums over the starts of a deal sample.
struct DealTally {
    // Plain counts that settle turns into the overall share.
    int starts = 0;
    long deals = 0;
    long noPair = 0;
    // Sums over the starts of each one's share of deals without a pair, of its square, and
    // of share × (1 - share), which tells the binomial spread within a start.
    double sumShare = 0.0;
    double sumShareSquared = 0.0;
    double sumBinomial = 0.0;

    // dealt must be above zero, as it is the divisor; estimateDeals passes at least 1. One
    // pairless deal in 20 adds a share of 0.05, a square of 0.0025 and a binomial term of 0.0475.
    void add(int dealt, int none) {
        const double share = static_cast<double>(none) / dealt;
        starts += 1;
        deals += dealt;
        noPair += none;
        sumShare += share;
        sumShareSquared += share * share;
        sumBinomial += share * (1.0 - share);
    }
};

// The stuck share is the mean over starts of p^11, which exceeds (mean p)^11 when p differs
// between picture sets; to second order by C(11, 2) × p^9 × the variance of p between starts.
// That variance is what the starts' shares vary beyond the binomial spread of their deals.
// The bound takes p three standard errors up (plus 3/n, so that no pair seen yet is not
// taken as certainty).
void settle(const DealTally& tally, int dealsPerStart, DealEstimate& out) {
    // Works everything out afresh from the tally, so it may be called in the middle of a sample
    // and again at the end.
    out.starts = tally.starts;
    out.deals = tally.deals;
    out.noPairDeals = tally.noPair;
    // With no deals there is nothing to divide by, and the estimates keep the values they came
    // with.
    if (tally.deals <= 0) {
        return;
    }
    const double n = static_cast<double>(tally.deals);
    const double p = static_cast<double>(tally.noPair) / n;
    // The binomial error if all deals were alike. With 8 pairless deals in 400, p is 0.02 and this
    // is the root of 0.02 × 0.98 / 400, or 0.007.
    double standardError = std::sqrt(p * (1.0 - p) / n);
    double spread = 0.0;
    // The sample variance divides by one less than the number of starts, so it needs two of them.
    if (tally.starts >= 2) {
        const double starts = tally.starts;
        const double mean = tally.sumShare / starts;
        const double variance =
            std::max(0.0, (tally.sumShareSquared - starts * mean * mean) / (starts - 1.0));
        // Never below the deals' own binomial error: two starts may agree by chance.
        standardError = std::max(standardError, std::sqrt(variance / starts));
        // With m deals in a start, share × (1 - share) / (m - 1) estimates the variance that
        // chance alone gives its share. What remains is the real difference between starts, held
        // at zero when chance explains it all. A single deal would divide by zero, so spread stays
        // 0.
        if (dealsPerStart >= 2) {
            spread = std::max(0.0, variance - tally.sumBinomial / starts / (dealsPerStart - 1.0));
        }
    }
    constexpr double kPairsOfDeals = kDealsAtStart * (kDealsAtStart - 1) / 2.0;
    // Dividing by p² writes the p^9 term as a multiple of p^11. With p at 0.02 and a spread of
    // 0.0001, 55 × 0.0001 / 0.0004 makes the factor 14.75. With p at zero there is nothing to
    // scale.
    const double factor = p > 0.0 ? 1.0 + kPairsOfDeals * spread / (p * p) : 1.0;
    // Continuing with 8 in 400, the bound on p is 0.02 + 0.021 + 0.0075 = 0.0485. With no pairless
    // deal at all only 3/n is left, 0.0075 for 400 deals.
    const double upper = std::min(1.0, p + 3.0 * standardError + 3.0 / n);
    out.noPair = p;
    out.spread = spread;
    // p^11 never exceeds p, whatever the spread.
    out.stuckRate = std::min(p, std::pow(p, kDealsAtStart) * factor);
    // The factor found for p is used for the bound as well, and the result is held to upper just
    // as the estimate is held to p.
    out.stuckBound = std::min(upper, std::pow(upper, kDealsAtStart) * factor);
}

// Gives "3, 7, 12" for those three levels and an empty text for none.
std::string joinLevels(const std::vector<int>& levels) {
    std::string text;
    for (const int level : levels) {
        text += (text.empty() ? "" : ", ") + std::to_string(level);
    }
    return text;
}

}  // namespace

std::string oneIn(double share) {
    // Written as a negation so that a share that is not a number also ends here, along with zero
    // and negative ones.
    if (!(share > 0.0)) {
        return "none";
    }
    // Built up a character at a time: GCC 12 at -O3 warns falsely (-Wrestrict) on inserting
    // short literals into a string.
    const std::string digits = std::to_string(std::llround(1.0 / share));
    std::string text = "1 in ";
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes in where the digits still to come are a multiple of three, but not in
        // front. 1234567 gets them before the 2 and the 5; a share of 0.0004 gives "1 in 2,500".
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            text += ',';
        }
        text += digits[at];
    }
    return text;
}

// Samples starts of one stage and, from the board of each, further deals. The result comes from
// settle, so a sample cut short is judged by the same formulas as a full one.
DealEstimate estimateDeals(const StageInputs& inputs, const MapLayout& layout,
                           const DealPlan& plan) {
    DealEstimate out;
    // At least one deal, because the tally divides by this number.
    const int dealsPerStart = std::max(plan.dealsPerStart, 1);
    auto board = std::make_unique<GameBoard>();
    DealTally tally;
    for (int start = 0; start < plan.starts; ++start) {
        // Each start has a seed of its own, so start number 12 is the same whether the sample
        // stops there or runs on.
        srand(plan.seed + static_cast<unsigned>(start));
        // The same inputs would fail again, so the sample ends. When it happens on the first
        // start, out.loaded is not set here.
        if (!board->initData(inputs, layout)) {
            break;
        }
        out.loaded = true;
        out.tiles = board->stageTiles;
        // A negative x from checkLink means no removable pair. This counts the board as initData
        // left it, before the sample deals it again.
        out.stuckStarts += board->checkLink().x < 0.0f ? 1 : 0;
        int none = 0;
        for (int deal = 0; deal < dealsPerStart; ++deal) {
            // Deals on the board of this start, so the shares measured within a start belong to
            // one set of pictures.
            board->dealFromBag();
            none += board->checkLink().x < 0.0f ? 1 : 0;
        }
        tally.add(dealsPerStart, none);
        // Drains after starts 64, 128 and so on, so that autoreleased objects do not pile up over
        // a long sample.
        if (start % 64 == 63) {
            engine::drainAutoreleasePool();
        }
        const int done = start + 1;
        // Looks early after 2 starts, the fewest that give a variance, and then after 40, 80 and
        // so on. The last start is left out, as the final settle covers it.
        if (plan.stopWhenClear && done < plan.starts && (done == 2 || done % 40 == 0)) {
            settle(tally, dealsPerStart, out);
            // Stops only when even the upper bound is at a quarter of the limit or below, so a
            // stage near the limit gets its full sample.
            if (out.stuckBound <= kMaxStuckRate / 4.0) {
                break;
            }
        }
    }
    // The board is destroyed before the pool is drained, so anything it autoreleases on the way
    // out goes as well.
    board.reset();
    engine::drainAutoreleasePool();
    settle(tally, dealsPerStart, out);
    return out;
}

// Lays the board out once for each screen and checks its tiles cell by cell. The grid rules do not
// depend on the screen and are checked on the first only; the rules about position are checked on
// all of them.
std::vector<std::string> validateLayout(const std::string& layoutName, const MapLayout& layout) {
    Collector out(layoutName + ".json");
    const int tiles = layout.tileCount();
    // Noted and passed over, so that the other faults of the layout still show in the same report.
    if (tiles % 2 != 0) {
        out.add(format("%d tiles", tiles),
                "the tile count must be even, or one tile has no partner");
    }
    auto board = std::make_unique<GameBoard>();
    for (const Screen& screen : kScreens) {
        StageInputs inputs;
        inputs.layoutName = layoutName;
        inputs.visibleWidth = screen.width;
        inputs.visibleHeight = screen.height;
        inputs.tallScreen = screen.tall;
        // A fixed seed makes the board the same on each screen and in each run of the check.
        srand(1);
        // Without a board there are no cells to look at, so this ends the check with what has been
        // found so far.
        if (!board->initData(inputs, layout)) {
            out.add("layout", "not playable");
            return out.take();
        }
        float bandBottom = 0.0f;
        float bandTop = 0.0f;
        bandOf(screen, bandBottom, bandTop);
        // Half of a 76 by 98 tile at the scale the board chose for this screen, so it can only be
        // read after initData.
        const float halfWidth = 38.0f * board->tileScale;
        const float halfHeight = 49.0f * board->tileScale;
        constexpr float kSlack = 0.01f;  // float rounding of a board that just fits
        // Compares addresses, which works because the loop variable is a reference into kScreens.
        // A copy would never match, and the grid rules would be skipped.
        const bool firstScreen = &screen == &kScreens[0];
        // Counts the tiles on each quarter cell, 50 by 50 for a layer, so it suits grids of up to
        // 25 rows and columns. Layer 1, sub-row 3, sub-column 4 is entry (50 + 3) × 50 + 4 = 2654.
        std::vector<int> quarters(static_cast<std::size_t>(board->mapLayers) * 50 * 50, 0);
        for (int l = 0; l < board->mapLayers; ++l) {
            for (int r = 0; r < board->mapRows; ++r) {
                for (int k = 0; k < board->mapCols; ++k) {
                    const int code = board->mapData[l * board->mapRows + r][k];
                    if (code == 0) {
                        continue;
                    }
                    // The board stacks its layers row after row, and so does the file when it
                    // gives a layer count: layer 2, row 3 of an 8-row map is mapdata[19]. Without
                    // a count the row within the layer is named, whichever layer it is.
                    const int fileRow = layout.layers > 0 ? l * board->mapRows + r : r;
                    const std::string cell = format(
                        "cell (column %d, row %d, layer %d; mapdata[%d][%d])", k, r, l, fileRow, k);
                    int dr = 0;
                    int dc = 0;
                    // A code without a footprint has no place to check either, so the cell is left
                    // after one line.
                    if (!footprintOffset(code, dr, dc)) {
                        if (firstScreen) {
                            out.add(cell, format("code %d is not one of 0..5", code));
                        }
                        continue;
                    }
                    if (firstScreen) {
                        // One line per tile and rule, naming the first quarter cell at fault.
                        std::string offGrid;
                        std::string overlap;
                        std::string floating;
                        // Visits the two by two quarter cells the tile covers, starting at its
                        // lower-left one.
                        for (int sr = 2 * r + dr; sr < 2 * r + dr + 2; ++sr) {
                            for (int sc = 2 * k + dc; sc < 2 * k + dc + 2; ++sc) {
                                const std::string quarter =
                                    format("quarter cell (sub-row %d, sub-column %d)", sr, sc);
                                // Tested before the arrays are touched, since a shifted tile on
                                // the edge gives a sub-row or sub-column outside them. The tile's
                                // other quarters are still checked.
                                if (sr < 0 || sr >= 2 * board->mapRows || sc < 0 ||
                                    sc >= 2 * board->mapCols) {
                                    offGrid = offGrid.empty() ? quarter : offGrid;
                                    continue;
                                }
                                int& owners =
                                    quarters[static_cast<std::size_t>((l * 50 + sr) * 50 + sc)];
                                // The first tile raises the count to 1 and the second to 2, so an
                                // overlap is reported once, at the tile that comes later in the
                                // scan.
                                if (++owners > 1 && overlap.empty()) {
                                    overlap = quarter;
                                }
                                // A tile must rest on covered quarters of the layer right below.
                                // The bottom layer has none and is exempt, which also keeps l - 1
                                // from going negative.
                                if (l > 0 && board->coverGrid[l - 1][sr][sc] == 0 &&
                                    floating.empty()) {
                                    floating = quarter;
                                }
                            }
                        }
                        if (!offGrid.empty()) {
                            out.add(cell,
                                    format("code %d reaches outside the grid at ", code) + offGrid);
                        }
                        if (!overlap.empty()) {
                            out.add(cell,
                                    format("overlaps another tile of layer %d at ", l) + overlap);
                        }
                        if (!floating.empty()) {
                            out.add(cell, "floats: " + floating +
                                              format(" of layer %d below it is open", l - 1));
                        }
                    }
                    // Asked of the board for each screen, as the place and scale of the tiles
                    // follow from the screen's inputs.
                    const GridPoint centre = board->tileScenePosition(code, k, r, l);
                    const float left = centre.x - halfWidth;
                    const float right = centre.x + halfWidth;
                    const float bottom = centre.y - halfHeight;
                    const float top = centre.y + halfHeight;
                    if (left < -kSlack || right > screen.width + kSlack) {
                        out.add(cell, format("on %s the tile spans x %.1f..%.1f, outside the "
                                             "screen 0..%.0f",
                                             screen.name, left, right, screen.width));
                    }
                    // The band is tighter than the screen: a tile may be fully visible and still
                    // fail here because a bar covers it.
                    if (bottom < bandBottom - kSlack || top > bandTop + kSlack) {
                        out.add(cell, format("on %s the tile spans y %.1f..%.1f, outside the "
                                             "board band %.0f..%.0f between the HUD bars",
                                             screen.name, bottom, top, bandBottom, bandTop));
                    }
                }
            }
        }
    }
    board.reset();
    engine::drainAutoreleasePool();
    return out.take();
}

// Works in three passes, each needing the one before: layouts first, then the catalogues that name
// them, then the deals of those that passed.
FolderReport validateFolder(const std::filesystem::path& folder) {
    FolderReport report;
    std::error_code error;
    std::vector<std::filesystem::path> catalogues;
    std::map<std::string, std::filesystem::path> layoutFiles;  // by layout name, sorted
    // Stepped by hand: the loop's own step throws when a folder fails half-way through.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        // Other text files in the folder are passed over, and so is anything that is neither a
        // catalogue nor a .json file.
        if (name.starts_with("llk_mode") && name.ends_with(".txt")) {
            catalogues.push_back(entry.path());
        } else if (name.ends_with(".json")) {
            // The 5 is the length of ".json", which leaves the name the catalogues use.
            layoutFiles[name.substr(0, name.size() - 5)] = entry.path();
        }
    }
    // A list broken off half-way would make existing layouts look missing, so nothing is checked
    // with it.
    if (error) {
        report.failures.push_back(folder.string() + ": cannot be listed (" + error.message() + ")");
        return report;
    }
    if (catalogues.empty()) {
        report.failures.push_back(folder.string() + ": no llk_mode*.txt catalogue");
    }
    // A directory is listed in no particular order; sorting keeps the report the same from run to
    // run.
    std::sort(catalogues.begin(), catalogues.end());

    // Only the layouts without a fault, by name. layoutFiles also keeps the faulty ones, which
    // lets the catalogue check tell a missing file from a failing one.
    std::map<std::string, MapLayout> playable;
    for (const auto& entry : layoutFiles) {
        const std::string& name = entry.first;
        const std::filesystem::path& path = entry.second;
        ++report.layouts;
        std::string text;
        if (!readFile(path, text)) {
            report.failures.push_back(name + ".json: cannot be read");
            continue;
        }
        const std::optional<MapLayout> layout =
            loadCapturing([&] { return parseMapLayout(name + ".json", text); }, report.failures);
        // The loader's own log line is already among the failures, so nothing is added here.
        if (!layout) {
            continue;
        }
        std::vector<std::string> faults = validateLayout(name, *layout);
        if (faults.empty()) {
            playable.emplace(name, *layout);
        }
        report.failures.insert(report.failures.end(), faults.begin(), faults.end());
    }

    // Each playable layout the catalogues name, with the levels that play it.
    std::map<std::string, std::set<int>> stageLevels;
    for (const auto& path : catalogues) {
        ++report.catalogues;
        const std::string fileName = path.filename().string();
        std::string text;
        if (!readFile(path, text)) {
            report.failures.push_back(fileName + ": cannot be read");
            continue;
        }
        const std::optional<Json::Value> levels =
            loadCapturing([&] { return parseLevelCatalogue(fileName, text); }, report.failures);
        if (!levels) {
            continue;
        }
        Collector out(fileName);
        for (Json::ArrayIndex level = 0; level < levels->size(); ++level) {
            const Json::Value& stages = (*levels)[level];
            for (Json::ArrayIndex stage = 0; stage < stages.size(); ++stage) {
                const std::string name = stages[stage].asString();
                // Gives the position both ways: leveldata[4][1] is the entry in the file, level 5,
                // stage 2 the numbers counted from 1.
                const std::string where = format("leveldata[%u][%u] (level %u, stage %u)", level,
                                                 stage, level + 1, stage + 1);
                if (layoutFiles.count(name) == 0) {
                    out.add(where, "names \"" + name + "\", but " + name + ".json does not exist");
                } else if (playable.count(name) == 0) {
                    out.add(where, "names \"" + name + "\", whose layout fails the checks above");
                } else {
                    // A set, so a level that names the same layout twice is dealt once, and the
                    // levels come out in order.
                    stageLevels[name].insert(static_cast<int>(level) + 1);
                }
            }
        }
        std::vector<std::string> faults = out.take();
        report.failures.insert(report.failures.end(), faults.begin(), faults.end());
    }

    // The picture count depends on the level, so each level playing a stage deals it.
    for (const auto& [name, levels] : stageLevels) {
        // at() finds the name, since only playable layouts were put into stageLevels.
        const MapLayout& layout = playable.at(name);
        std::vector<int> failing;
        DealEstimate worst;
        for (const int level : levels) {
            const DealEstimate estimate = estimateDeals(StageInputs{level, name}, layout);
            // Judged by the upper bound and not the estimate itself, so a stage passes only when
            // the sampling error leaves it within the limit too.
            if (estimate.stuckBound > kMaxStuckRate) {
                failing.push_back(level);
                // Keeps the failing level with the highest bound, whose figures stand for the
                // layout in the report.
                if (estimate.stuckBound > worst.stuckBound) {
                    worst = estimate;
                }
            }
        }
        if (failing.empty()) {
            continue;
        }
        // One line for a layout, naming all its failing levels but giving the numbers of the worst
        // alone. The text is built in parts because oneIn returns strings, which format cannot
        // take.
        report.failures.push_back(
            name + ".json: " + (failing.size() == 1 ? "level " : "levels ") + joinLevels(failing) +
            format(": %.1f %% of its deals leave no removable pair, so an estimated %.1e of its "
                   "starts (",
                   100.0 * worst.noPair, worst.stuckRate) +
            oneIn(worst.stuckRate) +
            format(") stay without one through the ten re-deals, up to %.1e within the "
                   "sampling error; at most %.0e (",
                   worst.stuckBound, kMaxStuckRate) +
            oneIn(kMaxStuckRate) + ") may");
    }
    return report;
}

}  // namespace levelcheck
