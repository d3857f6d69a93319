/*
 * Shows the help picture with a close button moved to suit the window's shape, and removes itself
 * on either of two paths. The button closes the page with a sound when the touch ends, while the
 * page's own touch listener closes it as soon as a touch begins. Neither path changes any game
 * state or setting.
 */
#include "screens/GameDesc.h"

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/ImageView.h"
#include "platform/GlobalPlatform.h"
#include "screens/PanelLayout.h"
#include "state/GameManage.h"

namespace {

// The close button keeps to the top right corner of the window, a little further in on
// screens of the usual shape, where the picture leaves less room around it.
constexpr float kCloseInset = 10.0f;
// Added to the position that already includes kCloseInset, so on the usual shape the two
// horizontal amounts cancel out.
constexpr float kUsualShapeShiftX = 10.0f;
constexpr float kUsualShapeShiftY = -40.0f;

}  // namespace

GameDesc* GameDesc::create() {
    return engine::createDefault<GameDesc>();
}

bool GameDesc::init() {
    if (!screens::initPanelVeil(*this, kVeilAlpha)) {
        return false;
    }
    const bool tall = GlobalPlatform::isIphoneX();
    engine::ui::Widget* layout = screens::addCentredLayout(*this, kLayoutFile);
    if (auto* picture =
            screens::findLayoutWidget<engine::ui::ImageView>(layout, kLayoutFile, "Image_1")) {
        picture->ignoreContentAdaptWithSize(true);
        if (tall) {
            picture->loadTexture(kTallPicture);
        }
    }
    if (engine::ui::Widget* close = screens::findLayoutWidget(layout, kLayoutFile, "_close")) {
        close->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { continueGame(sender, type); });
        const engine::Size window = engine::director().getWinSize();
        const engine::Size size = close->getContentSize();
        // Works in the coordinates of a centred 720 x 1280 layout, where the window's right edge
        // is at width / 2 + 360. In a 720 x 1280 window of the usual shape, a button 80 wide gets
        // x = 720 - 40 - 10 + 10 = 680, and its y drops by 40. In a tall window 1560 high, y rises
        // by 140, which keeps its distance from the top.
        engine::Vec2 at{window.width / 2 + 360 - size.width / 2 - kCloseInset,
                        window.height / 2 + close->getPosition().y - 640};
        if (!tall) {
            at += engine::Vec2{kUsualShapeShiftX, kUsualShapeShiftY};
        }
        close->setPosition(at);
    }
    // A tap anywhere else closes the page at once, without a sound.
    engine::TouchListener* listener = engine::TouchListener::create();
    if (listener != nullptr) {
        // Together with the callback's true result, this keeps the closing touch from also acting
        // on the screen below.
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](engine::Touch*) {
            const engine::RefPtr<GameDesc> keep(this);
            removeFromParent();
            return true;
        };
        engine::director().eventDispatcher().addListener(listener, this);
    }
    return true;
}

void GameDesc::continueGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // Holds the page until the handler returns, as removal may drop the last other reference.
    const engine::RefPtr<GameDesc> keep(this);
    removeFromParent();
}
