// The free-tile rule, the pair test, removing a tile and the pair scan.
#include <algorithm>
#include <array>

#include "game/GameBoard.h"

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
    if (node.type < 1 || node.type > 5) {
        return true;  // a tile without footprint blocks nothing and is never blocked
    }
    const int column = static_cast<int>(point.x);
    const int stackedRow = static_cast<int>(point.y);
    const int layer = stackedRow / mapRows;
    const int row = stackedRow % mapRows;
    const CodeProbes& probes = kProbes[static_cast<std::size_t>(node.type)];

    const auto open = [&](const std::array<QuarterCell, 2>& side) {
        return std::none_of(side.begin(), side.end(), [&](QuarterCell cell) {
            return occupied(layer, 2 * row + cell.subRow, 2 * column + cell.subCol);
        });
    };
    const bool covered = std::any_of(
        probes.above.begin(), probes.above.begin() + probes.aboveCount, [&](QuarterCell cell) {
            return occupied(layer + 1, 2 * row + cell.subRow, 2 * column + cell.subCol);
        });

    switch (probes.edge) {
        case EdgeRule::ColumnZeroFree:
            if (column == 0) {
                return true;
            }
            break;
        case EdgeRule::ColumnZeroAboveOnly:
            if (column == 0) {
                return !covered;
            }
            break;
        case EdgeRule::RowZeroAboveOnly:
            if (row == 0) {
                return !covered;
            }
            break;
        case EdgeRule::None:
            break;
    }
    const bool blocked = !open(probes.left) && !open(probes.right);
    return !blocked && !covered;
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
    for (int i = 0; i < cells; ++i) {
        const int picture = mapNodes[i]->imgid;
        if (picture == 0) {
            continue;
        }
        if (picture < 0 || picture > kPictureIds) {
            return checkLinkByPairs();  // never dealt; keep the rule exact anyway
        }
        if (secondLowest[picture] >= 0) {
            continue;
        }
        if (!checkCanTouch(PointFromIndex(i))) {
            continue;
        }
        (lowest[picture] < 0 ? lowest[picture] : secondLowest[picture]) = i;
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
