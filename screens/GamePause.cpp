#include "screens/GamePause.h"

#include <string>

#include "engine/core/Actions.h"
#include "engine/media/AudioEngine.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "screens/ChooseLayer.h"
#include "screens/GameDesc.h"
#include "screens/PanelLayout.h"
#include "screens/SceneChange.h"
#include "screens/SoundSwitches.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace {

using screens::SwitchPictures;
constexpr SwitchPictures kMusicOn{"JS_yyN.png", "JS_yyC.png"};
constexpr SwitchPictures kMusicOff{"JS_yynoN.png", "JS_yynoC.png"};
constexpr SwitchPictures kSoundOn{"JS_yxN.png", "JS_yxC.png"};
constexpr SwitchPictures kSoundOff{"JS_yxnoN.png", "JS_yxnoC.png"};

}  // namespace

GamePause* GamePause::create() {
    return engine::createDefault<GamePause>();
}

bool GamePause::init() {
    if (!screens::initPanelVeil(*this, kVeilAlpha)) {
        return false;
    }
    engine::ui::Widget* layout = screens::addCentredLayout(*this, kLayoutFile);
    if (layout == nullptr) {
        // Without its buttons the panel would hold the level for ever: any tap resumes.
        screens::swallowTouchesBelow(*this, [this] { continueGame(); });
        return true;
    }
    if (engine::ui::Widget* body = screens::findLayoutWidget(layout, kLayoutFile, "_bg")) {
        body->setScale(0.0f);
        body->runAction(screens::makePopIn());
    }
    screens::findLayoutWidget(layout, kLayoutFile, "_title");
    screens::findLayoutWidget(layout, kLayoutFile, "_descr");
    bind(layout, "_play", &GamePause::continueGame);
    bind(layout, "_close", &GamePause::continueGame);
    bind(layout, "_menu", &GamePause::enterBtnMenu);
    bind(layout, "_refresh", &GamePause::enterBtnRePlayGame);
    bind(layout, "_share", &GamePause::enterBtnShare);
    bind(layout, "_music", &GamePause::onBtnMusic);
    bind(layout, "_sound", &GamePause::onBtnSound);
    screens::showSwitch(engine::ui::findChildByName<engine::ui::Button>(layout, "_music"),
                        GameManage::MusicOn, kMusicOn, kMusicOff);
    screens::showSwitch(engine::ui::findChildByName<engine::ui::Button>(layout, "_sound"),
                        GameManage::SoundOn, kSoundOn, kSoundOff);
    screens::swallowTouchesBelow(*this);
    return true;
}

void GamePause::bind(const engine::ui::Widget* layout, const char* name,
                     void (GamePause::*handler)(engine::Ref*, TouchEventType)) {
    if (auto* button = screens::findLayoutWidget<engine::ui::Button>(layout, kLayoutFile, name)) {
        button->addTouchEventListener([this, handler](engine::Ref* sender, TouchEventType type) {
            (this->*handler)(sender, type);
        });
    }
}

void GamePause::continueGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    GameManage::GameState = true;
    // Its parent may hold the last reference; the handler still runs to its end.
    const engine::RefPtr<GamePause> keep(this);
    removeFromParent();
}

void GamePause::enterBtnRePlayGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    screens::replaceSceneFrom(this, Game::scene());
}

void GamePause::enterBtnMenu(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    screens::replaceSceneFrom(this, ChooseLayer::scene());
}

void GamePause::enterBtnShare(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    if (engine::Node* parent = getParent()) {
        if (GameDesc* help = GameDesc::create()) {
            parent->addChild(help);
        }
    }
}

void GamePause::onBtnMusic(engine::Ref* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    auto* button = dynamic_cast<engine::ui::Button*>(sender);
    if (button == nullptr) {
        return;
    }
    screens::showSwitch(button, screens::switchMusic(), kMusicOn, kMusicOff);
}

void GamePause::onBtnSound(engine::Ref* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    auto* button = dynamic_cast<engine::ui::Button*>(sender);
    if (button == nullptr) {
        return;
    }
    screens::showSwitch(button, screens::switchSoundEffects(), kSoundOn, kSoundOff);
}

void GamePause::onExitTransitionDidStart() {
    // The pop-in of a panel whose scene is leaving has nothing left to show.
    cleanup();
    engine::LayerColor::onExitTransitionDidStart();
}
