/*
 * Builds the promotion panel and records how the player answers it. Both handlers ignore a panel
 * that is already closed, silence its listeners, write to one settings counter, stamp the time and
 * close. Refusing moves that counter up by one, while accepting sets it straight to the value that
 * ends the offer.
 */
#include "screens/GameAds.h"

#include "engine/core/Director.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

GameAds* GameAds::create() {
    return engine::createDefault<GameAds>();
}

bool GameAds::init() {
    // Without its buttons the panel could not be answered: any tap dismisses it.
    if (!initPanel(kVeilAlpha, kLayoutFile, [this] { continueGame(); })) {
        return false;
    }
    if (layout() == nullptr) {
        return true;
    }
    popIn("_bg");
    bind("_sure", &GameAds::enterBtnNewGame);
    bind("_close", &GameAds::continueGame);
    screens::swallowTouchesBelow(*this);
    return true;
}

void GameAds::enterBtnNewGame(engine::Ref*, TouchEventType type) {
    // A panel already closed has had its answer.
    if (type != TouchEventType::Ended || isClosed()) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // The pause also covers the panel's children, so its buttons take no second tap while it
    // closes.
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    GameManage::writeJumpAdsTime();
    auto& store = engine::settings();
    store.setInteger(keys::kIsJumpToDrusset, keys::kPromptNeverAgain);
    // The answer is flushed before the other game opens, so storing it does not depend on the
    // player coming back.
    store.flush();
    GlobalPlatform::openAnotherGameInThisApp();
    close();
}

void GameAds::continueGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended || isClosed()) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    engine::director().eventDispatcher().pauseListenersForTarget(this, true);
    auto& store = engine::settings();
    const int dismissed = store.getInteger(keys::kIsJumpToDrusset, 0);
    // Counting stops at the value that ends the offer.
    store.setInteger(keys::kIsJumpToDrusset,
                     dismissed < keys::kPromptNeverAgain ? dismissed + 1 : dismissed);
    store.flush();
    GameManage::writeJumpAdsTime();
    close();
}
