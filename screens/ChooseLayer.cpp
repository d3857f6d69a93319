/*
 * Shows the level chooser: a page view with a panel of level buttons per page, a row of dots below
 * it and a way back to the main menu. init builds the pages by cloning the layout's first panel,
 * and setBigLevel then fills the panel of currentPage from the saved stars. Touches, dots and keys
 * only scroll the page view; update notices that its index has changed and moves currentPage,
 * currentPanel and the dots along. Handlers that act on input test hasLeft first, so that a second
 * tap does not replace the scene twice.
 */
#include "screens/ChooseLayer.h"

#include <charconv>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/TextAtlas.h"
#include "platform/GlobalPlatform.h"
#include "screens/GameAds.h"
#include "screens/GameDesc.h"
#include "screens/GameRate.h"
#include "screens/MainMenuLayer.h"
#include "screens/SceneChange.h"
#include "screens/Shake.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

namespace {

using TouchType = engine::ui::Widget::TouchEventType;

constexpr char kClickSound[] = "fk_button_tongyong.mp3";
constexpr char kTallBackground[] = "KS_groundX.jpg";
constexpr int kTallBackgroundZOrder = 39;
// Panels, dots and buttons are found by prefix plus a number counted from 1. Clones must be named
// the same way, or setBigLevel does not find them.
constexpr char kPanelPrefix[] = "Panel_guan_";
constexpr char kDotPrefix[] = "_dian";
constexpr char kButtonPrefix[] = "level_";
constexpr char kDotShown[] = "MS_fy02.png";
constexpr char kDotOther[] = "MS_fy01.png";
constexpr char kLocked[] = "GK_suo.png";
constexpr char kOpen[] = "GK_normal.png";
constexpr char kNextToPlay[] = "GKbutton_xz.png";
constexpr float kPageHeight = 1500.0f;
constexpr float kDotPitch = 36.0f;

// Accepting a null root lets init chain its lookups and test the results together: without a page
// view the first panel is simply null too.
template <class T = engine::ui::Widget>
T* widget(const engine::Node* root, const std::string& name) {
    return root == nullptr ? nullptr : engine::ui::findChildByName<T>(root, name);
}

void moveY(engine::Node* node, float dy) {
    if (node != nullptr) {
        node->setPositionY(node->getPositionY() + dy);
    }
}

// Does nothing for a null node or one that is not an ImageView, so callers can pass a lookup's
// result unchecked.
void setFrame(engine::Node* node, const std::string& frame) {
    if (auto* image = dynamic_cast<engine::ui::ImageView*>(node)) {
        image->loadTexture(frame, engine::ui::TextureResType::Frame);
    }
}

// The slot (1 to 20) a level button's name carries, or 0.
int slotOfButton(const engine::Node* button) {
    if (button == nullptr) {
        return 0;
    }
    const std::string& name = button->getName();
    // sizeof counts the terminating zero, so this is 6, the index of the first digit.
    const std::size_t at = sizeof kButtonPrefix - 1;
    if (name.compare(0, at, kButtonPrefix) != 0) {
        return 0;
    }
    int slot = 0;
    const char* end = name.data() + name.size();
    const auto [last, error] = std::from_chars(name.data() + at, end, slot);
    // The digits must reach the end of the name: "level_7" gives 7, while "level_7b", "level_" and
    // "level_0" give 0.
    if (error != std::errc() || last != end || slot < 1 || slot > ChooseLayer::kLevelsPerPage) {
        return 0;
    }
    return slot;
}

}  // namespace

ChooseLayer* ChooseLayer::create() {
    return engine::createDefault<ChooseLayer>();
}

engine::Scene* ChooseLayer::scene() {
    return screens::sceneHolding<ChooseLayer>();
}

int ChooseLayer::levelCount() {
    return static_cast<int>(GameManage::levelJson.size());
}

// A level opens once the one before it has a star; level 1 needs none, but must exist in the
// catalogue. Level 0, which enterBtnPlayGame uses for an unknown button, is refused by the range
// check.
bool ChooseLayer::isLevelOpen(int level) {
    if (level < 1 || level > levelCount()) {
        return false;
    }
    if (level == 1) {
        return true;
    }
    GameManage* manage = GameManage::getInstance();
    return manage != nullptr && manage->getStar(level - 1) != 0;
}

// Builds the screen in a fixed order: pages first, then dots, then the contents of both, and input
// last. The layout is checked before it is added to the layer, and a failed check makes init
// return false.
bool ChooseLayer::init() {
    const engine::Size window = engine::director().getWinSize();
    if (!initWithColor({0, 0, 0, 0}, window.width, window.height)) {
        return false;
    }
    // The layer itself is see-through; its zero alpha must not pass to the screen on it.
    setCascadeOpacityEnabled(false);
    GlobalPlatform::playAd(true);
    rootWidget = engine::ui::loadLayout(kLayoutFile);
    pageView = widget<engine::ui::PageView>(rootWidget, "PageView1");
    auto* firstPanel = widget(pageView, kPanelPrefix + std::to_string(1));
    if (rootWidget == nullptr || pageView == nullptr || firstPanel == nullptr) {
        // Without its pages the chooser has nothing to offer; the opener keeps its screen.
        engine::log(engine::LogLevel::Error, "chooser",
                    std::string(kLayoutFile) + ": no page view \"PageView1\" with \"" +
                        kPanelPrefix + "1\"; the level chooser cannot be shown");
        return false;
    }
    const engine::Size visible = engine::director().getVisibleSize();
    addChild(rootWidget, kLayoutZOrder);
    const engine::Size rootSize = rootWidget->getContentSize();
    rootWidget->setPosition(visible.width / 2 - rootSize.width / 2,
                            visible.height / 2 - rootSize.height / 2);

    // An empty catalogue still shows one (empty) page.
    pageCount = std::max(1, (levelCount() + kLevelsPerPage - 1) / kLevelsPerPage);
    // With 20 levels to a page, 45 levels give (45 + 19) / 20 = 3 pages, so two copies are made of
    // the first panel.
    pageView->setContentSize({window.width, kPageHeight});
    for (int page = 2; page <= pageCount; ++page) {
        engine::ui::Widget* copy = firstPanel->clone();
        if (copy == nullptr) {
            break;
        }
        copy->setName(kPanelPrefix + std::to_string(page));
        copy->setPositionX(static_cast<float>(page) * window.width);
        pageView->addPage(copy);
    }
    // Counts again what the page view really holds, because a failed clone ends the loop early;
    // otherwise there would be dots for pages that do not exist.
    pageCount = std::max(1, pageView->getPageCount());

    engine::ui::Widget* background = widget(rootWidget, "_bg");
    engine::ui::Widget* header = widget(rootWidget, "Image_1");
    engine::ui::Widget* grass = widget(rootWidget, "Image_2");
    float headerShift = 0.0f;
    float dotShift = -33.0f;
    if (GlobalPlatform::isIphoneX()) {
        if (engine::Sprite* tall = engine::Sprite::create(kTallBackground)) {
            tall->setPosition(window.width / 2, window.height / 2);
            addChild(tall, kTallBackgroundZOrder);
        }
        if (background != nullptr) {
            background->setVisible(false);
        }
        // In a window 1560 high the header moves by 780 - 640 - 27 = 113.
        moveY(header, window.height / 2 - 640.0f - 27.0f);
        moveY(grass, -8.0f);
        headerShift = 102.0f;
        dotShift = 30.0f;
    } else {
        moveY(grass, 5.0f);
    }
    // Must follow the final page count and come before setBigLevel, which looks the dots up by
    // name to set their frames.
    placeDots(dotShift);

    // Fills every page, not just the one shown, so that a neighbour coming into view during a
    // swipe already has its own numbers, stars and locks.
    for (int page = pageCount; page >= 1; --page) {
        currentPage = page;
        setBigLevel();
    }
    const int lastChosen = std::max(1, GameManage::gameLevel);
    // Opens on the page of the last chosen level: level 20 gives 39 / 20 - 1 = index 0, level 21
    // gives 40 / 20 - 1 = index 1. The lower bound of 1 covers a game in which no level was chosen
    // yet.
    pageView->setCurrentPageIndex((lastChosen + kLevelsPerPage - 1) / kLevelsPerPage - 1);
    pageView->addEventListener([this](engine::Ref* sender, engine::ui::PageView::EventType type) {
        pageViewEvent(sender, type);
    });
    // The loop above left currentPage and currentPanel at page 1. Reading the index back and
    // filling again points them, and the lit dot, at the page on display.
    currentPage = pageView->getCurrentPageIndex() + 1;
    setBigLevel();

    titleWidget = widget(rootWidget, "_type");
    if (titleWidget != nullptr) {
        titleWidget->ignoreContentAdaptWithSize(true);
        moveY(titleWidget, headerShift);
    }
    if (engine::ui::Widget* back = widget(rootWidget, "_back")) {
        back->addTouchEventListener(
            [this](engine::Ref* sender, TouchType type) { onBack(sender, type); });
        // Undoes the centring of the layout so that the button keeps its distance from the
        // window's edge. With a layout 720 wide in a window of 800, the root starts at 40 and the
        // button sits at 35 within it, which is 75 from the edge.
        back->setPosition(75.0f - (window.width / 2 - 360.0f),
                          back->getPositionY() + headerShift + 5.0f);
    }

    // Above the page view, which takes every touch on the pages for its swipe; it only
    // looks, and lets the touch go on.
    engine::Node* lockProbe = engine::Node::create();
    addChild(lockProbe, kLayoutZOrder + 1);
    lockListener_ = engine::TouchListener::create();
    lockListener_->setSwallowTouches(false);
    lockListener_->onTouchBegan = [this](engine::Touch* touch) {
        return onLockedLevelTouch(touch);
    };
    engine::director().eventDispatcher().addListener(lockListener_.get(), lockProbe);

    // Drives update on each frame, so a page change is noticed even if no Turning event reports
    // it.
    scheduleUpdate();
    listenForKeys([this](engine::KeyCode key) { onKeyReleased(key); });
    return true;
}

// Uses the dots the layout has and clones the first one for pages that lack theirs. With no first
// dot to copy, such pages go without one. In a window 1280 high with a shift of -33, the row lies
// at y = 160 - 640 + 640 - 33 = 127.
void ChooseLayer::placeDots(float dotShift) {
    engine::ui::Widget* first = widget(rootWidget, kDotPrefix + std::to_string(1));
    const engine::Size window = engine::director().getWinSize();
    const float y = 160.0f - window.height / 2 + 640.0f + dotShift;
    for (int i = 1; i <= pageCount; ++i) {
        const std::string name = kDotPrefix + std::to_string(i);
        engine::ui::Widget* dot = widget(rootWidget, name);
        if (dot == nullptr && first != nullptr) {
            dot = first->clone();
            if (dot != nullptr) {
                dot->setName(name);
                rootWidget->addChild(dot, first->getLocalZOrder());
            }
        }
        if (dot != nullptr) {
            dot->setTouchEnabled(true);
            // The page number is captured by value, since the loop variable moves on before the
            // dot is tapped.
            dot->addTouchEventListener([this, page = i](engine::Ref*, TouchType type) {
                if (type == TouchType::Ended && !hasLeft() && pageView != nullptr) {
                    pageView->scrollToPage(page - 1);
                }
            });
            // A row centred on the middle of the design, kDotPitch apart.
            const float x = kDotPitch * static_cast<float>(i - 1 - pageCount / 2) + 360.0f +
                            kDotPitch / 2 * static_cast<float>((pageCount + 1) % 2);
            // Three pages give x = 324, 360 and 396. For an even count the half-pitch term makes
            // up for the missing middle dot: four pages give 306, 342, 378 and 414.
            dot->setPosition(x, y);
        }
    }
}

// Brings the dots and the buttons of currentPage up to date, and sets currentPanel, which
// levelButtonAt searches. If the page has no panel, the dots still change and currentPanel stays
// null, so no locked button is found.
void ChooseLayer::setBigLevel() {
    currentPanel = widget(pageView, kPanelPrefix + std::to_string(currentPage));
    for (int i = 1; i <= pageCount; ++i) {
        setFrame(widget(rootWidget, kDotPrefix + std::to_string(i)),
                 i == currentPage ? kDotShown : kDotOther);
    }
    if (currentPanel == nullptr) {
        return;
    }
    const int levels = levelCount();
    GameManage* manage = GameManage::getInstance();
    for (int slot = 1; slot <= kLevelsPerPage; ++slot) {
        auto* button =
            widget<engine::ui::ImageView>(currentPanel, kButtonPrefix + std::to_string(slot));
        if (button == nullptr) {
            continue;
        }
        button->addTouchEventListener(
            [this](engine::Ref* sender, TouchType type) { enterBtnPlayGame(sender, type); });
        const int level = levelOf(currentPage, slot);
        // Slots past the end of the catalogue are hidden, not removed; levelButtonAt skips them
        // because it asks for visible buttons.
        if (level > levels) {
            button->setVisible(false);
            continue;
        }
        button->setVisible(true);
        const int stars = manage == nullptr ? 0 : manage->getStar(level);
        if (auto* number = widget<engine::ui::TextAtlas>(button, "_levelNum")) {
            number->setString(std::to_string(level));
        }
        engine::ui::Widget* star = widget(button, "_star");
        if (isLevelOpen(level)) {
            button->loadTexture(kOpen, engine::ui::TextureResType::Frame);
            button->setTouchEnabled(true);
            // Open but without stars means the level is next to be played, so its frame replaces
            // the open one loaded just above.
            if (stars <= 0) {
                if (star != nullptr) {
                    star->setVisible(false);
                }
                button->loadTexture(kNextToPlay, engine::ui::TextureResType::Frame);
            } else if (star != nullptr) {
                // The star count picks the frame: 3 stars load "GK_X3.png".
                setFrame(star, "GK_X" + std::to_string(stars) + ".png");
                star->setVisible(true);
            }
        } else {
            button->loadTexture(kLocked, engine::ui::TextureResType::Frame);
            // This does more than block play: onLockedLevelTouch recognises a locked button by its
            // disabled touch.
            button->setTouchEnabled(false);
            if (star != nullptr) {
                star->setVisible(false);
            }
        }
    }
}

// Runs the page check at once instead of waiting for the next frame.
void ChooseLayer::pageViewEvent(engine::Ref*, engine::ui::PageView::EventType type) {
    if (type == engine::ui::PageView::EventType::Turning) {
        update(0.0f);
    }
}

// Called on each frame, by pageViewEvent and by the scheduler, so it refills the page only when
// the index differs from currentPage. The view counts from 0, currentPage from 1.
void ChooseLayer::update(float) {
    if (pageView == nullptr) {
        return;
    }
    const int shown = pageView->getCurrentPageIndex() + 1;
    if (shown != currentPage) {
        currentPage = shown;
        setBigLevel();
    }
}

// Gives the page counted from 1, or 0 if the button is on none. Only the direct parent is
// compared, so level buttons must be immediate children of their panel.
int ChooseLayer::pageOfButton(const engine::Node* button) const {
    if (pageView == nullptr || button == nullptr) {
        return 0;
    }
    const std::vector<engine::ui::Widget*> pages = pageView->getPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (button->getParent() == pages[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

void ChooseLayer::enterBtnPlayGame(engine::Ref* sender, TouchType type) {
    if (type != TouchType::Ended || hasLeft()) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    const auto* button = dynamic_cast<const engine::Node*>(sender);
    // The page the button lies on, not the page view's: right after a swipe the view
    // already names the page it is snapping to while the old one is still under the finger.
    const int page = pageOfButton(button);
    const int slot = slotOfButton(button);
    // An unknown page or slot becomes level 0, which isLevelOpen refuses.
    const int level = page == 0 || slot == 0 ? 0 : levelOf(page, slot);
    if (!isLevelOpen(level)) {
        return;
    }
    // Stored before the game scene is created, so the level is already set while that scene is
    // built. The next chooser also reads it to pick its opening page.
    GameManage::gameLevel = level;
    GlobalPlatform::startLevel(std::to_string(level));
    screens::replaceSceneFrom(this, Game::scene());
}

void ChooseLayer::onBack(engine::Ref*, TouchType type) {
    if (type != TouchType::Ended || hasLeft()) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    goBack();
}

// The order of the checks decides who gets a key. Back comes first; page keys and arrows follow,
// unless something covers the screen; then useFocusKey is asked, and Return goes back only if it
// declines.
void ChooseLayer::onKeyReleased(engine::KeyCode key) {
    if (hasLeft()) {
        return;
    }
    using engine::KeyCode;
    if (key == KeyCode::Back || key == KeyCode::Backspace) {
        goBack();
        return;
    }
    if (!isCovered()) {
        // Without a focus ring, Left and Right turn pages. With one they move the ring, and turn
        // the page only when it cannot move further that way. PageUp and PageDown turn pages in
        // both cases.
        const bool ringed = keyboardFocus().focused(this) != nullptr;
        const int step = key == KeyCode::PageUp || (key == KeyCode::Left && !ringed)      ? -1
                         : key == KeyCode::PageDown || (key == KeyCode::Right && !ringed) ? 1
                                                                                          : 0;
        if (step != 0) {
            turnPage(step);
            return;
        }
        if (ringed && (key == KeyCode::Left || key == KeyCode::Right)) {
            const auto move =
                key == KeyCode::Left ? engine::ui::FocusMove::Left : engine::ui::FocusMove::Right;
            if (!keyboardFocus().move(this, move)) {
                turnPage(key == KeyCode::Left ? -1 : 1);
            }
            return;
        }
    }
    if (useFocusKey(key)) {
        return;
    }
    if (key == KeyCode::Return) {
        goBack();
    }
}

// Scrolls by `step` pages, or returns false at either end without touching the focus ring.
// currentPage is left alone here; update follows once the view's index changes.
bool ChooseLayer::turnPage(int step) {
    if (pageView == nullptr) {
        return false;
    }
    const int target = pageView->getCurrentPageIndex() + step;
    if (target < 0 || target >= pageView->getPageCount()) {
        return false;
    }
    // The ring would stay on a page going out of sight.
    keyboardFocus().clear();
    pageView->scrollToPage(target);
    return true;
}

// Searches only the page on display. The clipping test rules out a button whose area contains the
// point but which is cut off there by its parent.
engine::ui::Widget* ChooseLayer::levelButtonAt(engine::Vec2 worldPoint) const {
    if (currentPanel == nullptr) {
        return nullptr;
    }
    for (int slot = 1; slot <= kLevelsPerPage; ++slot) {
        auto* button = widget(currentPanel, kButtonPrefix + std::to_string(slot));
        if (button != nullptr && button->isVisibleInTree() && button->hitTest(worldPoint) &&
            button->isClippingParentContainsPoint(worldPoint)) {
            return button;
        }
    }
    return nullptr;
}

bool ChooseLayer::onLockedLevelTouch(engine::Touch* touch) {
    if (hasLeft()) {
        return false;
    }
    engine::ui::Widget* button = levelButtonAt(touch->getLocation());
    // With touch disabled the button does not answer a tap itself, so the shake is the player's
    // only sign that the level is locked.
    if (button != nullptr && !button->isTouchEnabled()) {
        screens::shake(button);
    }
    return false;
}

void ChooseLayer::goBack() {
    screens::replaceSceneFrom(this, MainMenuLayer::scene());
}

// Offers the pop-up panels only now that the transition is over. The rating panel is decided
// separately from the other two, so it can be added together with one of them.
void ChooseLayer::onEnterTransitionDidFinish() {
    ScreenLayer::onEnterTransitionDidFinish();
    if (hasLeft()) {
        return;
    }
    auto& store = engine::settings();
    // checkChoujiangTime stands last, so it is called only when the player has not refused for
    // good and has reached kRateFromLevel.
    if (store.getInteger(keys::kIsRated, 0) != keys::kPromptNeverAgain &&
        GameManage::gameLevel >= kRateFromLevel && GameManage::checkChoujiangTime()) {
        addPanel(GameRate::create());
    }
    // The first visit shows GameDesc and sets the flag as soon as the panel is added; the GameAds
    // panel can appear only on later visits.
    if (store.getInteger(keys::kFirstChoose, 0) != 0) {
        if (store.getInteger(keys::kIsJumpToDrusset, 0) != keys::kPromptNeverAgain &&
            GameManage::checkJumpAdsTime()) {
            addPanel(GameAds::create());
        }
    } else {
        addPanel(GameDesc::create());
        store.setInteger(keys::kFirstChoose, 1);
    }
}
