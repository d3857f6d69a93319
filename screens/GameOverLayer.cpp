/*
 * Shows the outcome left in GameManage and leads on from it. The outcome must be settled before
 * the panel is created, because init picks the layout, the button bindings and the counting step
 * from it. From then on update raises the shown score frame by frame, and on a win the frame that
 * reaches the total starts a chain in which each landing star releases the next. The buttons that
 * leave replace the whole scene instead of closing the panel.
 */
#include "screens/GameOverLayer.h"

#include <string>

#include "engine/core/Actions.h"
#include "engine/ui/Button.h"
#include "platform/GlobalPlatform.h"
#include "screens/ChooseLayer.h"
#include "screens/SceneChange.h"
#include "screens/ShareShot.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace {

constexpr char kCountSound[] = "link_shuzi.mp3";
constexpr char kStarSound[] = "link_star_zaxia.mp3";
// Large scores count up in this many frames; small ones at the least step.
constexpr std::int32_t kCountFrames = 50;
constexpr std::int32_t kLeastStep = 8;
constexpr std::int32_t kSmallScoreStep = 6;
constexpr float kPulseScale = 1.3f;
constexpr float kPulseHalf = 0.5f;
constexpr float kStarFall = 0.3f;
constexpr float kStarGap = 0.2f;
constexpr float kShakeStep = 0.05f;
constexpr float kShake = 10.0f;
constexpr int kStars = 3;

}  // namespace

GameOverLayer* GameOverLayer::create() {
    return engine::createDefault<GameOverLayer>();
}

bool GameOverLayer::init() {
    // Without its buttons the panel would hold the player for ever: any tap goes on to the
    // level chooser. The result itself is already stored.
    if (!initPanel(kVeilAlpha, GameManage::isWin ? kWinLayoutFile : kLossLayoutFile,
                   [this] { enterBtnMenu(); })) {
        return false;
    }
    // The count, the full-screen ad and the level report come before the layout check, so they
    // happen even when the panel has no layout. The count returns to zero only when an ad is
    // shown, which needs a level number above zero.
    GameManage::PlayTimes += 1;
    if (GameManage::PlayTimes > 0 && GameManage::gameLevel > 0) {
        GlobalPlatform::showFullAd();
        GameManage::PlayTimes = 0;
    }
    const std::string level = std::to_string(GameManage::gameLevel);
    if (GameManage::isWin) {
        GlobalPlatform::finishLevel(level);
    } else {
        GlobalPlatform::failLevel(level);
    }
    resultLayout = layout();
    if (resultLayout == nullptr) {
        return true;
    }
    using engine::ui::Button;
    if (GameManage::isWin) {
        bind<Button>("_next", &GameOverLayer::enterNextGame);
        // Levels count from 1, so the last one equals the catalogue's size: with 100 levels, level
        // 99 keeps the button and level 100 hides it. A catalogue that is not an array counts as
        // empty, which hides the button too.
        const Json::Value& catalogue = GameManage::levelJson;
        const auto levels = catalogue.isArray() ? catalogue.size() : 0u;
        if (static_cast<Json::ArrayIndex>(GameManage::gameLevel) >= levels) {
            if (engine::ui::Widget* next =
                    resultLayout->findChildByName<engine::ui::Widget>("_next")) {
                next->setVisible(false);
            }
        }
    } else {
        // The loss layout uses the same button name, but here it replays the level instead of
        // moving on.
        bind<Button>("_next", &GameOverLayer::enterBtnRePlayGame);
    }
    if (engine::ui::Widget* desc = part("_desc")) {
        desc->ignoreContentAdaptWithSize(true);
    }
    bind<Button>("_menu", &GameOverLayer::enterBtnMenu);
    bind<Button>("_refresh", &GameOverLayer::enterBtnRePlayGame);
    bind<Button>("_share", &GameOverLayer::enterBtnShare);
    bind<Button>("_range", &GameOverLayer::enterBtnLeaderBoard);
    scoreLabel = part<engine::ui::TextAtlas>("_score");
    if (scoreLabel != nullptr) {
        scoreLabel->setString("0");
    }
    showNumber("_level", GameManage::gameLevel);
    showNumber("_best", GameManage::getHighScore());
    // Integer division sets the pace: a total of 1000 gives a step of 20 and takes 50 frames. A
    // total of 400 gives 8, which is not above the least step, so the score climbs by 6 and takes
    // 67 frames.
    const std::int32_t step = GameManage::TotalScore / kCountFrames;
    scoreStep = step > kLeastStep ? step : kSmallScoreStep;
    starCount = GameManage::NowStar;
    GameManage::playSoundEffect(kCountSound);
    scheduleUpdate();
    // The stars stay hidden until dropStar shows them, so after a loss none appears.
    for (int i = 0; i < kStars; ++i) {
        if (engine::ui::Widget* picture = star(i)) {
            picture->setVisible(false);
        }
    }
    screens::swallowTouchesBelow(*this);
    return true;
}

void GameOverLayer::showNumber(const char* name, std::int32_t value) {
    if (auto* label = part<engine::ui::TextAtlas>(name)) {
        label->setString(std::to_string(value));
    }
}

// The index counts from 0, so the three pictures are "star1_0" to "star1_2". Callers must expect
// nullptr when the layout or the picture is absent.
engine::ui::Widget* GameOverLayer::star(int index) const {
    if (resultLayout == nullptr) {
        return nullptr;
    }
    return resultLayout->findChildByName<engine::ui::Widget>("star1_" + std::to_string(index));
}

// Once the shown score has reached the total, the first test ends every later call, so the stars
// are started only once. A total of zero leaves the label at its initial "0".
void GameOverLayer::update(float) {
    if (shownScore >= GameManage::TotalScore || scoreLabel == nullptr) {
        return;
    }
    // A pulse lasts a second, far longer than a frame. Starting one only when the label is idle
    // keeps pulses from piling up and fighting over its scale.
    if (scoreLabel->getNumberOfRunningActions() == 0) {
        scoreLabel->runAction(
            engine::Sequence::create(engine::ScaleTo::create(kPulseHalf, kPulseScale),
                                     engine::ScaleTo::create(kPulseHalf, 1.0f)));
    }
    shownScore += scoreStep;
    // The last step may overshoot and is cut back: a total of 100 with a step of 6 goes from 96 to
    // 102 and is shown as 100.
    if (shownScore >= GameManage::TotalScore) {
        shownScore = GameManage::TotalScore;
        if (GameManage::isWin) {
            playWinStar1();
        }
    }
    scoreLabel->setString(std::to_string(shownScore));
}

// The callback runs only after the star has shrunk to its normal size. If the picture is missing,
// it is not called at all and the chain stops there.
void GameOverLayer::dropStar(int index, float scale, float delay, void (GameOverLayer::*landed)()) {
    engine::ui::Widget* picture = star(index);
    if (picture == nullptr) {
        return;
    }
    picture->setVisible(true);
    picture->setScale(scale);
    picture->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay), engine::ScaleTo::create(kStarFall, 1.0f),
        engine::CallFunc::create([this, landed] { (this->*landed)(); })));
}

// The first star falls on every win, as starCount is consulted only for the second and third. With
// a count of 2, star 0 lands and releases star 1, whose landing shakes the panel and ends the
// chain.
void GameOverLayer::playWinStar1() {
    dropStar(0, 2.0f, 0.0f, &GameOverLayer::playWinStar2);
}

void GameOverLayer::playWinStar2() {
    GameManage::playSoundEffect(kStarSound);
    playWinStarEnd();
    if (starCount > 1) {
        dropStar(1, 1.8f, kStarGap, &GameOverLayer::playWinStar3);
    }
}

void GameOverLayer::playWinStar3() {
    GameManage::playSoundEffect(kStarSound);
    playWinStarEnd();
    if (starCount > 2) {
        // The last star lands straight in the shake, which releases nothing further.
        dropStar(2, 2.0f, kStarGap, &GameOverLayer::playWinStarEnd);
    }
}

void GameOverLayer::playWinStarEnd() {
    GameManage::playSoundEffect(kStarSound);
    if (resultLayout == nullptr) {
        return;
    }
    // Each move is undone by its opposite, so the layout ends where it began. The four take 0.2
    // seconds together, and the next star needs 0.5 to land, so two shakes do not overlap.
    resultLayout->runAction(
        engine::Sequence::create(engine::MoveBy::create(kShakeStep, {kShake, 0.0f}),
                                 engine::MoveBy::create(kShakeStep, {-kShake, 0.0f}),
                                 engine::MoveBy::create(kShakeStep, {0.0f, kShake}),
                                 engine::MoveBy::create(kShakeStep, {0.0f, -kShake})));
}

void GameOverLayer::enterNextGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // The level is raised before the scene is made, because Game::scene() is not told which level
    // to play. Level 7 becomes 8, and goes back to 7 if the change fails.
    GameManage::gameLevel += 1;
    if (!screens::replaceSceneFrom(this, Game::scene())) {
        // No play scene could be made: the player stays on this result, at this level.
        GameManage::gameLevel -= 1;
    }
}

void GameOverLayer::enterBtnRePlayGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // gameLevel is left alone, so the new play scene gets the same level.
    screens::replaceSceneFrom(this, Game::scene());
}

void GameOverLayer::enterBtnMenu(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    screens::replaceSceneFrom(this, ChooseLayer::scene());
}

void GameOverLayer::enterBtnShare(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // The callback captures nothing from the panel. It reads the total when it runs, not when the
    // button is tapped.
    screens::saveShareShot(*this, kShareFile, [](const std::string&) {
        GlobalPlatform::share(-1, std::to_string(GameManage::TotalScore));
    });
}

void GameOverLayer::enterBtnLeaderBoard(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    GlobalPlatform::showLeaderboards();
}
