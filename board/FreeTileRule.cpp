// The free-tile rule, the pair test, removing a tile and the pair scan.
#include <algorithm>
#include <array>

#include "board/GameBoard.h"

namespace {

struct QuarterCell {
    int subRow;  // relative to 2 × row
    int subCol;  // relative to 2 × column
};

enum class EdgeRule { None, ColumnZeroAboveOnly, ColumnZeroFree, RowZeroAboveOnly };

// For each code: the quarter cells beside the tile in its own layer, and those of the layer
// above that cover it.
struct CodeProbes {
    std::array<QuarterCell, 2> left;
    std::array<QuarterCell, 2> right;
    int aboveCount;
    std::array<QuarterCell, 4> above;
    EdgeRule edge;
};

constexpr std::array<CodeProbes, 6> kProbes = {{
    {},  // code 0 holds no tile
    {{{{0, -1}, {1, -1}}},
     {{{0, 2}, {1, 2}}},
     4,
     {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
     EdgeRule::ColumnZeroAboveOnly},
    {{{{0, -2}, {1, -2}}},
     {{{0, 1}, {1, 1}}},
     4,
     {{{0, -1}, {0, 0}, {1, -1}, {1, 0}}},
     EdgeRule::ColumnZeroFree},
    {{{{0, 0}, {1, 0}}}, {{{0, 3}, {1, 3}}}, 4, {{{0, 1}, {0, 2}, {1, 1}, {1, 2}}}, EdgeRule::None},
    // Half a row down or up: the test above looks at one diagonal of the footprint.
    {{{{-1, -1}, {0, -1}}},
     {{{-1, 2}, {0, 2}}},
     2,
     {{{-1, 0}, {0, 1}}},
     EdgeRule::RowZeroAboveOnly},
    {{{{1, -1}, {2, -1}}}, {{{1, 2}, {2, 2}}}, 2, {{{1, 0}, {2, 1}}}, EdgeRule::None},
}};

}  // namespace

bool GameBoard::checkCanTouch(GridPoint point) const {
    if (!(point.x >= 0.0f && point.x < static_cast<float>(mapCols))) {
        return false;
    }
    // Rows above or below the stack hold no tile.
    if (!(point.y >= 0.0f && point.y < static_cast<float>(mapRows * mapLayers))) {
        return false;
    }
    const int index = indexFromPoint(point);
    if (index < 0 || index >= cellCount()) {
        return false;
    }
    const MapNode& node = *mapNodes[index];
    if (node.imgid == 0) {
        return false;
    }
    const int stackedRow = static_cast<int>(point.y);
    return tileIsFree(node.type, static_cast<int>(point.x), stackedRow % mapRows,
                      stackedRow / mapRows);
}

// The cover test comes first: most tiles of a stack are covered, and it settles them.
bool GameBoard::tileIsFree(int code, int column, int row, int layer) const {
    if (code < 1 || code > 5) {
        return true;  // a tile without footprint blocks nothing and is never blocked
    }
    const CodeProbes& probes = kProbes[static_cast<std::size_t>(code)];
    if (probes.edge == EdgeRule::ColumnZeroFree && column == 0) {
        return true;
    }
    const int subRow = 2 * row;
    const int subCol = 2 * column;
    for (int i = 0; i < probes.aboveCount; ++i) {
        if (occupied(layer + 1, subRow + probes.above[i].subRow, subCol + probes.above[i].subCol)) {
            return false;
        }
    }
    if ((probes.edge == EdgeRule::ColumnZeroAboveOnly && column == 0) ||
        (probes.edge == EdgeRule::RowZeroAboveOnly && row == 0)) {
        return true;
    }
    const auto open = [&](const std::array<QuarterCell, 2>& side) {
        return !occupied(layer, subRow + side[0].subRow, subCol + side[0].subCol) &&
               !occupied(layer, subRow + side[1].subRow, subCol + side[1].subCol);
    };
    return open(probes.left) || open(probes.right);
}

bool GameBoard::canClearTwo(GridPoint first, GridPoint second) const {
    if (getImgidByPoint(first) != getImgidByPoint(second)) {
        return false;
    }
    return checkCanTouch(first) && checkCanTouch(second);
}

void GameBoard::clearNode(GridPoint point) {
    if (!(point.x >= 0.0f && point.x < static_cast<float>(mapCols)) ||
        !(point.y >= 0.0f && point.y < static_cast<float>(mapRows * mapLayers))) {
        return;
    }
    const int index = indexFromPoint(point);
    if (index < 0 || index >= cellCount()) {
        return;
    }
    MapNode& node = *mapNodes[index];
    const int code = node.type;
    node.imgid = 0;
    node.type = 0;
    const int stackedRow = static_cast<int>(point.y);
    markFootprint(code, static_cast<int>(point.x), stackedRow % mapRows, stackedRow / mapRows, 0);
}

// A pair is removable when both tiles are free and show the same picture, so the double loop
// reports the lowest free tile whose picture has a second free tile, with that second tile.
// One pass finds the two lowest free tiles of every picture.
GridPoint GameBoard::checkLink() const {
    std::array<int, kPictureIds + 1> lowest;
    std::array<int, kPictureIds + 1> secondLowest;
    lowest.fill(-1);
    secondLowest.fill(-1);
    const int cells = cellCount();
    int column = 0;
    int row = 0;
    int layer = 0;
    for (int i = 0; i < cells; ++i) {
        const MapNode& node = *mapNodes[i];
        const int picture = node.imgid;
        if (picture != 0) {
            if (picture < 0 || picture > kPictureIds) {
                return checkLinkByPairs();  // never dealt; keep the rule exact anyway
            }
            if (secondLowest[picture] < 0 && tileIsFree(node.type, column, row, layer)) {
                (lowest[picture] < 0 ? lowest[picture] : secondLowest[picture]) = i;
            }
        }
        if (++column == mapCols) {
            column = 0;
            if (++row == mapRows) {
                row = 0;
                ++layer;
            }
        }
    }
    int best = -1;
    for (int picture = 1; picture <= kPictureIds; ++picture) {
        if (secondLowest[picture] >= 0 && (best < 0 || lowest[picture] < lowest[best])) {
            best = picture;
        }
    }
    if (best < 0) {
        return {-1.0f, -1.0f};
    }
    return {static_cast<float>(lowest[best]), static_cast<float>(secondLowest[best])};
}

GridPoint GameBoard::checkLinkByPairs() const {
    const int cells = cellCount();
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            if (j == i) {
                continue;
            }
            const int picture = mapNodes[i]->imgid;
            if (picture != 0 && picture == mapNodes[j]->imgid &&
                canClearTwo(PointFromIndex(i), PointFromIndex(j))) {
                return {static_cast<float>(i), static_cast<float>(j)};
            }
        }
    }
    return {-1.0f, -1.0f};
}
