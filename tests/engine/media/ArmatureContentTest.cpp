/*
 * Loads the effects shipped with the game and checks that their movements and pictures exist, that
 * they end or loop as the game needs, and that they light up real pixels. A test registers an
 * armature file, creates the armature by name, adds it to the scene and steps the engine.
 * framesToComplete measures how long a movement lasts, and brightestNear reads the rendered
 * result. The limits in the tests are bounds on the asset data, so an edited effect can fail here
 * without any change in code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Renderer.h"
#include "engine/media/Armature.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/ParticleSystem.h"
#include "tests/engine/media/ArmatureTestFixture.h"

namespace {

using engine::Armature;
using engine::MovementEventType;

// The shipped effects, found the way the game finds them.
class ShippedEffectsTest : public media_test::MediaTest {
protected:
    // Bare names such as "commb.ExportJson" are looked up through these folders, so an effect
    // moved elsewhere no longer loads. ORCHARD_ASSET_DIR is a macro, which fixes the root at
    // compile time.
    void SetUp() override {
        MediaTest::SetUp();
        engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "new_ui", "game_en"});
    }

    // Plays the movement until it completes (or `frames` pass); the frames it took.
    int framesToComplete(Armature* armature, const std::string& movement, int frames) {
        // Stays -1 if no Complete arrives in time, which is how a caller recognises a looping
        // movement. The check for a negative value in the handler keeps the first completion.
        int completed = -1;
        int frame = 0;
        armature->getAnimation()->setMovementEventCallFunc(
            [&](Armature*, MovementEventType type, const std::string& id) {
                if (type == MovementEventType::Complete && id == movement && completed < 0) {
                    completed = frame;
                }
            });
        armature->getAnimation()->play(movement);
        // frame is already 1 during the first step and the handler copies it while a step runs, so
        // a movement ending in the 30th step gives 30. The copy is needed because the loop raises
        // frame once more before it stops.
        for (frame = 1; frame <= frames && completed < 0; ++frame) {
            step(1);
        }
        return completed;
    }

    // The brightest pixel within `radius` pixels of the scene point.
    static int brightestNear(engine::Renderer& renderer, engine::Vec2 point, int radius) {
        const engine::Image image = renderer.readPixels();
        // The scene is 1280 units high, so a 640-pixel image gives a scale of 0.5. Scene y points
        // up while image rows run down: (360, 640) becomes column 180 and row 640 - 320 = 320.
        const float scale = static_cast<float>(image.height) / 1280.0f;
        const int cx = static_cast<int>(point.x * scale);
        const int cy = image.height - static_cast<int>(point.y * scale);
        int best = 0;
        // The area is a square and is not clipped to the image. Radius 40 around (180, 320) covers
        // columns 140 to 220 and rows 280 to 360, inside 360 × 640; a point near an edge needs a
        // smaller radius.
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                const engine::Color4B c = image.at(x, y);
                // The sum runs from 0 to 765 and leaves alpha out.
                best = std::max(best, c.r + c.g + c.b);
            }
        }
        return best;
    }
};

struct ShippedArmature {
    const char* file;
    const char* armature;
    std::vector<std::string> movements;
};

TEST_F(ShippedEffectsTest, EveryAnimationLoadsWithTheMovementsTheGamePlays) {
    const ShippedArmature shipped[] = {
        {"xiaochutexiao.ExportJson", "xiaochutexiao", {"Animation1"}},
        {"commb.ExportJson", "commb", {"Animation1"}},
        {"xuanzhong_1.ExportJson", "xuanzhong_1", {"chumo"}},
        {"duipeng.ExportJson", "duipeng", {"Animation1"}},
        {"chongzhiyanzheng.ExportJson", "chongzhiyanzheng", {"chongzhi_zw", "chongzhi_yw"}},
    };
    for (const ShippedArmature& s : shipped) {
        SCOPED_TRACE(s.file);
        ASSERT_TRUE(engine::armatureData().addArmatureFileInfo(s.file));
        Armature* armature = Armature::create(s.armature);
        // An unknown name gives an armature without data rather than null, so this is the check
        // that catches a wrong name.
        ASSERT_NE(armature->getArmatureData(), nullptr);
        for (const std::string& movement : s.movements) {
            EXPECT_NE(armature->getArmatureData()->findMovement(movement), nullptr) << movement;
        }
        // Every picture is in the sheet the file names.
        for (const engine::BoneData& bone : armature->getArmatureData()->bones) {
            for (const engine::DisplayData& display : bone.displays) {
                EXPECT_NE(engine::spriteFrames().findSpriteFrame(display.frame), nullptr)
                    << display.frame;
            }
        }
    }
    // GoogleTest evaluates the message on failure alone, so front() is not called on an empty log.
    EXPECT_TRUE(logLines().empty()) << logLines().front();
}

// The armatures are created right after their loads are requested, with no wait between, so
// creation has to cope with a load still under way.
TEST_F(ShippedEffectsTest, LaunchLoadsInTheBackgroundAndTheEffectsPlayAsTheGameUsesThem) {
    for (const char* file : {"xiaochutexiao.ExportJson", "commb.ExportJson",
                             "xuanzhong_1.ExportJson", "duipeng.ExportJson"}) {
        engine::armatureData().addArmatureFileInfoAsync(file);
    }
    // The burst removes itself when "Animation1" completes: it must complete, and soon.
    Armature* burst = Armature::create("duipeng");
    scene()->addChild(burst, 6000);
    // A burst that does not complete within 120 frames gives -1 and fails the lower bound.
    const int burstFrames = framesToComplete(burst, "Animation1", 120);
    EXPECT_GT(burstFrames, 10);
    EXPECT_LE(burstFrames, 60);
    for (const char* name : {"xiaochutexiao", "commb"}) {
        Armature* effect = Armature::create(name);
        scene()->addChild(effect);
        const int frames = framesToComplete(effect, "Animation1", 180);
        EXPECT_GT(frames, 0) << name;
    }
    // The selection sparkle is taken away after 0.3 s; its own movement loops meanwhile.
    Armature* sparkle = Armature::create("xuanzhong_1");
    scene()->addChild(sparkle);
    // Here -1 is the wanted result: a looping movement sends LoopComplete and no Complete.
    EXPECT_EQ(framesToComplete(sparkle, "chumo", 60), -1);
    EXPECT_TRUE(sparkle->getAnimation()->isPlaying());
    // Outstanding loads must finish first, so that anything they log is there to be checked.
    engine::armatureData().waitForBackgroundLoads();
    EXPECT_TRUE(logLines().empty()) << logLines().front();
}

TEST_F(ShippedEffectsTest, PurchaseWaitShowsTheTextOfEachLanguage) {
    ASSERT_TRUE(engine::armatureData().addArmatureFileInfo("chongzhiyanzheng.ExportJson"));
    Armature* wait = Armature::create("chongzhiyanzheng");
    scene()->addChild(wait);
    for (const auto& [movement, picture] : {std::pair{"chongzhi_zw", "fx_verify_zh.png"},
                                            std::pair{"chongzhi_yw", "fx_verify_en.png"}}) {
        // The movements put different pictures on the "text" bone, so the picture tells which
        // language is shown. The check comes after 90 steps, or 1.5 s.
        wait->getAnimation()->play(movement, -1, -1);
        step(90);
        EXPECT_TRUE(wait->getAnimation()->isPlaying()) << movement;  // waits as long as needed
        ASSERT_NE(wait->getBoneDisplay("text"), nullptr);
        EXPECT_EQ(wait->getBoneDisplay("text")->getSpriteFrame(),
                  engine::spriteFrames().findSpriteFrame(picture));
    }
}

TEST_F(ShippedEffectsTest, StarParticlesBurstOnceAndAreGoneBeforeTheirRemoval) {
    engine::ParticleSystem* stars = engine::ParticleSystem::create("jiesuan_xingxing.plist");
    ASSERT_NE(stars->getTexture(), nullptr);
    EXPECT_TRUE(logLines().empty()) << logLines().front();
    scene()->addChild(stars, 6000);
    // Within 0.2 s more than 15 stars must be out and the emitter finished. The 47 steps below
    // lead to step 59, one short of 1.0 s, so stars that live longer fail the test.
    step(12);
    EXPECT_GT(stars->getEmittedCount(), 15u);
    EXPECT_FALSE(stars->isActive());
    // The game takes the system away after 1.0 s; by then every star has gone out.
    step(47);
    EXPECT_EQ(stars->getParticleCount(), 0u);
}

TEST_F(ShippedEffectsTest, BurstAndStarsLightUpTheMeetingPoint) {
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createOffscreen(360, 640);
    ASSERT_NE(renderer, nullptr);
    // The director gets a plain pointer to a renderer this test owns, so the target is set back to
    // null before the renderer is destroyed.
    engine::director().setFrameTarget(renderer.get());
    ASSERT_TRUE(engine::armatureData().addArmatureFileInfo("duipeng.ExportJson"));
    const engine::Vec2 meeting(360.0f, 640.0f);
    step(1);
    EXPECT_LT(brightestNear(*renderer, meeting, 20), 30);  // black before

    Armature* burst = Armature::create("duipeng");
    burst->setPosition(meeting);
    scene()->addChild(burst, 6000);
    burst->getAnimation()->play("Animation1");
    engine::ParticleSystem* stars = engine::ParticleSystem::create("jiesuan_xingxing.plist");
    stars->setPosition(meeting);
    scene()->addChild(stars, 6000);
    step(6);
    // A sum above 500 needs at least two channels near full, far from the dark baseline of under
    // 30.
    EXPECT_GT(brightestNear(*renderer, meeting, 20), 500);
    step(60);
    // The wider radius also catches stars that have flown outward. The test removes neither
    // effect, so darkness here means both have faded by themselves.
    EXPECT_LT(brightestNear(*renderer, meeting, 40), 30);  // all played out
    engine::director().setFrameTarget(nullptr);
}

}  // namespace
