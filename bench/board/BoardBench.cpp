// The pair scan and the reshuffle on the largest legal board (15 columns, 100 stacked
// rows), for the board's scan and for the plain double loop over ordered pairs of cells.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "board/GameBoard.h"
#include "engine/core/Ref.h"

namespace {

// Five layers of 20 rows; `filledRows` rows of each layer hold a full row of tiles.
MapLayout largestLayout(int filledRows) {
    MapLayout layout;
    layout.cols = 15;
    layout.rows = 20;
    layout.layers = 5;
    for (int j = 0; j < 100; ++j) {
        layout.mapdata.emplace_back(15, j % 20 < filledRows ? 1 : 0);
    }
    return layout;
}

std::unique_ptr<GameBoard> buildBoard(const MapLayout& layout) {
    auto board = std::make_unique<GameBoard>();
    srand(1);
    StageInputs inputs;
    inputs.gameLevel = 150;
    inputs.layoutName = "largest";
    if (!board->initData(inputs, layout)) {
        std::abort();
    }
    engine::drainAutoreleasePool();
    return board;
}

// A freshly dealt board of 1500 tiles: 40 free tiles on the top layer, 36 pictures.
std::unique_ptr<GameBoard> freshBoard() {
    return buildBoard(largestLayout(20));
}

// 18 filled rows per layer leave 36 free tiles; giving them 36 different pictures leaves
// no removable pair, so every scan visits the whole board.
std::unique_ptr<GameBoard> deadlockedBoard() {
    auto board = buildBoard(largestLayout(18));
    int picture = 1;
    for (int i = 0; i < board->cellCount(); ++i) {
        if (board->mapNodes[i]->imgid != 0 && board->checkCanTouch(board->PointFromIndex(i))) {
            board->mapNodes[i]->imgid = picture++;
        }
    }
    if (picture != 37 || board->checkLink().x >= 0) {
        std::abort();
    }
    return board;
}

template <GridPoint (GameBoard::*Scan)() const>
void scanBenchmark(benchmark::State& state, std::unique_ptr<GameBoard> board) {
    for (auto _ : state) {
        benchmark::DoNotOptimize((board.get()->*Scan)());
    }
    state.counters["cells"] = board->cellCount();
}

void BM_ScanFresh_Board(benchmark::State& state) {
    scanBenchmark<&GameBoard::checkLink>(state, freshBoard());
}
void BM_ScanFresh_DoubleLoop(benchmark::State& state) {
    scanBenchmark<&GameBoard::checkLinkByPairs>(state, freshBoard());
}
void BM_ScanNoPair_Board(benchmark::State& state) {
    scanBenchmark<&GameBoard::checkLink>(state, deadlockedBoard());
}
void BM_ScanNoPair_DoubleLoop(benchmark::State& state) {
    scanBenchmark<&GameBoard::checkLinkByPairs>(state, deadlockedBoard());
}

// The most a reshuffle asks of the board: ten bag deals with a scan after each, and the
// scan after the redraw. Each iteration starts again from the deadlocked pictures.
template <GridPoint (GameBoard::*Scan)() const>
void reshuffleBenchmark(benchmark::State& state) {
    auto board = deadlockedBoard();
    std::vector<int> pictures;
    for (const auto& cell : board->mapNodes) {
        pictures.push_back(cell->imgid);
    }
    srand(2);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            board->mapNodes[i]->imgid = pictures[i];
        }
        state.ResumeTiming();
        for (int attempt = 0; attempt < 10; ++attempt) {
            board->dealFromBag();
            benchmark::DoNotOptimize((board.get()->*Scan)());
        }
        benchmark::DoNotOptimize((board.get()->*Scan)());
    }
}

void BM_ReshuffleTenAttempts_Board(benchmark::State& state) {
    reshuffleBenchmark<&GameBoard::checkLink>(state);
}
void BM_ReshuffleTenAttempts_DoubleLoop(benchmark::State& state) {
    reshuffleBenchmark<&GameBoard::checkLinkByPairs>(state);
}

void BM_BuildLargestBoard(benchmark::State& state) {
    const MapLayout layout = largestLayout(20);
    auto board = std::make_unique<GameBoard>();
    StageInputs inputs;
    inputs.gameLevel = 150;
    srand(3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board->initData(inputs, layout));
        engine::drainAutoreleasePool();
    }
}

BENCHMARK(BM_ScanFresh_Board)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanFresh_DoubleLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanNoPair_Board)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanNoPair_DoubleLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReshuffleTenAttempts_Board)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReshuffleTenAttempts_DoubleLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildLargestBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
