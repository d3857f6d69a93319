/*
 * Shows the promotion panel over its parent and records the player's answer in the settings before
 * removing itself. Both answers take the same path: check that the panel is still attached, stop
 * its listeners, store the answer and the time, then leave the parent. If the layout cannot be
 * loaded the panel still opens, and a tap anywhere counts as a dismissal.
 */
#include "screens/GameAds.h"

#include "engine/core/Director.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "screens/PanelLayout.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

GameAds* GameAds::create() {
    return engine::createDefault<GameAds>();
}

bool GameAds::init() {
    if (!screens::initPanelVeil(*this, kVeilAlpha)) {
        return false;
    }
    engine::ui::Widget* layout = screens::addCentredLayout(*this, kLayoutFile);
    if (layout == nullptr) {
        // Without its buttons the panel could not be answered: any tap dismisses it.
        screens::swallowTouchesBelow(*this, [this] { continueGame(); });
        return true;
    }
    if (engine::ui::Widget* body = screens::findLayoutWidget(layout, kLayoutFile, "_bg")) {
        // The body starts at scale 0 and relies on the pop-in to become visible.
        body->setScale(0.0f);
        body->runAction(screens::makePopIn());
    }
    if (engine::ui::Widget* sure = screens::findLayoutWidget(layout, kLayoutFile, "_sure")) {
        sure->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { enterBtnNewGame(sender, type); });
    }
    if (engine::ui::Widget* close = screens::findLayoutWidget(layout, kLayoutFile, "_close")) {
        close->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { continueGame(sender, type); });
    }
    screens::swallowTouchesBelow(*this);
    return true;
}

void GameAds::enterBtnNewGame(engine::Ref*, TouchEventType type) {
    // A panel already closed has had its answer.
    if (type != TouchEventType::Ended || getParent() == nullptr) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // Its buttons go quiet first, so no further touch reaches the panel while the answer is being
    // handled.
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    GameManage::writeJumpAdsTime();
    auto& store = engine::settings();
    store.setInteger(keys::kIsJumpToDrusset, keys::kPromptNeverAgain);
    // Written out before the other game is opened, so the answer is already stored if the player
    // does not come back to this one.
    store.flush();
    GlobalPlatform::openAnotherGameInThisApp();
    // The parent may hold the last reference; this one keeps the panel alive until the handler
    // returns.
    const engine::RefPtr<GameAds> keep(this);
    removeFromParent();
}

void GameAds::continueGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended || getParent() == nullptr) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    auto& store = engine::settings();
    // The same setting is both the count of dismissals and the mark that ends the offer: 0 becomes
    // 1, then 2, and so on. ChooseLayer compares it with kPromptNeverAgain by inequality, so a
    // count that ran past that value would bring the offer back.
    const int dismissed = store.getInteger(keys::kIsJumpToDrusset, 0);
    // Counting stops at the value that ends the offer.
    store.setInteger(keys::kIsJumpToDrusset,
                     dismissed < keys::kPromptNeverAgain ? dismissed + 1 : dismissed);
    store.flush();
    GameManage::writeJumpAdsTime();
    const engine::RefPtr<GameAds> keep(this);
    removeFromParent();
}

void GameAds::onExitTransitionDidStart() {
    // The pop-in of a panel whose scene is leaving has nothing left to show.
    cleanup();
    engine::LayerColor::onExitTransitionDidStart();
}
