/*
 * Flips the music and effects flags held in GameManage, applies the new state to the audio engine
 * and stores it. A tap runs whichever flip it was given and uses the returned state to pick the
 * button's pictures.
 */
#include "screens/SoundSwitches.h"

#include "engine/media/AudioEngine.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "screens/PanelLayout.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace screens {
namespace {

constexpr float kEffectsVolume = 0.5f;

// Off is stored as 0, so kSwitchOn must stay non-zero for the two to differ.
void storeSwitch(const char* key, bool on) {
    auto& store = engine::settings();
    store.setInteger(key, on ? settings_keys::kSwitchOn : 0);
    store.flush();
}

}  // namespace

bool switchMusic() {
    // The flag still holds the old state here: true means the music is being turned off.
    if (GameManage::MusicOn) {
        engine::audio().pauseMusic();
    } else {
        engine::audio().resumeMusic();
    }
    GameManage::MusicOn = !GameManage::MusicOn;
    storeSwitch(settings_keys::kSoundMusic, GameManage::MusicOn);
    return GameManage::MusicOn;
}

bool switchSoundEffects() {
    GameManage::SoundOn = !GameManage::SoundOn;
    // Here the flag has already flipped, so the new state picks the volume.
    engine::audio().setEffectsVolume(GameManage::SoundOn ? kEffectsVolume : 0.0f);
    storeSwitch(settings_keys::kSoundEffect, GameManage::SoundOn);
    return GameManage::SoundOn;
}

void showSwitch(engine::Node* button, bool on, SwitchPictures onLook, SwitchPictures offLook) {
    if (auto* toggle = dynamic_cast<engine::ui::Button*>(button)) {
        const SwitchPictures& look = on ? onLook : offLook;
        toggle->loadTextures(look.normal, look.pressed, "");
    }
}

void tapSwitch(engine::Ref* sender, engine::ui::Widget::TouchEventType type, bool (*flip)(),
               SwitchPictures onLook, SwitchPictures offLook) {
    if (type != engine::ui::Widget::TouchEventType::Ended) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    auto* button = dynamic_cast<engine::ui::Button*>(sender);
    // Checked before flip() runs, so another kind of sender gets the click but changes no setting.
    if (button == nullptr) {
        return;
    }
    showSwitch(button, flip(), onLook, offLook);
}

}  // namespace screens
