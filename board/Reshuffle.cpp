// Reshuffling the pictures of the board, and the pair the forced removal takes.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "board/GameBoard.h"

namespace {
constexpr int kShuffleAttempts = 10;
}

// The bag holds the ids 1..imgKinds in ascending order, each imgCount[id] times, and a drawn
// entry leaves it with the rest keeping their order; so the bag stays sorted and entry n is
// found from the counts alone.
void GameBoard::dealFromBag() {
    std::array<int, kPictureIds + 1> bag{};
    const int kinds = std::min(imgKinds, kPictureIds);
    int bagSize = 0;
    for (int picture = 1; picture <= kinds; ++picture) {
        bag[picture] = std::max(imgCount[picture], 0);
        bagSize += bag[picture];
    }
    for (const engine::RefPtr<MapNode>& node : mapNodes) {
        if (node->imgid == 0) {
            continue;
        }
        if (bagSize == 0) {
            return;  // counts out of step with the board: leave the rest as they are
        }
        int entry = rand() % bagSize;
        int picture = 1;
        while (entry >= bag[picture]) {
            entry -= bag[picture];
            ++picture;
        }
        node->imgid = picture;
        --bag[picture];
        --bagSize;
    }
}

bool GameBoard::reshuffleUntilPair() {
    for (int attempt = 0; attempt < kShuffleAttempts; ++attempt) {
        dealFromBag();
        if (checkLink().x >= 0.0f) {
            return true;
        }
    }
    return false;
}

GridPoint GameBoard::strictClearTwoPair() const {
    std::array<int, kPictureIds + 1> lowest;
    std::array<int, kPictureIds + 1> count{};
    lowest.fill(-1);
    int highest = -1;
    const int cells = cellCount();
    for (int i = 0; i < cells; ++i) {
        const int picture = mapNodes[i]->imgid;
        if (picture == 0) {
            continue;
        }
        if (picture < 0 || picture > kPictureIds) {
            highest = -2;  // never dealt; fall back to the plain search below
            break;
        }
        if (count[picture]++ == 0) {
            lowest[picture] = i;
        } else {
            highest = i;
        }
    }
    if (highest >= 0) {
        return {static_cast<float>(highest), static_cast<float>(lowest[mapNodes[highest]->imgid])};
    }
    if (highest == -1) {
        return {-1.0f, -1.0f};
    }
    GridPoint pair{-1.0f, -1.0f};
    for (int i = 0; i < cells; ++i) {
        const int picture = mapNodes[i]->imgid;
        for (int j = 0; picture != 0 && j < cells; ++j) {
            if (j != i && mapNodes[j]->imgid == picture) {
                pair = {static_cast<float>(i), static_cast<float>(j)};
                break;
            }
        }
    }
    return pair;
}
