// The play scene's creation, layout, heads-up display, stage banner and the panels it opens.
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/LabelAtlas.h"
#include "engine/media/AudioEngine.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutReader.h"
#include "platform/GlobalPlatform.h"
#include "screens/GameBuy.h"
#include "screens/GamePause.h"
#include "screens/SceneChange.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace {

// Builds the play scene and runs it up to the moment a stage starts. init loads the layout, finds
// its labels and buttons, and ends by sliding in the stage banner. The banner's last action calls
// GameLevelInit and only then may set isPlaying, so the board ignores touches until that point.
// Opening a panel clears GameState, and onLeave stops play and keeps a win still waiting to be
// recorded.
constexpr char kLayoutFile[] = "lianliankan_game.csb";
constexpr char kMusic[] = "link_youxi_bj.mp3";
constexpr float kMusicVolume = 0.2f;
constexpr char kClickSound[] = "fk_button_tongyong.mp3";
constexpr char kTallBackground[] = "KS_groundX.jpg";
constexpr int kTallBackgroundZOrder = 39;
constexpr char kBannerPicture[] = "stage.png";
constexpr char kBannerDigits[] = "stage_sz.png";
constexpr int kBannerDigitWidth = 42;
constexpr int kBannerDigitHeight = 58;
// Where the banner picture's round badge for the number is, as shares of its size from the
// left and the bottom (tools/make_ui.py draws it there).
constexpr float kBannerBadgeX = 363.0f / 484.0f;
constexpr float kBannerBadgeY = 83.0f / 154.0f;
// The layout is made for a screen this many units high.
constexpr float kLayoutHeight = 1280.0f;

// A null label is skipped, as a null node is in moveY, so a widget lacking in the layout leaves a
// number unshown and nothing more.
void setNumber(engine::ui::TextAtlas* label, int value) {
    if (label != nullptr) {
        label->setString(std::to_string(value));
    }
}

template <class T>
T* widget(const engine::Node* root, const char* name) {
    return root == nullptr ? nullptr : engine::ui::findChildByName<T>(root, name);
}

void moveY(engine::Node* node, float dy) {
    if (node != nullptr) {
        node->setPositionY(node->getPositionY() + dy);
    }
}

}  // namespace

Game::Game() {
    gEnv.currentGame = this;
}

Game::~Game() {
    // A new Game may be constructed before the old one is destroyed. The pointer then belongs to
    // the new one and must not be cleared here.
    if (gEnv.currentGame == this) {
        gEnv.currentGame = nullptr;
    }
    // The board listener's callback captures this, so it must not outlive the object.
    if (boardListener_) {
        engine::director().eventDispatcher().removeListener(boardListener_.get());
    }
    if (keyListener_) {
        engine::director().eventDispatcher().removeListener(keyListener_.get());
    }
    mapNodes.clear();
}

engine::Scene* Game::scene() {
    return screens::sceneHolding<Game>();
}

Game* Game::create() {
    return engine::createDefault<Game>();
}

Game* Game::inScene(const engine::Scene* scene) {
    return engine::firstChildOfKind<Game>(scene);
}

Game* Game::running() {
    return inScene(engine::director().getRunningScene());
}

bool Game::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    // The level is copied because onLeave saves the score under the level this scene began with,
    // whatever gameLevel says by then.
    sceneLevel_ = GameManage::gameLevel;
    initSound();
    stageIndex = 0;
    countdownNode = nullptr;
    timeLeft = 0.0f;
    initView();
    levelTiles = 0;
    playedTime = 0.0f;
    mapNodes.clear();
    // Comes last: the banner takes its number from stageIndex, and its final action fills the
    // board data cleared just above.
    showStage();
    return true;
}

void Game::initSound() {
    engine::audio().setMusicVolume(kMusicVolume);
    GameManage::playMusic(kMusic, true);
}

void Game::initView() {
    const engine::Size visible = engine::director().getVisibleSize();
    gameLayout = engine::ui::loadLayout(kLayoutFile);
    if (gameLayout != nullptr) {
        addChild(gameLayout, kLayoutZOrder);
        const engine::Size size = gameLayout->getContentSize();
        // Centres the layout by its lower left corner. On a screen 1500 high, a layout 1280 high
        // starts at y 110.
        gameLayout->setPosition(visible.width / 2 - size.width / 2,
                                visible.height / 2 - size.height / 2);
    }
    timeBar = widget<engine::ui::LoadingBar>(gameLayout, "LoadingBar_1");
    if (timeBar != nullptr) {
        timeBar->setPercent(100.0f);
    }
    scoreLabel = widget<engine::ui::TextAtlas>(gameLayout, "_score");
    comboLabel = widget<engine::ui::TextAtlas>(gameLayout, "AtlasLabel_lj");
    levelLabel = widget<engine::ui::TextAtlas>(gameLayout, "_level");
    setNumber(levelLabel, GameManage::gameLevel);
    if (levelLabel != nullptr && GlobalPlatform::isZh()) {
        levelLabel->setPositionX(levelLabel->getPositionX() + 3.0f);
    }
    GameManage::TotalScore = 0;
    setNumber(scoreLabel, 0);
    setNumber(comboLabel, 0);

    bindButton("_pause", &Game::enterPause);
    bindButton("_refresh", &Game::useRefresh);
    bindButton("_bomb", &Game::useBomb);
    bindButton("_mirror", &Game::useMirror);
    bindButton("_money", &Game::enterBuy);

    refreshNumLabel = widget<engine::ui::TextAtlas>(gameLayout, "_refreshNum");
    mirrorNumLabel = widget<engine::ui::TextAtlas>(gameLayout, "_mirrorNum");
    bombNumLabel = widget<engine::ui::TextAtlas>(gameLayout, "_bombNum");
    goldLabel = widget<engine::ui::TextAtlas>(gameLayout, "_gold");
    // The labels must be looked up first, since refreshProps passes over null ones.
    refreshProps();

    // The arguments are the kinds propPrice knows: 1 is the refresh, 2 the bomb and 3 the mirror.
    // The prices shown therefore come from the same place as the prices charged.
    setNumber(widget<engine::ui::TextAtlas>(gameLayout, "_refreshMoney"), propPrice(1));
    setNumber(widget<engine::ui::TextAtlas>(gameLayout, "_bombMoney"), propPrice(2));
    setNumber(widget<engine::ui::TextAtlas>(gameLayout, "_mirrorMoney"), propPrice(3));

    placeBars();

    GameManage::GameState = true;
    isPlaying = false;
    scheduleUpdate();

    boardListener_ = engine::TouchListener::create();
    boardListener_->onTouchBegan = [this](engine::Touch* touch) {
        return onBoardTouchBegan(touch);
    };
    // Touches on the board are not swallowed, so other listeners can receive them as well.
    boardListener_->setSwallowTouches(false);
    engine::director().eventDispatcher().addListener(boardListener_.get(), this);
    listenToKeys();
}

// All the handlers share one signature, so a single lambda can call any of them through the member
// pointer. A missing layout or button simply stays unbound.
void Game::bindButton(const std::string& name,
                      void (Game::*handler)(engine::Ref*, engine::ui::Widget::TouchEventType)) {
    if (gameLayout == nullptr) {
        return;
    }
    if (auto* button = engine::ui::findChildByName<engine::ui::Widget>(gameLayout, name)) {
        button->addTouchEventListener(
            [this, handler](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
                (this->*handler)(sender, type);
            });
    }
}

void Game::placeBars() {
    if (gameLayout == nullptr) {
        return;
    }
    const engine::Size visible = engine::director().getVisibleSize();
    // Half the difference between the screen's height and the layout's, by which the bars move
    // outwards from the centred layout. At 1500 units d is 110: in the ordinary case the top bar
    // rises by 145 and the bottom one sinks by 85. On a screen shorter than the layout d is
    // negative and pulls them inwards.
    const float d = visible.height / 2 - kLayoutHeight / 2;
    engine::Node* up = engine::ui::findNodeByName(gameLayout, "up");
    engine::Node* bottom = engine::ui::findNodeByName(gameLayout, "bottom");
    if (GlobalPlatform::isIphoneX()) {
        if (engine::Sprite* background = engine::Sprite::create(kTallBackground)) {
            background->setPosition(visible.width / 2, visible.height / 2);
            addChild(background, kTallBackgroundZOrder);
        }
        if (engine::Node* picture = engine::ui::findNodeByName(gameLayout, "Image_3")) {
            picture->setVisible(false);
        }
        moveY(up, d - 3.0f);
        moveY(bottom, -d + 80.0f);
        moveY(scoreLabel, -3.0f);
    } else {
        moveY(bottom, -d + 25.0f);
        moveY(up, d + 35.0f);
    }
}

// Call it after any change to gold or stock: it redraws the counters and also writes the player's
// data, so a change made later is not in that save.
void Game::refreshProps() {
    setNumber(refreshNumLabel, GameManage::refreshNum);
    setNumber(mirrorNumLabel, GameManage::mirrorNum);
    setNumber(bombNumLabel, GameManage::bombNum);
    const struct {
        const char* button;
        int count;
    } badges[] = {{"_refresh", GameManage::refreshNum},
                  {"_mirror", GameManage::mirrorNum},
                  {"_bomb", GameManage::bombNum}};
    if (gameLayout != nullptr) {
        for (const auto& badge : badges) {
            engine::Node* button = engine::ui::findNodeByName(gameLayout, badge.button);
            // The mark is searched for inside its own button, because the three buttons use the
            // same name for it. It is hidden at a count of 0.
            if (engine::Node* mark =
                    button == nullptr ? nullptr : engine::ui::findNodeByName(button, "Image_20")) {
                mark->setVisible(badge.count != 0);
            }
        }
    }
    setNumber(goldLabel, GameManage::Gold);
    GameManage::writePlayerInfo();
}

// Plays the banner for the zero-based stageIndex, so index 0 reads 1. The slide in, the pause, the
// slide out and the last wait take 0.8 + 1.0 + 0.3 + 0.3 = 2.4 seconds before the stage is set up.
void Game::showStage() {
    const engine::Size visible = engine::director().getVisibleSize();
    isPlaying = false;
    engine::Sprite* banner = engine::Sprite::create(kBannerPicture);
    if (engine::LabelAtlas* number =
            engine::LabelAtlas::create(std::to_string(stageIndex + 1), kBannerDigits,
                                       kBannerDigitWidth, kBannerDigitHeight, '0')) {
        // Centred in the banner's badge, however many digits it has.
        const engine::Size size = banner->getContentSize();
        number->setAnchorPoint({0.5f, 0.5f});
        number->setPosition(size.width * kBannerBadgeX, size.height * kBannerBadgeY);
        banner->addChild(number);
    }
    const float y = visible.height / 2 + 80.0f;
    banner->setPosition(-200.0f, y);
    banner->setScale(1.2f);
    addChild(banner, kBannerZOrder, kBannerTag);
    // GameLevelInit resumes these listeners, also when the stage fails to load.
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    banner->runAction(engine::Sequence::create(
        engine::MoveTo::create(0.8f, {visible.width / 2, y}), engine::DelayTime::create(1.0f),
        engine::MoveTo::create(0.3f, {visible.width + 200.0f, y}), engine::DelayTime::create(0.3f),
        engine::CallFunc::create([this] {
            removeChildByTag(kBannerTag);
            GameLevelInit();
            // A stage that did not load never starts: its first frame would be a loss and a
            // bomb would "clear" it. The pause button stays the way out.
            isPlaying = isStageLoaded();
        })));
}

// Works only while a banner is up and play has not begun. The old banner is replaced, so its
// number and the stage loaded after it agree: index 4 shows 5.
void Game::startAtStage(int index) {
    if (isPlaying || getChildByTag(kBannerTag) == nullptr) {
        return;
    }
    removeChildByTag(kBannerTag);
    stageIndex = index;
    showStage();
}

void Game::enterPause(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    if (type != engine::ui::Widget::TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    openPausePanel();
}

void Game::openPausePanel() {
    // update and other users of GameState see the stop before the panel is added.
    GameManage::GameState = false;
    addPanel(GamePause::create());
}

void Game::enterBuy(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    if (type != engine::ui::Widget::TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    GameManage::GameState = false;
    addPanel(GameBuy::create());
}

void Game::onLeave() {
    isPlaying = false;
    if (winPending_) {
        // Leaving during the wait after a win keeps the win. The score is this scene's:
        // the scene replacing it has already started its own at 0.
        winPending_ = false;
        recordWin();
        GameManage::saveHighScore(sceneLevel_, finalScore_);
    }
    cleanup();
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
}
