#include "screens/GameRate.h"

#include "engine/core/Actions.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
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
    // Without its buttons the prompt could not be answered: any tap dismisses it.
    if (!initPanel(kVeilAlpha, kLayoutFile, [this] { continueGame(); })) {
        return false;
    }
    engine::ui::Widget* layout = this->layout();
    if (layout == nullptr) {
        return true;
    }
    layout->setPosition(layout->getPosition() + engine::Vec2{kOffsetX, kOffsetY});
    layout->setScale(0.8f);
    layout->runAction(
        engine::Sequence::create(engine::EaseSineOut::create(engine::ScaleTo::create(0.2f, 1.0f)),
                                 engine::ScaleTo::create(0.15f, 0.98f)));
    bind("_yes", &GameRate::continueGame);
    bind("_no", &GameRate::goRate);
    return true;
}

void GameRate::continueGame(engine::Ref*, TouchEventType type) {
    // A prompt already closed has had its answer.
    if (type != TouchEventType::Ended || isClosed()) {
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
    close();
}

void GameRate::goRate(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended || isClosed()) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    screens::creditGold(kRateGold);
    GameManage::writeChoujiangTime();
    auto& store = engine::settings();
    store.setInteger(keys::kIsRated, keys::kPromptNeverAgain);
    store.flush();
    GlobalPlatform::jumpToCommentArea();
    close();
}
