#include "screens/GameDesc.h"

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/ImageView.h"
#include "platform/GlobalPlatform.h"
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
    // Any tap closes the page, with or without its layout.
    if (!initPanel(kVeilAlpha, kLayoutFile)) {
        return false;
    }
    const bool tall = GlobalPlatform::isIphoneX();
    if (auto* picture = part<engine::ui::ImageView>("Image_1")) {
        picture->ignoreContentAdaptWithSize(true);
        if (tall) {
            picture->loadTexture(kTallPicture);
        }
    }
    if (engine::ui::Widget* button = bind("_close", &GameDesc::continueGame)) {
        const engine::Size window = engine::director().getWinSize();
        const engine::Size size = button->getContentSize();
        engine::Vec2 at{window.width / 2 + 360 - size.width / 2 - kCloseInset,
                        window.height / 2 + button->getPosition().y - 640};
        if (!tall) {
            at += engine::Vec2{kUsualShapeShiftX, kUsualShapeShiftY};
        }
        button->setPosition(at);
    }
    // A tap anywhere else closes the page at once, without a sound.
    if (engine::TouchListener* listener = screens::swallowingListener()) {
        listener->onTouchBegan = [this](engine::Touch*) {
            close();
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
    close();
}
