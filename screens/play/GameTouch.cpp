// The player's hand on the board: picking tiles, removing pairs, the combo, and the pair
// that flies together, bursts and drops off the screen.
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/media/Armature.h"
#include "engine/media/ParticleSystem.h"
#include "screens/Shake.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace {

// Turns touches on the board into a selection or a removed pair, and animates the result. The
// cells, the score and the pair count change at once, while the sprites go on flying and remove
// themselves at the end. A flying tile gets tag 0, so tileSprite no longer finds it and it cannot
// be removed twice. strictClearTwo removes a pair without a touch for the bomb and the reshuffle,
// and leaves checkWin to its caller.
constexpr char kSelectSound[] = "link_dianji.mp3";
constexpr char kPairSound[] = "link_diaji_ok.mp3";
constexpr char kMeetSound[] = "link_zhuang_ok.mp3";
constexpr char kSelectEffect[] = "xuanzhong_1";
constexpr char kSelectMovement[] = "chumo";
constexpr char kBurstEffect[] = "duipeng";
constexpr char kBurstMovement[] = "Animation1";
constexpr char kBurstParticles[] = "jiesuan_xingxing.plist";
// A removed tile's shards, larger: the bomb's blast.
constexpr char kBlastEffect[] = "xiaochutexiao";
constexpr float kBlastScale = 1.4f;
constexpr float kSelectEffectLife = 0.3f;
constexpr float kFlyTime = 0.5f;
constexpr float kFadeTime = 0.4f;
constexpr int kFlyingOpacity = 147;
constexpr float kRise = 100.0f;
constexpr float kRiseTime = 0.3f;
constexpr float kDropY = -310.0f;
constexpr float kDropTime = 0.6f;
constexpr float kEaseRate = 2.0f;
constexpr float kParticleLife = 1.0f;
// Half the cell pitch before the tile scale.
constexpr float kHalfPitch = 38.0f;

// Zero counts as positive, so the result is never 0 and can always serve as a direction.
float signOf(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

// Null when the cell has no tile or its tile is already flying; callers must allow for it.
engine::Sprite* Game::tileSprite(int index) const {
    return dynamic_cast<engine::Sprite*>(getChildByTag(index + kTileTagBase));
}

// Returns true only when the touch selected a tile or completed a pair. The point must be on the
// board and filled before it is asked whether the tile is free. Touching the selected tile again
// changes nothing.
bool Game::onBoardTouchBegan(engine::Touch* touch) {
    if (!isPlaying) {
        return false;
    }
    const GridPoint p = pointOfView(touch->getLocation());
    if (!isValiableNode(p) || isEmptyNode(p)) {
        return false;
    }
    if (!checkCanTouch(p)) {
        // Ignored as the rule says, but visibly, so the player knows the tap was heard.
        screens::shake(tileSprite(indexFromPoint(p)));
        return false;
    }
    if (isSamePoints(p, selectedPoint)) {
        return false;
    }
    const int i = indexFromPoint(p);
    // During the tutorial only the hinted tile is accepted, and a wrong one just pulses the hand.
    // The first correct touch moves the hand on, the second takes it away and ends the tutorial,
    // after which the ordinary selection below still runs.
    if (hintStep == 1) {
        if (i != hintFirst) {
            pulseHintHand();
            return false;
        }
        hintStep = 2;
        pointHintHandAt(hintSecond);
        keepHintLine();
    } else if (hintStep == 2) {
        if (i != hintSecond) {
            pulseHintHand();
            return false;
        }
        if (hintHand) {
            hintHand->removeFromParent();
            hintHand.reset();
        }
        hintStep = 0;
        keepHintLine();
    }

    engine::Sprite* newTile = tileSprite(i);
    setFruitSelected(i);
    GameManage::playSoundEffect(kSelectSound);
    // A selectedPoint off the board, such as (-1000, -1000), means that nothing is selected.
    if (!isValiableNode(selectedPoint)) {
        selectedPoint = p;
        return true;
    }
    const int oldIndex = indexFromPoint(selectedPoint);
    engine::Sprite* oldTile = tileSprite(oldIndex);
    // The two do not link, so the newly touched tile becomes the selection in place of the old
    // one.
    if (!canClearTwo(selectedPoint, p)) {
        setFruitUnSelected(oldIndex);
        selectedPoint = p;
        return true;
    }

    GameManage::playSoundEffect(kPairSound);
    const int picture = getImgidByPoint(selectedPoint);
    if (picture > 0 && picture <= kPictureIds) {
        imgCount[picture] -= 2;
    }
    clearNode(selectedPoint);
    clearNode(p);
    // Must come before showScore, because the combo bonus is added to the total without redrawing
    // the label.
    showComboEffect(p);
    showTwoCrush(oldTile, newTile);
    selectedPoint = {-1000.0f, -1000.0f};
    GameManage::TotalScore += kPairScore;
    showScore();
    clearedPairs += 1;
    checkWin();
    return true;
}

void Game::showScore() {
    if (scoreLabel != nullptr) {
        scoreLabel->setString(std::to_string(GameManage::TotalScore));
    }
}

// The sparkle is a child of the tile and removes itself after 0.3 seconds; the selected frame
// stays until it is changed back.
void Game::setFruitSelected(int index) {
    engine::Sprite* tile = tileSprite(index);
    if (tile == nullptr) {
        return;
    }
    screens::stopShaking(tile);
    tile->setSpriteFrame("icon_over.png");
    engine::Armature* sparkle = engine::Armature::create(kSelectEffect);
    const engine::Size size = tile->getContentSize();
    sparkle->setPosition(size.width / 2, size.height / 2);
    tile->addChild(sparkle);
    sparkle->getAnimation()->play(kSelectMovement);
    sparkle->runAction(engine::Sequence::create(engine::DelayTime::create(kSelectEffectLife),
                                                engine::RemoveSelf::create()));
}

void Game::setFruitUnSelected(int index) {
    if (engine::Sprite* tile = tileSprite(index)) {
        tile->setSpriteFrame("icon_ground.png");
    }
}

// The bonus and the label use the count before this pair. The first pair earns nothing, the second
// kComboBonus with the label at 1, the third twice that with the label at 2. Each pair also
// restarts the combo window. Pairs removed by strictClearTwo do not pass here.
void Game::showComboEffect(GridPoint) {
    const int before = comboCount;
    comboTime = kComboWindow;
    comboCount = before + 1;
    if (before + 1 > 1) {
        GameManage::TotalScore += kComboBonus * before;
        if (comboLabel != nullptr) {
            comboLabel->setString(std::to_string(before));
        }
    }
}

// Sends both tiles on curves to the midpoint, where they meet side by side, rise and drop below
// the screen. With tiles at (100, 400) and (300, 200) and tileScale 1, the midpoint is (200, 300)
// and half is 38, so they meet at x 162 and 238.
void Game::showTwoCrush(engine::Sprite* first, engine::Sprite* second) {
    if (first == nullptr || second == nullptr) {
        // Only a tile still on the board can fly; one already flying keeps its own path.
        for (engine::Sprite* lone : {first, second}) {
            if (lone != nullptr) {
                lone->setTag(0);
                lone->runAction(engine::Sequence::create(engine::FadeTo::create(kFadeTime, 0),
                                                         engine::RemoveSelf::create()));
            }
        }
        return;
    }
    first->setTag(0);
    second->setTag(0);
    const engine::Vec2 a = first->getPosition();
    const engine::Vec2 b = second->getPosition();
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const engine::Vec2 m((a.x + b.x) / 2, (a.y + b.y) / 2);
    const float half = kHalfPitch * tileScale;
    // With tiles in one column dx is about 0 and cannot be divided by itself, so the sign of dy
    // picks the sides. For dx 0 and dy 150 the first tile takes the right. The same holds for sy
    // within a row.
    const float sx = std::fabs(dx) >= 0.01f ? dx / std::fabs(dx) : signOf(dy);
    const float sy = std::fabs(dy) >= 0.01f ? dy / std::fabs(dy) : signOf(dx);
    // The tile that ends up on the left is drawn in front.
    first->setLocalZOrder(sx < 0.0f ? kFlyingZOrder + 1 : kFlyingZOrder);
    second->setLocalZOrder(sx < 0.0f ? kFlyingZOrder : kFlyingZOrder + 1);

    const auto flyIn = [&](engine::Sprite* tile, float dirX, float dirY, engine::Vec2 from) {
        const float w = tile->getContentSize().width;
        // The points are offsets from the tile's start. The first two push it away from its
        // partner, so the tiles swing apart before they close in. In the example above the first
        // tile's end offset is (62, -100), from (100, 400) to (162, 300).
        const engine::BezierConfig path{{dirX * w / 3, dirY * w / 3},
                                        {dirX * w, dirY * w},
                                        {m.x + dirX * half - from.x, m.y - from.y}};
        return engine::Spawn::create(
            engine::EaseIn::create(engine::BezierBy::create(kFlyTime, path), kEaseRate),
            engine::FadeTo::create(kFadeTime, kFlyingOpacity));
    };
    const auto rise = [&](float dirX) {
        return engine::MoveTo::create(kRiseTime, {m.x + dirX * half, m.y + kRise});
    };
    const auto drop = [&](float dirX) {
        return engine::EaseIn::create(
            engine::MoveTo::create(kDropTime, {m.x + dirX * half, kDropY}), kEaseRate);
    };
    first->runAction(engine::Sequence::create(flyIn(first, sx, sy, a), rise(sx), drop(sx),
                                              engine::RemoveSelf::create()));
    // Only the second tile's sequence carries the burst, so a pair bursts once, at the moment the
    // curves end.
    second->runAction(engine::Sequence::create(
        flyIn(second, -sx, -sy, b), engine::CallFunc::create([this, m] { showBurst(m); }),
        rise(-sx), drop(-sx), engine::RemoveSelf::create()));
}

void Game::showBurst(engine::Vec2 at) {
    GameManage::playSoundEffect(kMeetSound);
    engine::Armature* burst = engine::Armature::create(kBurstEffect);
    addChild(burst, kFlyingZOrder);
    burst->setPosition(at);
    burst->getAnimation()->play(kBurstMovement);
    // The armature stays until its movement completes and animationEvent removes it, while the
    // stars below are removed by a timer.
    burst->getAnimation()->setMovementEventCallFunc(
        [this](engine::Armature* armature, engine::MovementEventType type,
               const std::string& movementID) { animationEvent(armature, type, movementID); });
    if (engine::ParticleSystem* stars = engine::ParticleSystem::create(kBurstParticles)) {
        addChild(stars, kFlyingZOrder);
        stars->setPosition(at);
        stars->runAction(engine::Sequence::create(engine::DelayTime::create(kParticleLife),
                                                  engine::RemoveSelf::create()));
    }
}

void Game::showBlast(engine::Vec2 at) {
    engine::Armature* blast = engine::Armature::create(kBlastEffect);
    blast->setName(kBlastName);
    blast->setScale(kBlastScale);
    addChild(blast, kFlyingZOrder);
    blast->setPosition(at);
    // Plays the movement name that animationEvent compares with, otherwise the blast would stay on
    // the board.
    blast->getAnimation()->play(kBurstMovement);
    blast->getAnimation()->setMovementEventCallFunc(
        [this](engine::Armature* armature, engine::MovementEventType type,
               const std::string& movementID) { animationEvent(armature, type, movementID); });
}

void Game::animationEvent(engine::Armature* armature, engine::MovementEventType type,
                          const std::string& movementID) {
    if (type == engine::MovementEventType::Complete && movementID == kBurstMovement &&
        armature != nullptr) {
        armature->removeFromParent();
    }
}

// Takes the indexes of a pair just removed. Losing either hinted tile ends the whole tutorial. It
// is needed because the bomb, unlike the mirror and the refresh, can be used while hintStep is not
// 0.
void Game::dropHintIfTaken(int first, int second) {
    if (hintStep == 0) {
        return;
    }
    const bool taken =
        first == hintFirst || first == hintSecond || second == hintFirst || second == hintSecond;
    if (!taken) {
        return;
    }
    // The tutorial would wait for a tile that is gone, and the stage could only be lost.
    if (hintHand) {
        hintHand->removeFromParent();
        hintHand.reset();
    }
    hintStep = 0;
    keepHintLine();
}

// Does nothing when no pair is found. It plays the pair sound and adds the score, but no combo.
void Game::strictClearTwo() {
    const GridPoint pair = strictClearTwoPair();
    if (pair.x < 0.0f) {
        return;
    }
    const int a = static_cast<int>(pair.x);
    const int b = static_cast<int>(pair.y);
    GameManage::playSoundEffect(kPairSound);
    const int picture = mapNodes[a]->imgid;
    if (picture > 0 && picture <= kPictureIds) {
        imgCount[picture] -= 2;
    }
    clearNode(PointFromIndex(a));
    clearNode(PointFromIndex(b));
    engine::Sprite* first = tileSprite(a);
    engine::Sprite* second = tileSprite(b);
    // Both tiles fly off in the free look, even if one was grey or shown as selected until now.
    for (engine::Sprite* tile : {first, second}) {
        if (tile != nullptr) {
            setTileLook(tile, true);
        }
    }
    showTwoCrush(first, second);
    selectedPoint = {-1000.0f, -1000.0f};
    dropHintIfTaken(a, b);
    GameManage::TotalScore += kPairScore;
    showScore();
    clearedPairs += 1;
}

void Game::setTileLook(engine::Sprite* tile, bool free) const {
    tile->setSpriteFrame(free ? "icon_ground.png" : "icon_hui.png");
    if (engine::Node* picture = tile->getChildByTag(kPictureTag)) {
        picture->setColor(free ? engine::Color3B::WHITE : engine::Color3B::GRAY);
    }
}
