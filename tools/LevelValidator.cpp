#include "tools/LevelValidator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "game/GameBoard.h"

namespace levelcheck {
namespace {

constexpr std::size_t kMaxFailuresPerFile = 25;

// Footprint of a code as the lower-left quarter cell offset from (2 × row, 2 × column).
bool footprintOffset(int code, int& subRow, int& subCol) {
    static constexpr int kOffsets[6][2] = {{0, 0}, {0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    if (code < 1 || code > 5) {
        return false;
    }
    subRow = kOffsets[code][0];
    subCol = kOffsets[code][1];
    return true;
}

std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The board is centred in the band between the prop bar at the bottom and the top bar; a
// tile sticking out of it is drawn under the HUD.
void bandOf(const Screen& screen, float& bottom, float& top) {
    bottom = 225.0f + (screen.height * 0.5f - 640.0f) - (screen.tall ? 20.0f : 0.0f);
    top = bottom + (screen.tall ? 960.0f : 912.0f);
}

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(kMaxLevelFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return false;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

// Runs a loader, turning its log line into a failure.
template <class Load>
auto loadCapturing(Load&& load, std::vector<std::string>& failures) {
    std::vector<std::string> lines;
    engine::setLogSink([&lines](engine::LogLevel, std::string_view, std::string_view text) {
        lines.emplace_back(text);
    });
    auto result = load();
    engine::setLogSink({});
    failures.insert(failures.end(), lines.begin(), lines.end());
    return result;
}

}  // namespace

std::vector<std::string> validateLayout(const std::string& layoutName, const MapLayout& layout) {
    Collector out(layoutName + ".json");
    const int tiles = layout.tileCount();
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
        srand(1);
        if (!board->initData(inputs, layout)) {
            out.add("layout", "not playable");
            return out.take();
        }
        float bandBottom = 0.0f;
        float bandTop = 0.0f;
        bandOf(screen, bandBottom, bandTop);
        const float halfWidth = 38.0f * board->tileScale;
        const float halfHeight = 49.0f * board->tileScale;
        constexpr float kSlack = 0.01f;  // float rounding of a board that just fits
        const bool firstScreen = &screen == &kScreens[0];
        std::vector<int> quarters(static_cast<std::size_t>(board->mapLayers) * 50 * 50, 0);
        for (int l = 0; l < board->mapLayers; ++l) {
            for (int r = 0; r < board->mapRows; ++r) {
                for (int k = 0; k < board->mapCols; ++k) {
                    const int code = board->mapData[l * board->mapRows + r][k];
                    if (code == 0) {
                        continue;
                    }
                    const int fileRow = layout.layers > 0 ? l * board->mapRows + r : r;
                    const std::string cell = format(
                        "cell (column %d, row %d, layer %d; mapdata[%d][%d])", k, r, l, fileRow, k);
                    int dr = 0;
                    int dc = 0;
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
                        for (int sr = 2 * r + dr; sr < 2 * r + dr + 2; ++sr) {
                            for (int sc = 2 * k + dc; sc < 2 * k + dc + 2; ++sc) {
                                const std::string quarter =
                                    format("quarter cell (sub-row %d, sub-column %d)", sr, sc);
                                if (sr < 0 || sr >= 2 * board->mapRows || sc < 0 ||
                                    sc >= 2 * board->mapCols) {
                                    offGrid = offGrid.empty() ? quarter : offGrid;
                                    continue;
                                }
                                int& owners =
                                    quarters[static_cast<std::size_t>((l * 50 + sr) * 50 + sc)];
                                if (++owners > 1 && overlap.empty()) {
                                    overlap = quarter;
                                }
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
        if (name.starts_with("llk_mode") && name.ends_with(".txt")) {
            catalogues.push_back(entry.path());
        } else if (name.ends_with(".json")) {
            layoutFiles[name.substr(0, name.size() - 5)] = entry.path();
        }
    }
    if (error) {
        report.failures.push_back(folder.string() + ": cannot be listed (" + error.message() + ")");
        return report;
    }
    if (catalogues.empty()) {
        report.failures.push_back(folder.string() + ": no llk_mode*.txt catalogue");
    }
    std::sort(catalogues.begin(), catalogues.end());

    std::set<std::string> playable;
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
        if (!layout) {
            continue;
        }
        std::vector<std::string> faults = validateLayout(name, *layout);
        if (faults.empty()) {
            playable.insert(name);
        }
        report.failures.insert(report.failures.end(), faults.begin(), faults.end());
    }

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
                const std::string where = format("leveldata[%u][%u] (level %u, stage %u)", level,
                                                 stage, level + 1, stage + 1);
                if (layoutFiles.count(name) == 0) {
                    out.add(where, "names \"" + name + "\", but " + name + ".json does not exist");
                } else if (playable.count(name) == 0) {
                    out.add(where, "names \"" + name + "\", whose layout fails the checks above");
                }
            }
        }
        std::vector<std::string> faults = out.take();
        report.failures.insert(report.failures.end(), faults.begin(), faults.end());
    }
    return report;
}

}  // namespace levelcheck
