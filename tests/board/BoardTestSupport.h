#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/GameBoard.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace boardtest {

// Rows are given layer by layer, each holding `cols` codes.
inline MapLayout makeLayout(int cols, int rows, int layers, std::vector<std::vector<int>> data) {
    MapLayout layout;
    layout.cols = cols;
    layout.rows = rows;
    layout.layers = layers;
    layout.mapdata = std::move(data);
    return layout;
}

// Collects every log line while it lives.
class LogCapture {
public:
    LogCapture() {
        engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
            lines.push_back(std::string(tag) + ": " + std::string(text));
        });
    }
    ~LogCapture() { engine::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;
};

// A board on the heap (it is large), built from inline layouts; checks on the way out that
// every cell object was released.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore_ = engine::Ref::liveObjects(); }
    void TearDown() override {
        board.reset();
        engine::drainAutoreleasePool();
        EXPECT_EQ(engine::Ref::liveObjects(), liveBefore_) << "cell objects leaked or freed twice";
    }

    // Builds the board; the layout must be playable.
    void build(const MapLayout& layout, int gameLevel = 1, unsigned seed = 1) {
        srand(seed);
        StageInputs inputs;
        inputs.gameLevel = gameLevel;
        inputs.layoutName = "test";
        ASSERT_TRUE(board->initData(inputs, layout));
        engine::drainAutoreleasePool();
    }

    GridPoint at(int col, int row, int layer) const {
        return {static_cast<float>(col), static_cast<float>(layer * board->mapRows + row)};
    }
    int indexAt(int col, int row, int layer) const {
        return board->indexFromPoint(at(col, row, layer));
    }
    MapNode& node(int col, int row, int layer) {
        return *board->mapNodes[indexAt(col, row, layer)];
    }
    void setPicture(int col, int row, int layer, int picture) {
        node(col, row, layer).imgid = picture;
    }
    // Every tile gets its own picture, so no pair exists until a test makes one.
    void makeAllPicturesDistinct() {
        int picture = 1;
        for (auto& cell : board->mapNodes) {
            if (cell->imgid != 0) {
                cell->imgid = picture;
                picture = picture % kPictureIds + 1;
            }
        }
    }
    std::vector<int> pictures() const {
        std::vector<int> out;
        for (const auto& cell : board->mapNodes) {
            out.push_back(cell->imgid);
        }
        return out;
    }

    std::unique_ptr<GameBoard> board = std::make_unique<GameBoard>();

private:
    std::int64_t liveBefore_ = 0;
};

}  // namespace boardtest
