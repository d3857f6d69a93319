/*
 * Builds the pause panel and turns its buttons into one of three outcomes: resuming the level
 * below, replacing the whole scene, or staying paused while help is read or a switch is changed.
 * GameManage::GameState is what it shares with the level, and only the resume path writes it here.
 * The two switches pass their picture pairs to shared helpers, which are used both for the first
 * display and for later taps.
 */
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
// In each pair the music and sound pictures must match the state they are passed for: the "on"
// pair comes first in the calls below, then the "off" pair.
constexpr SwitchPictures kMusicOn{"JS_yyN.png", "JS_yyC.png"};
constexpr SwitchPictures kMusicOff{"JS_yynoN.png", "JS_yynoC.png"};
constexpr SwitchPictures kSoundOn{"JS_yxN.png", "JS_yxC.png"};
constexpr SwitchPictures kSoundOff{"JS_yxnoN.png", "JS_yxnoC.png"};

}  // namespace

GamePause* GamePause::create() {
    return engine::createDefault<GamePause>();
}

bool GamePause::init() {
    // Without its buttons the panel would hold the level for ever: any tap resumes.
    if (!initPanel(kVeilAlpha, kLayoutFile, [this] { continueGame(); })) {
        return false;
    }
    if (layout() == nullptr) {
        return true;
    }
    popIn("_bg");
    part("_title");
    part("_descr");
    using engine::ui::Button;
    bind<Button>("_play", &GamePause::continueGame);
    bind<Button>("_close", &GamePause::continueGame);
    bind<Button>("_menu", &GamePause::enterBtnMenu);
    bind<Button>("_refresh", &GamePause::enterBtnRePlayGame);
    bind<Button>("_share", &GamePause::enterBtnShare);
    bind<Button>("_music", &GamePause::onBtnMusic);
    bind<Button>("_sound", &GamePause::onBtnSound);
    // The pictures are set from the current flags when the panel opens, since the sound settings
    // may have changed since the layout was drawn up.
    screens::showSwitch(engine::ui::findChildByName<Button>(layout(), "_music"),
                        GameManage::MusicOn, kMusicOn, kMusicOff);
    screens::showSwitch(engine::ui::findChildByName<Button>(layout(), "_sound"),
                        GameManage::SoundOn, kSoundOn, kSoundOff);
    screens::swallowTouchesBelow(*this);
    return true;
}

void GamePause::continueGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // The level is released before the panel closes. Leaving this out would close the panel over a
    // level that still stands still.
    GameManage::GameState = true;
    close();
}

void GamePause::enterBtnRePlayGame(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    // GameState is not touched here or in enterBtnMenu: the paused level is replaced along with
    // its scene, not resumed.
    screens::replaceSceneFrom(this, Game::scene());
}

void GamePause::enterBtnMenu(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(screens::kClickSound);
    screens::replaceSceneFrom(this, ChooseLayer::scene());
}

// This handler opens the help page. The page is added to the panel's parent, so it is a sibling of
// the pause panel, which stays open with the level still paused. Without a parent, nothing opens.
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

// Unlike the other handlers, the two switches do not test the touch type themselves but pass it on
// to tapSwitch with the sender.
void GamePause::onBtnMusic(engine::Ref* sender, TouchEventType type) {
    screens::tapSwitch(sender, type, screens::switchMusic, kMusicOn, kMusicOff);
}

void GamePause::onBtnSound(engine::Ref* sender, TouchEventType type) {
    screens::tapSwitch(sender, type, screens::switchSoundEffects, kSoundOn, kSoundOff);
}
