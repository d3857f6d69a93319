/*
 * Builds the start screen from its layout file and turns taps and keys into scene changes, panels
 * and platform calls. init() loads the layout, wires whichever widgets it finds and subscribes to
 * gold updates; once the entry transition ends, onEnterTransitionDidFinish() decides what the day
 * still owes and schedules runDailyStep(). State is shared through the static members of
 * GameManage: a play tap sets mode, level data and level there before the chooser's scene is made.
 * Handlers that leave the menu or open a panel first check hasLeft(), and so does the delayed
 * step.
 */
#include "screens/MainMenuLayer.h"

#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/Sprite.h"
#include "engine/media/AudioEngine.h"
#include "engine/store/NotificationCenter.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutReader.h"
#include "platform/GlobalPlatform.h"
#include "screens/ChooseLayer.h"
#include "screens/GameAds.h"
#include "screens/GameBuy.h"
#include "screens/GameSign.h"
#include "screens/SceneChange.h"
#include "screens/SoundSwitches.h"
#include "state/GameManage.h"
#include "state/GameNotifications.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

namespace {

using TouchType = engine::ui::Widget::TouchEventType;

constexpr char kClickSound[] = "fk_button_tongyong.mp3";
constexpr char kTallBackground[] = "KS_groundX.jpg";
// One below kLayoutZOrder (40), so the tall picture lies behind the layout and its buttons.
constexpr int kTallBackgroundZOrder = 39;
// Stem of a play button's name. init() appends the mode to find the button ("_mode" + 1 gives
// "_mode1"), and modeOfButton() reads the digit back from the same place, so both depend on this
// spelling.
constexpr char kPlayButtonFormat[] = "_mode";
constexpr int kOnlyMode = 1;
using screens::SwitchPictures;
constexpr SwitchPictures kMusicOn{"KS_yy_n.png", "KS_yy_c.png"};
constexpr SwitchPictures kMusicOff{"KS_yyno_n.png", "KS_yyno_c.png"};
constexpr SwitchPictures kSoundOn{"KS_yx_n.png", "KS_yx_c.png"};
constexpr SwitchPictures kSoundOff{"KS_yxno_n.png", "KS_yxno_c.png"};

// Callers must test the result: the menu treats each widget as optional and skips the wiring of
// one that is absent.
template <class T = engine::ui::Widget>
T* widget(const engine::Node* root, const std::string& name) {
    return root == nullptr ? nullptr : engine::ui::findChildByName<T>(root, name);
}

void moveY(engine::Node* node, float dy) {
    if (node != nullptr) {
        node->setPositionY(node->getPositionY() + dy);
    }
}

// The mode a play button selects: the digit after "_mode"; the only mode for a name that
// carries none.
int modeOfButton(const engine::Ref* sender) {
    // A null sender, or one that is not a Node, yields an empty name and so ends at kOnlyMode.
    const auto* button = dynamic_cast<const engine::Node*>(sender);
    const std::string name = button == nullptr ? std::string() : button->getName();
    // sizeof counts the terminating zero, hence the minus one: 6 - 1 = 5, the index just behind
    // "_mode". "_mode3" has '3' there and gives 3; "_mode" is too short and "_mode0" is outside 1
    // to 9, so both give kOnlyMode.
    const std::size_t at = sizeof kPlayButtonFormat - 1;
    if (name.size() > at && name[at] >= '1' && name[at] <= '9') {
        return name[at] - '0';
    }
    return kOnlyMode;
}

}  // namespace

MainMenuLayer* MainMenuLayer::create() {
    return engine::createDefault<MainMenuLayer>();
}

engine::Scene* MainMenuLayer::scene() {
    return screens::sceneHolding<MainMenuLayer>();
}

MainMenuLayer::~MainMenuLayer() {
    // The observer's callback captures this, so it must not outlive the menu.
    engine::notifications().removeObserver(this, kRefreshPropsNotification);
}

bool MainMenuLayer::init() {
    const engine::Size window = engine::director().getWinSize();
    if (!initWithColor({0, 0, 0, 0}, window.width, window.height)) {
        return false;
    }
    // The layer itself is see-through; its zero alpha must not pass to the screen on it.
    setCascadeOpacityEnabled(false);
    // Loaded before any child is added or observer registered, so a failure here leaves nothing to
    // undo.
    rootWidget = engine::ui::loadLayout(kLayoutFile);
    if (rootWidget == nullptr) {
        // Without its layout the menu has no way on; whoever opens it keeps its own screen.
        engine::log(engine::LogLevel::Error, "menu",
                    std::string("the main menu cannot be shown without ") + kLayoutFile);
        return false;
    }
    const engine::Size visible = engine::director().getVisibleSize();
    addChild(rootWidget, kLayoutZOrder);
    // Half of the leftover space goes on each side: a layout 720 wide in a visible width of 800 is
    // placed at x = 40. A layout larger than the area gets a negative offset and overhangs both
    // sides equally.
    const engine::Size rootSize = rootWidget->getContentSize();
    rootWidget->setPosition(visible.width / 2 - rootSize.width / 2,
                            visible.height / 2 - rootSize.height / 2);

    engine::ui::Widget* background = widget(rootWidget, "Image_12");
    const std::string playName = kPlayButtonFormat + std::to_string(kOnlyMode);
    if (engine::ui::Widget* play = widget(rootWidget, playName)) {
        play->addTouchEventListener(
            [this](engine::Ref* sender, TouchType type) { enterBtnPlayGame(sender, type); });
    }
    engine::ui::Widget* logo = widget(rootWidget, "Image_15");
    if (logo != nullptr) {
        logo->ignoreContentAdaptWithSize(true);
    }

    // Shared by the music, sound and rate buttons further down. The tall-screen branch replaces it
    // with -150, so that branch has to run before they are moved.
    float buttonShift = -35.0f;
    if (GlobalPlatform::isIphoneX()) {
        if (engine::Sprite* tall = engine::Sprite::create(kTallBackground)) {
            tall->setPosition(window.width / 2, window.height / 2);
            addChild(tall, kTallBackgroundZOrder);
        }
        // The layout is drawn above the tall picture, so its own background would cover it.
        if (background != nullptr) {
            background->setVisible(false);
        }
        moveY(logo, 5.0f);
        moveY(widget(rootWidget, "Image_1"), 5.0f);
        moveY(widget(rootWidget, "Image_2"), -135.0f);
        buttonShift = -150.0f;
    }

    if (engine::ui::Widget* shop = widget(rootWidget, "Image_left")) {
        // The bracket takes back half of what the window has beyond 720. With a shop 100 wide, a
        // window of 720 gives 50 + 135 - 0 = 185 and a window of 800 gives 50 + 135 - 40 = 145.
        shop->setPositionX(shop->getContentSize().width / 2 + 135.0f - (window.width / 2 - 360.0f));
        shop->addTouchEventListener(
            [this](engine::Ref* sender, TouchType type) { enterBuy(sender, type); });
        shop->setVisible(false);
    }

    // Has to be set before the first refreshProps(), which does nothing while the label is null.
    goldLabel = widget<engine::ui::TextAtlas>(rootWidget, "_gold");
    refreshProps(nullptr);

    if (engine::ui::Widget* music = widget(rootWidget, "_music")) {
        music->addTouchEventListener(
            [this](engine::Ref* sender, TouchType type) { onBtnMusic(sender, type); });
        moveY(music, buttonShift);
        screens::showSwitch(music, GameManage::MusicOn, kMusicOn, kMusicOff);
    }
    if (engine::ui::Widget* voice = widget(rootWidget, "_voice")) {
        voice->addTouchEventListener(
            [this](engine::Ref* sender, TouchType type) { onBtnSound(sender, type); });
        moveY(voice, buttonShift);
        screens::showSwitch(voice, GameManage::SoundOn, kSoundOn, kSoundOff);
    }
    if (engine::ui::Widget* rate = widget(rootWidget, "_rate")) {
        moveY(rate, buttonShift);
        rate->addTouchEventListener(
            [this](engine::Ref* sender, TouchType type) { onBtnRate(sender, type); });
    }

    listenForKeys([this](engine::KeyCode key) { onKeyReleased(key); });

    // GameSign posts this after crediting its gift, which is how the gold shown here follows while
    // the panel closes over the menu.
    engine::notifications().addObserver(this, kRefreshPropsNotification,
                                        [this] { refreshProps(nullptr); });
    return true;
}

// Depends on GameManage::levelJson, so the level data must be loaded first. Levels count from 1:
// with stars 3, 2, 0, 1 the answer is 3, even though level 4 has been won.
int MainMenuLayer::firstLevelToPlay() {
    const int levels = static_cast<int>(GameManage::levelJson.size());
    GameManage* manage = GameManage::getInstance();
    for (int level = 1; level <= levels; ++level) {
        // Without a GameManage no level counts as won, and the first one is returned.
        if (manage == nullptr || manage->getStar(level) == 0) {
            return level;
        }
    }
    // Every level won (or no catalogue): the last one, and never below the first.
    return levels > 0 ? levels : 1;
}

void MainMenuLayer::enterBtnPlayGame(engine::Ref* sender, TouchType type) {
    if (type != TouchType::Ended || hasLeft()) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    // The order matters: the mode is set before the level data is loaded, and firstLevelToPlay()
    // needs that data to know how many levels there are. The chooser's scene is created last, when
    // all three are in place.
    GameManage::gameMode = modeOfButton(sender);
    GameManage::loadLevelData();
    GameManage::gameLevel = firstLevelToPlay();
    screens::replaceSceneFrom(this, ChooseLayer::scene());
}

void MainMenuLayer::onBtnMusic(engine::Ref* sender, TouchType type) {
    // The touch type goes on unfiltered; this handler only supplies the function that switches and
    // the two picture pairs.
    screens::tapSwitch(sender, type, screens::switchMusic, kMusicOn, kMusicOff);
}

void MainMenuLayer::onBtnSound(engine::Ref* sender, TouchType type) {
    screens::tapSwitch(sender, type, screens::switchSoundEffects, kSoundOn, kSoundOff);
}

// Unlike the rate prompt's goRate(), this credits no gold and leaves the rating setting as it was.
void MainMenuLayer::onBtnRate(engine::Ref*, TouchType type) {
    if (type != TouchType::Ended) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    GlobalPlatform::jumpToCommentArea();
}

void MainMenuLayer::enterBuy(engine::Ref*, TouchType type) {
    if (type != TouchType::Ended || hasLeft()) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    addPanel(GameBuy::create());
}

void MainMenuLayer::refreshProps(engine::Ref*) {
    if (goldLabel != nullptr) {
        goldLabel->setString(std::to_string(GameManage::Gold));
    }
}

void MainMenuLayer::onKeyReleased(engine::KeyCode key) {
    // Focus handling has first claim on a key. Return, for instance, asks for the exit only if
    // useFocusKey() did not use it.
    if (hasLeft() || useFocusKey(key)) {
        return;
    }
    if (key == engine::KeyCode::Back || key == engine::KeyCode::Backspace ||
        key == engine::KeyCode::Return) {
        GlobalPlatform::showExit();
    }
}

void MainMenuLayer::onEnterTransitionDidFinish() {
    ScreenLayer::onEnterTransitionDidFinish();
    if (hasLeft()) {
        return;
    }
    // Read now: the help seen and the promotion ended as they stand at the entry.
    const auto& store = engine::settings();
    const bool helpSeen = store.getInteger(keys::kFirstChoose, 0) != 0;
    const bool promotionEnded =
        store.getInteger(keys::kIsJumpToDrusset, 0) == keys::kPromptNeverAgain;
    // Asked once and carried into the delayed step, so the reset of the video count, the length of
    // the wait and the gift panel all follow the same answer.
    const bool giftDue = GameManage::checkSignInTime();
    if (giftDue) {
        // The day's count of reward videos starts again.
        engine::settings().setInteger(keys::kVedioWatchTime, 0);
    }
    // The flags are captured by value, so the step acts on what was read here: after 1.2 seconds
    // with a gift due, otherwise after 0.3. The music below does not wait for it.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(giftDue ? kGiftDelay : kAdvertDelay),
        engine::CallFunc::create([this, giftDue, helpSeen, promotionEnded] {
            runDailyStep(giftDue, helpSeen, promotionEnded);
        })));
    GameManage::playMusic(kMusic, true);
}

void MainMenuLayer::runDailyStep(bool giftDue, bool helpSeen, bool promotionEnded) {
    // The player may have started a game during the wait; a menu already left must not open panels
    // or play an advert.
    if (hasLeft()) {
        return;
    }
    // The gift does not exclude the rest: on a gift day the advert call still follows, and the
    // promotion panel may be added in the same step.
    if (giftDue) {
        addPanel(GameSign::create());
    }
    GlobalPlatform::playAd(true);
    // The promotion waits until the player has once been in the chooser.
    if (helpSeen && !promotionEnded && GameManage::checkJumpAdsTime()) {
        addPanel(GameAds::create());
    }
}
