/*
 * Sets up the screen, the search paths and the pictures at launch, then builds a scene with a
 * pyramid of tiles and hands it to the director. From then on the work is done in callbacks: a tap
 * sends a tile flying, a button builds a fresh scene through the same function, and a timer adds
 * stars. The functions here keep no state between calls, so a new deal starts from nothing. Going
 * to the background halts frames and sound, and coming back starts both again.
 */
#include "desktop/DemoApplication.h"

#include <cstdio>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/media/Armature.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/ParticleSystem.h"
#include "engine/store/FileLookup.h"
#include "engine/ui/Button.h"

namespace desktop {
namespace {

using engine::Vec2;

// One tile of the pile: a background with its picture, lit or dimmed.
engine::Sprite* makeTile(int picture, bool lit) {
    // Both backgrounds are looked up by frame name, so the sheet must be loaded before a tile is
    // made. Without the frame the result is nullptr, which callers must check.
    auto* tile =
        engine::Sprite::createWithSpriteFrameName(lit ? "icon_ground.png" : "icon_hui.png");
    if (tile == nullptr) {
        return nullptr;
    }
    char name[32];
    // The number is padded to two digits to match the frame names: picture 9 asks for
    // "icon_09.png".
    std::snprintf(name, sizeof name, "icon_%02d.png", picture);
    // A missing picture still leaves a usable tile, just a bare background.
    if (auto* face = engine::Sprite::createWithSpriteFrameName(name)) {
        const engine::Size size = tile->getContentSize();
        // The face sits 3 units right of and 5 above the middle of the background.
        face->setPosition(size.width * 0.5f + 3, size.height * 0.5f + 5);
        if (!lit) {
            face->setColor(engine::Color3B::GRAY);
        }
        tile->addChild(face, 0, 1000);
    }
    return tile;
}

// Builds a complete new scene on each call. Positions are worked out from the visible size: at 720
// by 1280 the title stands at (360, 1120).
engine::Scene* makeDemoScene() {
    auto* scene = engine::Scene::create();
    const engine::Size size = engine::director().getVisibleSize();
    scene->addChild(engine::LayerColor::create({32, 42, 54, 255}));

    auto* title = engine::Label::createWithSystemFont("Orchard Tiles", "DejaVu Sans", 64);
    title->setPosition(size.width / 2, size.height - 160);
    title->enableShadow();
    scene->addChild(title, 10);
    auto* subtitle =
        engine::Label::createWithSystemFont("果园方块 · tap a tile", "Noto Sans CJK SC", 36);
    subtitle->setPosition(size.width / 2, size.height - 240);
    subtitle->setTextColor({255, 226, 150, 255});
    scene->addChild(subtitle, 10);

    // Three layers of a small pyramid, each 7 units up and right of the one below.
    const float pitchX = 76.0f;
    const float pitchY = 98.0f;
    const int columns[] = {5, 3, 1};
    int picture = 1;
    for (int layer = 0; layer < 3; ++layer) {
        const int cols = columns[layer];
        for (int row = 0; row < cols; ++row) {
            for (int col = 0; col < cols; ++col) {
                // The counter starts at 1, so the 25 tiles of the bottom layer show pictures 2 to
                // 26, the middle layer 27 to 35 and the top tile 36. Only the top tile is lit.
                auto* tile = makeTile(picture++ % 36 + 1, layer == 2 || cols == 1);
                if (tile == nullptr) {
                    continue;
                }
                // Tiles are centred on the middle of the screen: with five columns, column 0 lies
                // 2 * 76 = 152 units left of it and column 4 as far to the right.
                const float x = size.width / 2 + (col - (cols - 1) / 2.0f) * pitchX + 7.0f * layer;
                const float y =
                    size.height / 2 - 80 + (row - (cols - 1) / 2.0f) * pitchY + 7.0f * layer;
                tile->setPosition(x, y);
                // The order within a layer stays below 100, so a layer lies wholly above the one
                // beneath: the bottom one spans 11 to 55, the middle one 111 to 133, the top tile
                // has 211. Within a layer, lower rows and columns further left come in front.
                scene->addChild(tile, layer * 100 + (cols - row) * 10 + (cols - col));
                // Dimmed tiles get a listener too; being dimmed is only a look and does not stop a
                // tap. Swallowing keeps a tap that one tile takes from also setting off the tile
                // under it.
                auto* listener = engine::TouchListener::create();
                listener->setSwallowTouches(true);
                listener->onTouchBegan = [tile](engine::Touch* touch) {
                    // The test is made in the tile's own space, where its area runs from 0 to its
                    // width and height wherever it stands. Returning false leaves the touch to
                    // other listeners.
                    const Vec2 local = tile->convertToNodeSpace(touch->getLocation());
                    const engine::Size s = tile->getContentSize();
                    if (local.x < 0 || local.y < 0 || local.x > s.width || local.y > s.height) {
                        return false;
                    }
                    engine::audio().playEffect("link_zhuang_ok.mp3", false, 1.0f, 0.0f, 1.0f);
                    // The pair-meeting burst, where the tile was.
                    if (auto* burst = engine::Armature::create("duipeng")) {
                        // The burst hangs on the tile's parent, not on the tile, or it would fly
                        // off and fade with it. It removes itself after a second.
                        burst->setPosition(tile->getPosition());
                        tile->getParent()->addChild(burst, 2000);
                        burst->getAnimation()->play("Animation1");
                        burst->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f),
                                                                  engine::RemoveSelf::create()));
                    }
                    // The three movements run together for 0.6 seconds, and only then is the tile
                    // removed. The curve's points are offsets from where the tile stands, so it
                    // ends 220 units right and 900 below.
                    tile->runAction(engine::Sequence::create(
                        engine::Spawn::create(engine::EaseSineOut::create(engine::BezierBy::create(
                                                  0.6f, {{60, 200}, {160, 120}, {220, -900}})),
                                              engine::RotateBy::create(0.6f, 120),
                                              engine::FadeOut::create(0.6f)),
                        engine::RemoveSelf::create()));
                    return true;
                };
                engine::director().eventDispatcher().addListener(listener, tile);
            }
        }
    }
    // This extra tile has no listener and only bobs. Up 24 and down 24 cancel out, so it does not
    // drift however long it repeats.
    if (auto* top = makeTile(9, true)) {
        top->setPosition(size.width / 2, 220);
        top->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::EaseSineOut::create(engine::MoveBy::create(0.8f, {0, 24})),
            engine::EaseSineOut::create(engine::MoveBy::create(0.8f, {0, -24})))));
        scene->addChild(top, 900);
    }
    // A button that deals the demo again, through the fade every screen change uses.
    auto* again = engine::ui::Button::create("icon_over.png", "icon_ground.png", "",
                                             engine::ui::TextureResType::Frame);
    if (again != nullptr) {
        again->setPosition({size.width - 90, 110});
        again->setTitleText("↻");
        again->setTitleFontSize(48);
        again->setTitleColor({90, 60, 20});
        again->addTouchEventListener([](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            // Other stages of the press are ignored, so one press deals one new scene.
            if (type == engine::ui::Widget::TouchEventType::Ended) {
                engine::director().replaceScene(makeDemoScene(), 1.0f, engine::Color3B::WHITE);
            }
        });
        scene->addChild(again, 950);
    }
    // Stars now and then above the pile.
    scene->schedule(
        [scene, size](float) {
            // The stars last 1.5 seconds and the timer fires every 2.5, so one shower is gone
            // before the next begins.
            if (auto* stars = engine::ParticleSystem::create("jiesuan_xingxing.plist")) {
                stars->setPosition(size.width / 2, size.height - 330);
                scene->addChild(stars, 1000);
                stars->runAction(engine::Sequence::create(engine::DelayTime::create(1.5f),
                                                          engine::RemoveSelf::create()));
            }
        },
        2.5f, "stars");
    return scene;
}

}  // namespace

// The order matters: makeDemoScene reads the visible size and looks up frames by name, so the
// resolution, the search paths and the two picture files must be in place before it runs.
bool DemoApplication::applicationDidFinishLaunching() {
    engine::director().screen().setDesignResolution({720, 1280},
                                                    engine::ResolutionPolicy::FixedHeight);
    engine::director().setAnimationInterval(1.0 / 60.0);
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "new_ui", "game_en"});
    engine::spriteFrames().addSpriteFramesWithFile("iconList.plist");
    engine::armatureData().addArmatureFileInfo("duipeng.ExportJson");
    engine::director().runWithScene(makeDemoScene());
    return true;
}

// Whatever is stopped or paused here must be started again in applicationWillEnterForeground.
void DemoApplication::applicationDidEnterBackground() {
    engine::director().stopAnimation();
    engine::audio().pauseMusic();
    engine::audio().pauseAllEffects();
}

void DemoApplication::applicationWillEnterForeground() {
    engine::director().startAnimation();
    engine::audio().resumeMusic();
    engine::audio().resumeAllEffects();
}

}  // namespace desktop
