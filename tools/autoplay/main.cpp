// autoplay: plays every shipped level with the fast, average and slow player models and
// writes the balance report (Markdown) and its figures (CSV, for tools/plot_balance.py).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/autoplay/Autoplay.h"

namespace {

std::string usage() {
    return "usage: autoplay [--levels A-B] [--models fast,average,slow] [--seed S] [--deals N]\n"
           "                [--assets DIR] [--out FILE.md] [--csv FILE.csv]\n"
           "Plays levels A to B (default: all) of game mode 1 with each model, dealt from seed S\n"
           "(default 1), deals every stage layout from N seeds (default " +
           std::to_string(autoplay::kSurveyStarts) + "; 0 skips it), each start's\npictures " +
           std::to_string(autoplay::kSurveyDealsPerStart) +
           " times more, and writes the report to FILE.md (default: standard\n"
           "output) and the per-level figures to FILE.csv. DIR is the asset folder (default:\n"
           "the shipped one).\n";
}

// True only when the whole text is one number that fits an int. For "12x" from_chars stops at the
// x, so last differs from end and the answer is false, though value already holds 12. Empty text,
// a leading space or a plus sign fails too. Callers have to drop value when this answers false.
bool parseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

struct Options {
    int first = 1;
    int last = 0;  // 0: the catalogue's last level
    std::vector<autoplay::PlayerModel> models = autoplay::standardModels();
    int seed = 1;
    int deals = autoplay::kSurveyStarts;
    std::string assets = ORCHARD_ASSET_DIR;
    std::string out;
    std::string csv;
};

// Replaces the list rather than adding to it, so the defaults are gone even when a name is
// unknown. "fast,slow" is cut at the comma into "fast" and the rest "slow", whose end leaves
// nothing more to read. A comma at the very end is accepted, empty text is not, and a name given
// twice is played twice.
bool parseModels(std::string_view text, std::vector<autoplay::PlayerModel>& models) {
    models.clear();
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string name(text.substr(0, comma));
        const autoplay::PlayerModel* model = autoplay::findModel(name);
        if (model == nullptr) {
            return false;
        }
        models.push_back(*model);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return !models.empty();
}

// Takes "7" as levels 7 to 7 and "3-8" as a range. "5-" and "-5" fail because one side of the dash
// is empty. The upper end is held against the catalogue in main, once the session knows how many
// levels there are.
bool parseLevels(std::string_view text, int& first, int& last) {
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) {
        // The comma expression sets last only after first has passed both tests, then yields true.
        return parseInt(text, first) && first >= 1 && ((last = first), true);
    }
    return parseInt(text.substr(0, dash), first) && parseInt(text.substr(dash + 1), last) &&
           first >= 1 && last >= first;
}

// Empty on success, else what is wrong.
std::string parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Options come in pairs, so a name in last place is refused before anyone asks whether it
        // is known.
        if (i + 1 >= argc) {
            return "missing value after " + std::string(arg);
        }
        const std::string_view value = argv[++i];
        // The empty branches are complete: the parser called in the condition has already stored
        // the value. A bad value makes its condition false and falls through to the last else,
        // just as an unknown name does. When an option is repeated, the later one wins.
        if (arg == "--levels" && parseLevels(value, options.first, options.last)) {
        } else if (arg == "--models" && parseModels(value, options.models)) {
        } else if (arg == "--seed" && parseInt(value, options.seed) && options.seed >= 0) {
        } else if (arg == "--deals" && parseInt(value, options.deals) && options.deals >= 0) {
        } else if (arg == "--assets" && !value.empty()) {
            options.assets = value;
        } else if (arg == "--out" && !value.empty()) {
            options.out = value;
        } else if (arg == "--csv" && !value.empty()) {
            options.csv = value;
        } else {
            return "bad option " + std::string(arg) + " " + std::string(value);
        }
    }
    return {};
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes what is still buffered, so the test must follow it to catch a disk that
    // filled up. A failed open also leaves the stream in its failed state until here.
    file.close();
    if (!file) {
        std::fprintf(stderr, "autoplay: %s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    Options options;
    // Exit code 2 stands for a wrong command line, 1 for assets or output that failed.
    if (const std::string error = parse(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "autoplay: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    autoplay::Session session(options.assets);
    if (!session.ready()) {
        std::fprintf(stderr, "autoplay: %s\n", session.error().c_str());
        return 1;
    }
    const int last = options.last == 0 ? session.levelCount() : options.last;
    if (last > session.levelCount()) {
        std::fprintf(stderr, "autoplay: the catalogue has %d levels, not %d\n",
                     session.levelCount(), last);
        return 2;
    }
    autoplay::Report report;
    // The parser refuses negative seeds, so the cast keeps the number.
    report.seed = static_cast<unsigned>(options.seed);
    report.models = options.models;
    for (int level = options.first; level <= last; ++level) {
        for (const autoplay::PlayerModel& model : options.models) {
            const autoplay::LevelRun run = session.play(level, model, report.seed);
            // Progress goes to stderr, since stdout may carry the report itself.
            std::fprintf(stderr,
                         "level %3d %-7s %4d tiles %7.1f s %.2f s/tile %s %d stars, %d re-deals, "
                         "%d forced, %d props, %d missed taps%s\n",
                         level, model.name.c_str(), run.tiles, run.playedTime, run.secondsPerTile(),
                         run.won ? "won " : "lost", run.stars, run.reshuffles, run.forcedRemovals,
                         run.propsUsed, run.missedTaps,
                         run.loaded ? "" : " (a stage did not load)");
            report.runs.push_back(run);
        }
    }
    if (options.deals > 0) {
        report.deals = session.surveyDeals(options.deals, report.seed);
    }
    const std::string text = autoplay::markdown(report);
    if (options.out.empty()) {
        std::fputs(text.c_str(), stdout);
    } else if (!writeFile(options.out, text)) {
        return 1;
    }
    // Reached only once the report is out; a report that cannot be written leaves the CSV
    // unwritten.
    if (!options.csv.empty() && !writeFile(options.csv, autoplay::csv(report))) {
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr,
                 "autoplay: %zu runs in %.1f s; %zu levels miss the fast goal, %zu the slow "
                 "goal\n",
                 report.runs.size(), seconds, autoplay::levelsMissingFastGoal(report).size(),
                 autoplay::levelsMissingSlowGoal(report).size());
    return 0;
}
