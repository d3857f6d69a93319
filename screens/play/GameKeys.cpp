// The play scene at the keyboard: a ring over the free tiles moved by the arrow keys, a
// key to tap the ringed tile, keys for the props and the pause, and the buttons of the
// panel over the board worked by Tab, the arrows and Enter. Every key acts as a tap where
// a finger would go, so it does exactly what that tap does, and nothing while that tap
// would do nothing (the stage banner, a panel covering the board).
#include <algorithm>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/LayoutReader.h"
#include "screens/play/Game.h"

namespace {

constexpr engine::Color4B kTileRingColour{255, 214, 64, 255};
constexpr float kTileRingThickness = 5.0f;
constexpr float kTileRingMargin = 3.0f;

// The visible child of the scene drawn last.
engine::Node* topChild(const engine::Scene* scene) {
    if (scene == nullptr) {
        return nullptr;
    }
    const auto& children = scene->getChildren();
    const auto top = std::find_if(children.rbegin(), children.rend(),
                                  [](const engine::Node* child) { return child->isVisible(); });
    return top == children.rend() ? nullptr : *top;
}

// Taps a widget of `root` by name when a finger could tap it now; false otherwise.
bool tapNamed(const engine::Node* root, const char* name) {
    const auto live = engine::ui::KeyboardFocus::focusable(root);
    const auto found = std::find_if(live.begin(), live.end(), [&](const engine::ui::Widget* w) {
        return w->getName() == name;
    });
    if (found == live.end()) {
        return false;
    }
    const engine::Size size = (*found)->getContentSize();
    engine::ui::KeyboardFocus::tapAt(
        (*found)->convertToWorldSpace({size.width / 2, size.height / 2}));
    return true;
}

float distanceSquared(engine::Vec2 a, engine::Vec2 b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

std::optional<engine::ui::FocusMove> arrowOf(engine::KeyCode key) {
    switch (key) {
        case engine::KeyCode::Left:
        case engine::KeyCode::Right:
        case engine::KeyCode::Up:
        case engine::KeyCode::Down:
            return engine::ui::focusMoveOf(key);
        default:
            return std::nullopt;
    }
}

}  // namespace

void Game::listenToKeys() {
    keyListener_ = engine::KeyListener::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key) { onKeyReleased(key); };
    engine::director().eventDispatcher().addListener(keyListener_.get(), this);
}

void Game::onKeyReleased(engine::KeyCode key) {
    if (hasLeft()) {
        return;
    }
    const bool back = key == engine::KeyCode::Back || key == engine::KeyCode::Backspace ||
                      key == engine::KeyCode::P;
    engine::Scene* scene = getScene();
    if (topChild(scene) != this) {
        // Something lies over the board: its buttons take the keys. A form of the host's
        // without buttons of ours answers its own keys.
        engine::Node* panel = engine::ui::KeyboardFocus::topmostScope(scene);
        if (panel == nullptr || panel == this) {
            return;
        }
        if (back) {
            tapNamed(panel, "_close");
        } else if (const auto move = engine::ui::focusMoveOf(key)) {
            keyboardFocus().move(panel, *move);
        } else if (key == engine::KeyCode::Return || key == engine::KeyCode::Space) {
            keyboardFocus().press(panel);
        }
        return;
    }
    keyboardFocus().clear();
    if (back) {
        tapNamed(gameLayout, "_pause");
    } else if (key == engine::KeyCode::R) {
        tapNamed(gameLayout, "_refresh");
    } else if (key == engine::KeyCode::B) {
        tapNamed(gameLayout, "_bomb");
    } else if (key == engine::KeyCode::M) {
        tapNamed(gameLayout, "_mirror");
    } else if (const auto move = arrowOf(key)) {
        moveTileFocus(*move);
    } else if (key == engine::KeyCode::Return || key == engine::KeyCode::Space) {
        keepTileFocus();
        if (focusedTile_ >= 0) {
            if (engine::Sprite* tile = tileSprite(focusedTile_)) {
                engine::ui::KeyboardFocus::tapAt(tile->convertToWorldSpace(
                    {tile->getContentSize().width / 2, tile->getContentSize().height / 2}));
            }
        }
    }
}

std::vector<int> Game::freeTiles() const {
    std::vector<int> free;
    for (int i = 0; i < cellCount(); ++i) {
        if (mapNodes[i]->imgid != 0 && tileSprite(i) != nullptr &&
            checkCanTouch(PointFromIndex(i))) {
            free.push_back(i);
        }
    }
    return free;
}

bool Game::moveTileFocus(engine::ui::FocusMove move) {
    if (!isPlaying) {
        return false;
    }
    keepTileFocus();
    const std::vector<int> free = freeTiles();
    if (free.empty()) {
        return false;
    }
    int target = -1;
    if (focusedTile_ < 0) {
        // The first press rings the free tile nearest the middle of the free ones.
        engine::Vec2 middle;
        for (const int i : free) {
            middle = middle + tileSprite(i)->getPosition();
        }
        middle = {middle.x / static_cast<float>(free.size()),
                  middle.y / static_cast<float>(free.size())};
        float best = 0.0f;
        for (const int i : free) {
            const float d = distanceSquared(tileSprite(i)->getPosition(), middle);
            if (target < 0 || d < best) {
                best = d;
                target = i;
            }
        }
    } else {
        std::vector<engine::Vec2> points;
        std::vector<int> cells;
        for (const int i : free) {
            if (i != focusedTile_) {
                points.push_back(tileSprite(i)->getPosition());
                cells.push_back(i);
            }
        }
        const int nearest = engine::ui::nearestInDirection(focusPoint_, points, move);
        if (nearest < 0) {
            return false;
        }
        target = cells[static_cast<std::size_t>(nearest)];
    }
    ringTile(target);
    return true;
}

void Game::ringTile(int index) {
    engine::Sprite* tile = tileSprite(index);
    if (tile == nullptr) {
        return;
    }
    if (!tileRing_) {
        tileRing_ = engine::ui::FocusRing::create(kTileRingColour, kTileRingThickness);
        addChild(tileRing_.get(), kTileRingZOrder);
    }
    focusedTile_ = index;
    focusPoint_ = tile->getPosition();
    tileRing_->surround(*tile, false, kTileRingMargin);
    tileRing_->setRotation(0.0f);
    tileRing_->setVisible(true);
}

void Game::keepTileFocus() {
    if (focusedTile_ < 0 || !tileRing_) {
        return;
    }
    engine::Sprite* tile = tileSprite(focusedTile_);
    const bool stillThere = isPlaying && tile != nullptr && mapNodes.size() > 0 &&
                            focusedTile_ < cellCount() && mapNodes[focusedTile_]->imgid != 0 &&
                            tile->getPosition() == focusPoint_;
    if (stillThere) {
        return;
    }
    // The ringed tile is gone (removed, or a new stage): the ring moves to the free tile
    // nearest where it was, or waits for the next stage.
    const std::vector<int> free = isPlaying ? freeTiles() : std::vector<int>{};
    if (free.empty()) {
        tileRing_->setVisible(false);
        return;
    }
    const auto nearest = std::min_element(free.begin(), free.end(), [&](int a, int b) {
        return distanceSquared(tileSprite(a)->getPosition(), focusPoint_) <
               distanceSquared(tileSprite(b)->getPosition(), focusPoint_);
    });
    ringTile(*nearest);
}
