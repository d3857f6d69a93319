#include "screens/GameRate.h"

#include "engine/core/Actions.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "screens/PanelLayout.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

namespace {

// The prompt sits a little right of and above the middle.
constexpr float kOffsetX = 15.0f;
constexpr float kOffsetY = 150.0f;

}  // namespace

GameRate* GameRate::create() {
    return engine::createDefault<GameRate>();
}

bool GameRate::init() {
    if (!screens::initPanelVeil(*this, kVeilAlpha)) {
        return false;
    }
    engine::ui::Widget* layout = screens::addCentredLayout(*this, kLayoutFile);
    if (layout == nullptr) {
        // Without its buttons the prompt could not be answered: any tap dismisses it.
        screens::swallowTouchesBelow(*this, [this] { continueGame(); });
        return true;
    }
    layout->setPosition(layout->getPosition() + engine::Vec2{kOffsetX, kOffsetY});
    layout->setScale(0.8f);
    layout->runAction(
        engine::Sequence::create(engine::EaseSineOut::create(engine::ScaleTo::create(0.2f, 1.0f)),
                                 engine::ScaleTo::create(0.15f, 0.98f)));
    if (engine::ui::Widget* later = screens::findLayoutWidget(layout, kLayoutFile, "_yes")) {
        later->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { continueGame(sender, type); });
    }
    if (engine::ui::Widget* rate = screens::findLayoutWidget(layout, kLayoutFile, "_no")) {
        rate->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { goRate(sender, type); });
    }
    return true;
}

void GameRate::continueGame(engine::Ref*, TouchEventType type) {
    // A prompt already closed has had its answer.
    if (type != TouchEventType::Ended || getParent() == nullptr) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    auto& store = engine::settings();
    const int dismissed = store.getInteger(keys::kIsRated, 0);
    // Counting stops at the value that ends the prompt.
    store.setInteger(keys::kIsRated,
                     dismissed < keys::kPromptNeverAgain ? dismissed + 1 : dismissed);
    GameManage::writeChoujiangTime();
    store.flush();
    const engine::RefPtr<GameRate> keep(this);
    removeFromParent();
}

void GameRate::goRate(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended || getParent() == nullptr) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    screens::creditGold(kRateGold);
    GameManage::writeChoujiangTime();
    auto& store = engine::settings();
    store.setInteger(keys::kIsRated, keys::kPromptNeverAgain);
    store.flush();
    GlobalPlatform::jumpToCommentArea();
    const engine::RefPtr<GameRate> keep(this);
    removeFromParent();
}

void GameRate::onExitTransitionDidStart() {
    // The pop-in of a prompt whose scene is leaving has nothing left to show.
    cleanup();
    engine::LayerColor::onExitTransitionDidStart();
}
