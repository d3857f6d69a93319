// The stage clock, the low-time warning, the end of each removal, and the win and loss.
#include <cstdint>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/media/AudioEngine.h"
#include "screens/GameOverLayer.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace {

constexpr char kAlarmSound[] = "link_naozhong.mp3";
constexpr char kWinSound[] = "link_jiesuan_chenggong.mp3";
constexpr char kLossSound[] = "link_jiesuan_shibai.mp3";
constexpr char kMarkerPicture[] = "hongxian.png";
constexpr float kMarkerInset = 50.0f;
constexpr int kBlinkOpacity = 100;
constexpr float kBlinkHalf = 0.2f;
// Seconds of play per tile for three and for two stars.
constexpr float kThreeStarPace = 1.5f;
constexpr float kTwoStarPace = 2.2f;

}  // namespace

// The ring and the hint line are brought up to date before the early return, so they also follow
// the board while play is stopped. The clocks below advance only while both isPlaying and
// GameState hold.
void Game::update(float dt) {
    keepTileFocus();
    keepHintLine();
    if (!isPlaying || !GameManage::GameState) {
        return;
    }
    comboTime -= dt;
    timeLeft -= dt;
    playedTime += dt;
    if (comboTime <= 0.0f) {
        comboCount = 0;
        comboTime = 0.0f;
        if (comboLabel != nullptr) {
            comboLabel->setString("0");
        }
    }
    // Held at 0 so that the bar never gets a negative share: 0.01 s left and a 0.03 s frame would
    // give -0.02.
    if (timeLeft < 0.0f) {
        timeLeft = 0.0f;
    }
    showTime();
    if (timeLeft < kLowTime) {
        showCountdown();
    } else {
        hideCountdown();
    }
    // gameOver clears isPlaying, so the next update returns early and the loss is handled once.
    if (timeLeft <= 0.0f) {
        hideCountdown();
        GameManage::isWin = false;
        GameManage::playSoundEffect(kLossSound);
        gameOver();
    }
}

void Game::showTime() {
    // A zero limit would divide by zero. With 45 of 60 seconds left the bar stands at 75.
    if (timeBar != nullptr && timeLimit > 0.0f) {
        timeBar->setPercent(timeLeft / timeLimit * 100.0f);
    }
}

void Game::showCountdown() {
    // Called on each frame of low time, so the markers are built once and then only hidden and
    // shown, and the alarm sounds only when they appear.
    if (countdownNode == nullptr) {
        GameManage::playSoundEffect(kAlarmSound);
        countdownNode = engine::Node::create();
        addChild(countdownNode, kCountdownZOrder);
        const engine::Size visible = engine::director().getVisibleSize();
        // One picture serves three edges: as it is on the left, turned over by the negative scale
        // on the right, and rotated by 90 degrees at the top.
        const struct {
            engine::Vec2 at;
            float scale;
            float rotation;
        } markers[] = {{{kMarkerInset, visible.height / 2}, 1.0f, 0.0f},
                       {{visible.width - kMarkerInset, visible.height / 2}, -1.0f, 0.0f},
                       {{visible.width / 2, visible.height - kMarkerInset}, 1.0f, 90.0f}};
        for (const auto& marker : markers) {
            engine::Sprite* edge = engine::Sprite::create(kMarkerPicture);
            edge->setPosition(marker.at);
            edge->setScale(marker.scale);
            edge->setRotation(marker.rotation);
            countdownNode->addChild(edge);
            edge->runAction(engine::RepeatForever::create(
                engine::Sequence::create(engine::FadeTo::create(kBlinkHalf, kBlinkOpacity),
                                         engine::FadeIn::create(kBlinkHalf))));
        }
        return;
    }
    if (!countdownNode->isVisible()) {
        GameManage::playSoundEffect(kAlarmSound);
        countdownNode->setVisible(true);
    }
}

void Game::hideCountdown() {
    if (countdownNode != nullptr) {
        countdownNode->setVisible(false);
    }
}

void Game::checkWin() {
    // Two tiles make a pair, so a stage of 36 tiles is finished at 18 cleared pairs.
    if (clearedPairs >= stageTiles / 2) {
        const Json::Value& level = GameManage::levelJson[GameManage::gameLevel - 1];
        // The signed type matters for a level that is not an array: 0 stages gives 0 - 1 = -1, so
        // the test below fails and the win follows. With 3 stages, indexes 0 and 1 lead to another
        // stage and 2 to the win.
        const auto stages = static_cast<std::int64_t>(level.isArray() ? level.size() : 0);
        if (stageIndex < stages - 1) {
            stageIndex += 1;
            showStage();
        } else {
            showWin();
        }
        return;
    }
    // A removal can free other tiles, so the look of each remaining one is set again. Layers are
    // stacked as further rows: with 8 rows and 10 columns, layer 1, row 2, column 3 is point (3,
    // 10) and index 103.
    for (int l = 0; l < mapLayers; ++l) {
        for (int r = 0; r < mapRows; ++r) {
            for (int k = 0; k < mapCols; ++k) {
                const int index = (l * mapRows + r) * mapCols + k;
                // Only tells whether the cell has a tile; the name itself is not used.
                if (!imageFilename(index)) {
                    continue;
                }
                if (engine::Sprite* tile = tileSprite(index)) {
                    setTileLook(tile, checkCanTouch({static_cast<float>(k),
                                                     static_cast<float>(l * mapRows + r)}));
                }
            }
        }
    }
    runAction(engine::Sequence::create(engine::DelayTime::create(kDeadlockDelay),
                                       engine::CallFunc::create([this] { checkDeadlock(); })));
}

void Game::showWin() {
    // Stops the clock first, so the time left stays as it was when the bonus was taken. 12.5
    // seconds left add 1250 points.
    isPlaying = false;
    GameManage::TotalScore = static_cast<std::int32_t>(static_cast<float>(GameManage::TotalScore) +
                                                       timeLeft * kWinBonusPerSecond);
    finalScore_ = GameManage::TotalScore;
    GameManage::playSoundEffect(kWinSound);
    hideCountdown();
    winPending_ = true;
    scheduleOnce([this](float elapsed) { exitGame(elapsed); }, kWinWait, kExitGameKey);
}

// Rates the win by seconds of play per tile: over 60 tiles, 90 seconds is a pace of 1.5 and earns
// three stars, 120 seconds is 2.0 and earns two, 150 seconds is 2.5 and earns one. Without tiles
// the pace counts as 0, which gives three.
void Game::recordWin() {
    GameManage::isWin = true;
    GameManage::NowStar = 1;
    const float pace = levelTiles > 0 ? playedTime / static_cast<float>(levelTiles) : 0.0f;
    if (pace <= kTwoStarPace) {
        GameManage::NowStar = 2;
        if (pace <= kThreeStarPace) {
            GameManage::NowStar = 3;
        }
    }
    GameManage::getInstance()->setStar(sceneLevel_, GameManage::NowStar);
}

void Game::exitGame(float) {
    if (!winPending_) {
        return;
    }
    // Cleared before recording, so a further call returns at the check above and the win is not
    // recorded twice.
    winPending_ = false;
    recordWin();
    gameOver();
}

// Both endings come here, so the score is offered to saveHighScore after a loss too. A win must
// have been through recordWin first, which sets isWin and the stars.
void Game::gameOver() {
    engine::audio().pauseMusic();
    isPlaying = false;
    GameManage::saveHighScore(sceneLevel_, GameManage::TotalScore);
    addPanel(GameOverLayer::create());
}
