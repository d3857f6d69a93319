// Feeds any text to both level-file loaders. A layout that loads is built into a board,
// dealt, and played out pair by pair with the scan, the reshuffle and the forced removal,
// checking the board's invariants on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "board/GameBoard.h"
#include "board/LevelFiles.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace {

// Aborts in every build, unlike assert, which NDEBUG removes; the fuzzer records the abort as a
// crash.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

int tilesOnBoard(const GameBoard& board) {
    int tiles = 0;
    for (const auto& cell : board.mapNodes) {
        // An imgid of 0 marks an empty cell.
        tiles += cell->imgid != 0 ? 1 : 0;
    }
    return tiles;
}

void removePair(GameBoard& board, GridPoint pair) {
    // The pair is not a coordinate: x and y each hold the index of one cell.
    const GridPoint first = board.PointFromIndex(static_cast<int>(pair.x));
    const GridPoint second = board.PointFromIndex(static_cast<int>(pair.y));
    const int picture = board.getImgidByPoint(first);
    // The range test also guards the index into imgCount below.
    check(picture >= 1 && picture <= kPictureIds && picture == board.getImgidByPoint(second));
    board.imgCount[picture] -= 2;
    board.clearNode(first);
    board.clearNode(second);
    ++board.clearedPairs;
}

void playOut(GameBoard& board, const MapLayout& layout, std::size_t size) {
    // Seeded from the input's size, so the same input draws the same rand() sequence again.
    srand(static_cast<unsigned>(size));
    StageInputs inputs;
    // The size picks the stage settings. Size 15 gives level 16, the named layout and a 960x1280
    // screen; size 10 gives level 11, "fuzz" and 720x1560, as the test for 5 counts only when the
    // screen is not tall.
    inputs.gameLevel = 1 + static_cast<int>(size % 300);
    inputs.layoutName = size % 3 == 0 ? "9x8_0_1" : "fuzz";
    inputs.tallScreen = size % 2 == 0;
    inputs.visibleWidth = inputs.tallScreen ? 720.0f : (size % 5 == 0 ? 960.0f : 720.0f);
    inputs.visibleHeight = inputs.tallScreen ? 1560.0f : 1280.0f;
    check(board.initData(inputs, layout));  // a layout the loader accepted must build
    check(board.cellCount() == board.mapCols * board.mapRows * board.mapLayers);
    check(tilesOnBoard(board) == layout.tileCount());
    check(board.stageTiles == layout.tileCount());
    check(board.tileScale > 0.0f && board.tileScale <= 1.3f);

    const bool small = board.cellCount() <= 200;
    // At most 64 pairs are removed, so a board of more than 128 tiles is left unfinished.
    for (int step = 0; step < 64 && tilesOnBoard(board) > 0; ++step) {
        GridPoint pair = board.checkLink();
        if (small) {
            // Both searches must agree on the very same pair, or both find none.
            check(pair == board.checkLinkByPairs());
        }
        // A negative x means no pair. Only then is the board reshuffled; if that fails a pair is
        // forced, and if it succeeds the next branch scans again.
        if (pair.x < 0.0f && !board.reshuffleUntilPair()) {
            pair = board.strictClearTwoPair();
            if (pair.x < 0.0f) {
                break;  // a lone tile of an odd layout
            }
        } else if (pair.x < 0.0f) {
            pair = board.checkLink();
        } else {
            check(board.canClearTwo(board.PointFromIndex(static_cast<int>(pair.x)),
                                    board.PointFromIndex(static_cast<int>(pair.y))));
        }
        removePair(board, pair);
    }
    // Points off the board never reach outside the arrays.
    for (GridPoint p : {GridPoint{-1, -1}, GridPoint{static_cast<float>(board.mapCols), 0},
                        GridPoint{0, static_cast<float>(board.mapRows * board.mapLayers)},
                        GridPoint{-1000, -1000}}) {
        // With 9 columns, x runs from 0 to 8, so 9 is the first point outside. Layers are stacked
        // along y, which ends at rows times layers.
        check(!board.checkCanTouch(p));
        check(board.isEmptyNode(p));
        board.clearNode(p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    // One board serves all inputs, so initData must clear what the last one left; stale tiles
    // would fail the count in playOut.
    static const auto board = std::make_unique<GameBoard>();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto levels = parseLevelCatalogue("llk_mode1.txt", text)) {
        check(levels->isArray() && !levels->empty());
        for (Json::ArrayIndex level = 0; level < levels->size(); ++level) {
            // Stage numbers start at 1 while the array starts at 0.
            const std::string name = stageLayoutName(*levels, static_cast<int>(level) + 1, 0);
            check(isPlainLayoutName(name));
        }
    }
    if (const auto layout = parseMapLayout("fuzz.json", text)) {
        check(layoutFault(*layout).empty());
        playOut(*board, *layout, size);
    }
    // No main loop runs here, so the pool is drained by hand or its objects would pile up from
    // input to input.
    engine::drainAutoreleasePool();
    return 0;
}
