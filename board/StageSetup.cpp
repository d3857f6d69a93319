// Stage setup: the time limit, the picture kinds, dealing and the re-deal.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/GameBoard.h"

namespace {
constexpr int kDealAttempts = 10;
}

void GameBoard::setTimeLimit(int tiles, int gameLevel) {
    timeLimit = static_cast<float>(tiles * (3.0 - (gameLevel * 0.05) * 0.05));
    timeLeft = timeLimit;
    stageTiles = tiles;
    levelTiles += tiles;
}

void GameBoard::chooseImgKinds(int tiles, int gameLevel) {
    const float kinds = std::ceil(static_cast<float>(tiles) / 5.0f) +
                        static_cast<float>(rand() % 2) + 3.0f + static_cast<float>(gameLevel / 100);
    imgKinds = static_cast<int>(kinds);
    // Below 1 only for a nonsensical level number; rand() % 0 must never happen.
    imgKinds = std::clamp(imgKinds, 1, kPictureIds);
}

std::vector<engine::RefPtr<MapNode>> GameBoard::dealTilePool(int tiles) {
    std::vector<engine::RefPtr<MapNode>> pool;
    pool.reserve(static_cast<std::size_t>(std::max(tiles, 0) + 1));
    for (int j = 0; j < tiles; j += 2) {
        int picture = j / 2 + 1;
        if (picture > imgKinds) {
            picture = rand() % imgKinds + 1;
        }
        for (int copy = 0; copy < 2; ++copy) {
            engine::RefPtr<MapNode> node = MapNode::create();
            if (!node) {
                // Out of memory: the board gets fewer tiles rather than a dangling one.
                return pool;
            }
            node->imgid = picture;
            pool.push_back(std::move(node));
        }
        imgCount[picture] += 2;
    }
    return pool;
}

void GameBoard::redealUntilPair() {
    if (checkLink().x >= 0.0f) {
        return;
    }
    for (int attempt = 0; attempt < kDealAttempts; ++attempt) {
        dealFromBag();
        if (checkLink().x >= 0.0f) {
            return;
        }
    }
}
