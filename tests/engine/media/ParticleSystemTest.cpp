/*
 * Follows particle effects from their JSON text to the canvas: parsing, births and deaths, motion,
 * seeding, removal and drawing. Tests of behaviour mostly fill a config with steady(), pass it to
 * make(), which seeds the system and puts it in the running scene, and then advance time with
 * step(), where 60 steps are one second. Tests of files write a plist to the scratch folder, load
 * it with ParticleSystem::create() and look at the captured log lines. Particles are born at the
 * end of a frame, so a particle's age is one frame less than the steps taken since just before its
 * birth, and the expected counts depend on that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Ref.h"
#include "engine/draw/Image.h"
#include "engine/media/ParticleConfig.h"
#include "engine/media/ParticleSystem.h"
#include "tests/engine/media/ArmatureTestFixture.h"

namespace {

using engine::ParticleConfig;
using engine::ParticleSystem;

TEST(ParticleFileTest, ReadsEveryFieldAndDefaultsTheRest) {
    const char* text = R"({
      "format": "orchard-particles-1", "texture": "star.png", "blend": "additive",
      "totalParticles": 40, "emissionRate": 80, "duration": 0.25,
      "life": 0.8, "lifeVariance": 0.2, "speed": 300, "speedVariance": 60,
      "angle": 90, "angleVariance": 180, "gravity": [0, -500],
      "radialAcceleration": -10, "tangentialAcceleration": 5,
      "startSize": 30, "startSizeVariance": 6, "endSize": 4,
      "startSpin": 0, "endSpin": 360, "endSpinVariance": 90,
      "startColor": [255, 240, 120, 255], "startColorVariance": [0, 15, 40, 0],
      "endColor": [255, 160, 40, 0], "positionVariance": [8, 8], "autoRemoveOnFinish": true
    })";
    std::string error;
    const auto config = engine::parseParticleFile(text, "stars.plist", error);
    ASSERT_TRUE(config.has_value()) << error;
    EXPECT_EQ(config->texture, "star.png");
    EXPECT_EQ(config->blend, engine::ParticleBlend::Additive);
    EXPECT_EQ(config->totalParticles, 40);
    EXPECT_FLOAT_EQ(config->emissionRate, 80.0f);
    EXPECT_FLOAT_EQ(config->duration, 0.25f);
    EXPECT_FLOAT_EQ(config->lifeVariance, 0.2f);
    EXPECT_EQ(config->gravity, engine::Vec2(0.0f, -500.0f));
    EXPECT_FLOAT_EQ(config->radialAcceleration, -10.0f);
    EXPECT_FLOAT_EQ(config->endSize, 4.0f);
    EXPECT_FLOAT_EQ(config->endSpinVariance, 90.0f);
    EXPECT_EQ(config->startColorVariance, (engine::ParticleColor{0, 15, 40, 0}));
    EXPECT_EQ(config->endColor, (engine::ParticleColor{255, 160, 40, 0}));
    EXPECT_EQ(config->positionVariance, engine::Vec2(8.0f, 8.0f));
    EXPECT_TRUE(config->autoRemoveOnFinish);

    // Apart from the format, only the two required fields are given. The missing rate is worked
    // out from them as 10 / 2 = 5 births a second, and the missing duration becomes -1, which
    // emits without end.
    const auto small = engine::parseParticleFile(
        R"({"format": "orchard-particles-1", "totalParticles": 10, "life": 2})", "s.plist", error);
    ASSERT_TRUE(small.has_value()) << error;
    EXPECT_FLOAT_EQ(small->emissionRate, 5.0f);  // enough to keep all of them alive
    EXPECT_FLOAT_EQ(small->duration, -1.0f);
    EXPECT_FLOAT_EQ(small->endSize, -1.0f);
    EXPECT_EQ(small->blend, engine::ParticleBlend::Normal);
    EXPECT_FALSE(small->autoRemoveOnFinish);
}

struct BadParticles {
    const char* what;
    std::string body;  // the fields after "format"; or a whole text when it starts with '!'
    // Text that the log line must contain: just the field's name, or the name with the reason
    // where the wording matters too.
    const char* field;
};

class ParticleSystemTest : public media_test::MediaTest {
protected:
    // A system in the running scene, from a config, seeded.
    ParticleSystem* make(const ParticleConfig& config, std::uint32_t seed = 1) {
        ParticleSystem* system = ParticleSystem::createWithConfig(config);
        // The seed is set before the first step, so it governs the very first birth and replaces
        // whatever seed the system was created with.
        system->setRandomSeed(seed);
        scene()->addChild(system);
        return system;
    }

    // Sets just the four values that decide how many particles exist at a given frame, so tests
    // can work out counts by hand. A duration of -1 never stops emitting.
    static ParticleConfig steady(float rate, int total, float duration, float life) {
        ParticleConfig config;
        config.emissionRate = rate;
        config.totalParticles = total;
        config.duration = duration;
        config.life = life;
        return config;
    }
};

// A bad file must not give a null pointer: the caller still gets a system that can be added to a
// scene and stepped, but it emits nothing and counts as finished.
TEST_F(ParticleSystemTest, MalformedFilesGiveAnEmptySystemAndOneLineNamingFileAndField) {
    const BadParticles cases[] = {
        {"not JSON", "!{\"format\": \"orchard-particles-1\",", "not JSON"},
        {"an atlas, not particles",
         R"(!{"format": "orchard-atlas-1", "texture": "a.png", "frames": {}})", "format"},
        {"no format", R"(!{"totalParticles": 5, "life": 1})", "format: missing"},
        {"root an array", "![]", "root: must be an object"},
        {"no total", R"("life": 1)", "totalParticles: missing"},
        {"total zero", R"("totalParticles": 0, "life": 1)", "totalParticles"},
        {"total not whole", R"("totalParticles": 2.5, "life": 1)", "totalParticles"},
        {"no life", R"("totalParticles": 5)", "life: missing"},
        {"life zero", R"("totalParticles": 5, "life": 0)", "life"},
        {"life a string", R"("totalParticles": 5, "life": "long")", "life: must be a number"},
        {"negative variance", R"("totalParticles": 5, "life": 1, "speedVariance": -3)",
         "speedVariance"},
        {"duration below -1", R"("totalParticles": 5, "life": 1, "duration": -2)", "duration"},
        {"duration between", R"("totalParticles": 5, "life": 1, "duration": -0.5)", "duration"},
        {"colour of three", R"("totalParticles": 5, "life": 1, "startColor": [1, 2, 3])",
         "startColor: must be an array of 4 numbers"},
        {"colour channel too bright",
         R"("totalParticles": 5, "life": 1, "endColor": [1, 2, 300, 4])", "endColor[2]"},
        {"gravity not a pair", R"("totalParticles": 5, "life": 1, "gravity": 9.8)", "gravity"},
        {"unknown blend", R"("totalParticles": 5, "life": 1, "blend": "screen")", "blend"},
        {"texture a number", R"("totalParticles": 5, "life": 1, "texture": 7)",
         "texture: must be a string"},
        {"auto-remove a number", R"("totalParticles": 5, "life": 1, "autoRemoveOnFinish": 1)",
         "autoRemoveOnFinish"},
        {"unknown field", R"("totalParticles": 5, "life": 1, "maxParticles": 5)",
         "maxParticles: unknown field"},
        {"end size below -1", R"("totalParticles": 5, "life": 1, "endSize": -3)", "endSize"},
    };
    int index = 0;
    for (const BadParticles& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file name, so the name found in the log can belong to this case
        // alone.
        const std::string name = "bad" + std::to_string(index++) + ".plist";
        // A body of "![]" is written as "[]", with nothing added. Any other body is wrapped, so a
        // lone life field becomes an object holding the valid format and that life, and the fault
        // under test is the only one reported.
        const std::string text = c.body[0] == '!'
                                     ? c.body.substr(1)
                                     : R"({"format": "orchard-particles-1", )" + c.body + "}";
        writeFile(name, text);
        // Cleared just before loading, so the single line counted below comes from this create()
        // call.
        logLines().clear();
        ParticleSystem* system = ParticleSystem::create(name);
        ASSERT_NE(system, nullptr);
        // This has to stop the test on failure, since the next checks index the first line.
        ASSERT_EQ(logLines().size(), 1u);
        EXPECT_NE(logLines()[0].find("\"" + name + "\""), std::string::npos) << logLines()[0];
        EXPECT_NE(logLines()[0].find(c.field), std::string::npos) << logLines()[0];
        scene()->addChild(system);
        // Half a second of frames gives a wrongly active system time to show itself by emitting.
        step(30);
        EXPECT_EQ(system->getEmittedCount(), 0u);
        EXPECT_TRUE(system->isFinished());
    }
}

TEST_F(ParticleSystemTest, MissingFileIsLoggedOnceByTheLookup) {
    ParticleSystem* system = ParticleSystem::create("nowhere.plist");
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("nowhere.plist"), std::string::npos);
    // The system is finished at once, without being added to a scene or stepped.
    EXPECT_TRUE(system->isFinished());
}

struct EmissionCase {
    const char* what;
    float rate;
    int total;
    float duration;
    float life;
    int frames;
    // Counts births since the start, including particles already dead, while alive counts those
    // present after the last frame. The two differ once lives are shorter than the run.
    std::uint64_t emitted;
    std::size_t alive;
};

TEST_F(ParticleSystemTest, EmissionCountFollowsRateDurationCapacityAndLife) {
    // Births are rate * time, with time cut off at the duration: 50 * 1 = 50, 100 * 0.3 = 30, 2 *
    // 1.5 = 3. A life of 0.51 s is 30.6 frames, so a particle survives 30 frames after its birth
    // and dies on the next; after 120 frames the births of the last 31 are alive. The value avoids
    // 0.5 s, which would end exactly on a frame. At 1e30 a second, one frame's births exceed a
    // 64-bit integer, so the count has to be limited to the free room before it is converted.
    const EmissionCase cases[] = {
        {"steady", 50.0f, 1000, -1.0f, 10.0f, 60, 50, 50},
        {"stops after its duration", 100.0f, 1000, 0.3f, 10.0f, 60, 30, 30},
        {"capacity caps the living; the rest are skipped", 100.0f, 10, -1.0f, 10.0f, 60, 10, 10},
        {"the old die as the new are born", 60.0f, 1000, -1.0f, 0.51f, 120, 120, 31},
        {"slow rate", 2.0f, 1000, -1.0f, 10.0f, 90, 3, 3},
        {"no rate", 0.0f, 10, -1.0f, 1.0f, 60, 0, 0},
        // Rates no file can hold, from a hand-made config.
        {"a negative rate emits nothing", -50.0f, 10, -1.0f, 1.0f, 60, 0, 0},
        {"a rate beyond counting fills the room at once", 1e30f, 10, -1.0f, 1.0f, 1, 10, 10},
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = make(steady(c.rate, c.total, c.duration, c.life), 42);
        step(c.frames);
        EXPECT_EQ(system->getEmittedCount(), c.emitted);
        EXPECT_EQ(system->getParticleCount(), c.alive);
        // Leaves the scene empty for the next case; the pointer is not used afterwards.
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, CapacityFreedByDeathsIsRefilledAtTheRateNotInABurst) {
    // One birth is due per frame and ten fit. The first particle is born at the end of frame 1, so
    // after 31 frames it is 30 / 60 = 0.5 s old and still alive, and after 32 it is about 0.517 s
    // old, past its life of 0.51 s.
    ParticleSystem* system = make(steady(60.0f, 10, -1.0f, 0.51f));
    step(31);  // full after ten frames; the twenty births due since then had no room
    EXPECT_EQ(system->getEmittedCount(), 10u);
    EXPECT_EQ(system->getParticleCount(), 10u);
    step(1);  // the first one dies, one is born in its place, no catching up
    EXPECT_EQ(system->getEmittedCount(), 11u);
    EXPECT_EQ(system->getParticleCount(), 10u);
    // In each of these nine frames one more of the first ten dies and one is born, so the total
    // goes from 11 to 20.
    step(9);
    EXPECT_EQ(system->getEmittedCount(), 20u);
}

TEST_F(ParticleSystemTest, ParticlesDieAfterTheirLife) {
    // 100 a second for 0.1 s makes ten births, spread over the first six frames.
    ParticleConfig config = steady(100.0f, 100, 0.1f, 0.5f);
    ParticleSystem* system = make(config);
    step(6);  // 0.1 s: emission ends
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getEmittedCount(), 10u);
    step(24);  // 0.5 s: the first born have lived 0.4 s or more, none 0.5 s yet
    EXPECT_EQ(system->getParticleCount(), 10u);
    // At frame 36 the last births are just reaching 0.5 s, where rounding may decide either way,
    // so the check asks only for fewer than ten. Three more frames settle it.
    step(6);
    EXPECT_LT(system->getParticleCount(), 10u);
    step(3);  // the last were born at 0.1 s and die at 0.6 s
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isFinished());

    // With a variance every life falls within life ± variance.
    config = steady(200.0f, 1000, 0.2f, 1.0f);
    config.lifeVariance = 0.5f;
    ParticleSystem* varied = make(config, 9);
    // 200 a second for 0.2 s makes 40 births, and no life is short enough to end within these
    // twelve frames.
    step(12);
    ASSERT_EQ(varied->getParticleCount(), 40u);
    float shortest = 10.0f;
    float longest = 0.0f;
    for (const engine::Particle& p : varied->getParticles()) {
        shortest = std::min(shortest, p.timeToLive);
        longest = std::max(longest, p.timeToLive);
    }
    // timeToLive is what remains, not the whole life. Lives run from 0.5 to 1.5 s and the oldest
    // particles have used up less than 0.2 s, so the least that can remain is 0.5 - 0.2 = 0.3 s.
    EXPECT_GE(shortest, 0.3f);
    EXPECT_LE(longest, 1.5f);
    EXPECT_GT(longest - shortest, 0.5f);  // they really vary
    // 90 frames are 1.5 s, the longest life possible, so even the last birth is over.
    step(90);
    EXPECT_EQ(varied->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, SameSeedSameParticlesAndTheProcessRandomIsLeftAlone) {
    ParticleConfig config = steady(120.0f, 200, -1.0f, 2.0f);
    config.speed = 100.0f;
    config.speedVariance = 50.0f;
    config.angleVariance = 180.0f;
    config.positionVariance = {10.0f, 5.0f};
    config.startSizeVariance = 4.0f;
    std::srand(7);
    const int expectedRand = std::rand();
    // Seeding again rewinds std::rand(), so its next value is expectedRand unless something draws
    // from it or reseeds it while the systems run.
    std::srand(7);
    ParticleSystem* a = make(config, 1234);
    ParticleSystem* b = make(config, 1234);
    ParticleSystem* c = make(config, 99);
    step(30);
    EXPECT_EQ(std::rand(), expectedRand);
    ASSERT_EQ(a->getParticleCount(), 60u);
    ASSERT_EQ(b->getParticleCount(), a->getParticleCount());
    // Counts positions that another seed changed. The number of births depends on the rate and not
    // on the seed, so c also holds 120 * 0.5 = 60 particles and the same index is valid in it. The
    // limit of 50 leaves room for a few chance matches.
    int differentFromC = 0;
    for (std::size_t i = 0; i < a->getParticleCount(); ++i) {
        const engine::Particle& pa = a->getParticles()[i];
        const engine::Particle& pb = b->getParticles()[i];
        EXPECT_EQ(pa.position, pb.position);
        EXPECT_EQ(pa.velocity, pb.velocity);
        EXPECT_EQ(pa.size, pb.size);
        differentFromC += pa.position == c->getParticles()[i].position ? 0 : 1;
    }
    EXPECT_GT(differentFromC, 50);
    // Reseeding and resetting replays the same particles.
    a->setRandomSeed(99);
    a->resetSystem();
    // c ran on seed 99 before, but its births have moved the generator on, so it needs the seed
    // again to start from the same point as a.
    c->setRandomSeed(99);
    c->resetSystem();
    step(3);
    ASSERT_EQ(a->getParticleCount(), c->getParticleCount());
    EXPECT_EQ(a->getParticles()[0].position, c->getParticles()[0].position);
}

TEST_F(ParticleSystemTest, MotionSizeColourAndSpinFollowTheConfig) {
    // With room for one particle and a life of 2 s, the particle is at half its life when one
    // second old, so each value that runs from start to end is at its midpoint: size (10 + 30) / 2
    // = 20, rotation 90 and colour channels 127.5.
    ParticleConfig config = steady(60.0f, 1, -1.0f, 2.0f);
    config.speed = 100.0f;
    config.angle = 0.0f;
    config.gravity = {0.0f, -100.0f};
    config.startSize = 10.0f;
    config.endSize = 30.0f;
    config.startSpin = 0.0f;
    config.endSpin = 180.0f;
    config.startColor = {255, 0, 0, 255};
    config.endColor = {0, 0, 255, 0};
    ParticleSystem* system = make(config);
    step(1);  // born at the end of this frame
    ASSERT_EQ(system->getParticleCount(), 1u);
    step(60);  // one second old
    const engine::Particle& p = system->getParticles()[0];
    EXPECT_NEAR(p.velocity.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.velocity.y, -100.0f, 1e-2f);
    EXPECT_NEAR(p.position.x, 100.0f, 1e-2f);
    // The wide tolerance covers the stepping. Over 60 frames the fall adds up to about 50.8 if
    // velocity is updated before position and about 49.2 the other way round, against an exact 50.
    EXPECT_NEAR(p.position.y, -50.0f, 1.0f);  // a fall of g t^2 / 2, stepped
    EXPECT_NEAR(p.size, 20.0f, 1e-2f);
    EXPECT_NEAR(p.rotation, 90.0f, 1e-2f);
    EXPECT_NEAR(p.color.r, 127.5f, 0.1f);
    EXPECT_NEAR(p.color.b, 127.5f, 0.1f);
    EXPECT_NEAR(p.color.a, 127.5f, 0.1f);

    config.angle = 90.0f;
    config.gravity = {};
    ParticleSystem* up = make(config);
    // One frame for the birth and 30 of flight: 0.5 s at 100 a second is 50 straight up. The
    // cosine of 90 degrees is not exactly zero in floating point, so x is compared with a
    // tolerance.
    step(31);
    EXPECT_NEAR(up->getParticles()[0].position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(up->getParticles()[0].position.y, 50.0f, 1e-2f);
}

TEST_F(ParticleSystemTest, DelayedRemovalReleasesTheSystemExactlyOnce) {
    // 300 a second for 0.1 s gives 30 particles, whose life of 3 s is well beyond the removal
    // after one second.
    writeFile("burst.plist", R"({"format": "orchard-particles-1", "totalParticles": 30,
        "emissionRate": 300, "duration": 0.1, "life": 3, "speed": 50, "angleVariance": 180})");
    // Taken before the system and its actions exist, so a leaked reference leaves the later count
    // above it.
    const std::int64_t before = engine::Ref::liveObjects();
    for (const bool byAction : {true, false}) {
        SCOPED_TRACE(byAction ? "by actions" : "by a one-shot task");
        ParticleSystem* system = ParticleSystem::create("burst.plist");
        scene()->addChild(system, 6000);
        if (byAction) {
            system->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f),
                                                       engine::RemoveSelf::create()));
        } else {
            // The task runs on the very node that it removes, and the lambda holds a plain pointer
            // that does not keep the system alive.
            system->scheduleOnce([system](float) { system->removeFromParent(); }, 1.0f, "remove");
        }
        // 58 frames are about 0.97 s, just short of the delay; the five steps that follow pass it.
        step(58);
        EXPECT_EQ(scene()->getChildrenCount(), 1u);
        EXPECT_EQ(system->getParticleCount(), 30u);  // still alive: only the delay removes it
        // A frame or two either side of the second, as the frame loop rounds.
        step(5);
        EXPECT_EQ(scene()->getChildrenCount(), 0u);
        // Objects are counted only after two more frames, which leaves time for references that
        // are dropped later than the removal itself.
        step(2);
        EXPECT_EQ(engine::Ref::liveObjects(), before);
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ParticleSystemTest, AutoRemoveOnFinishLeavesOnceTheLastParticleDies) {
    // Ten particles are born by 0.1 s and the last die at about 0.3 s, which is frame 18. The
    // checks at frames 12 and 20 lie on either side of that.
    ParticleConfig config = steady(100.0f, 50, 0.1f, 0.2f);
    config.autoRemoveOnFinish = true;
    const std::int64_t before = engine::Ref::liveObjects();
    ParticleSystem* system = make(config);
    step(12);
    EXPECT_EQ(scene()->getChildrenCount(), 1u);
    EXPECT_GT(system->getParticleCount(), 0u);
    step(8);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    step(1);
    EXPECT_EQ(engine::Ref::liveObjects(), before);

    // A system that emits for ever never finishes.
    config.duration = -1.0f;
    ParticleSystem* forever = make(config);
    // Two seconds are ten lifetimes, so particles die throughout, yet with automatic removal still
    // switched on the system stays in the scene.
    step(120);
    EXPECT_FALSE(forever->isFinished());
    EXPECT_EQ(scene()->getChildrenCount(), 1u);
}

TEST_F(ParticleSystemTest, ParticlesDrawCentredWithTheirColourAndTheNodesOpacity) {
    // A real picture file, found through the lookup and loaded by the texture cache.
    engine::SurfacePtr picture = engine::createSurface(4, 4);
    std::string error;
    ASSERT_TRUE(engine::saveSurface(picture.get(), (scratch() / "effect" / "dot.png").string(),
                                    engine::ImageFormat::PNG, true, engine::AlphaKind::Straight,
                                    error))
        << error;
    // Start and end colours are equal so that the tint does not depend on the particle's age. The
    // size of 12 differs from the picture's 4 pixels, which shows that the config and not the
    // picture decides the drawn size.
    writeFile("dots.plist", R"({"format": "orchard-particles-1", "texture": "dot.png",
        "totalParticles": 1, "emissionRate": 60, "life": 5, "startSize": 12,
        "startColor": [200, 100, 50, 255], "endColor": [200, 100, 50, 255]})");
    ParticleSystem* system = ParticleSystem::create("dots.plist");
    ASSERT_NE(system->getTexture(), nullptr);
    scene()->addChild(system);
    system->setPosition(300.0f, 400.0f);
    system->setOpacity(128);
    // One frame at 60 a second brings one birth, and a particle born at the end of the frame is
    // still at the emitter's position.
    step(1);
    media_test::RecordingCanvas canvas;
    engine::director().drawScene(canvas);
    ASSERT_EQ(canvas.draws.size(), 1u);
    EXPECT_EQ(canvas.draws[0].texture, system->getTexture()->getId());
    // The transform places the corner of the picture, so centring a 12 wide particle on 300 puts
    // it at 300 - 12 / 2 = 294.
    EXPECT_FLOAT_EQ(canvas.draws[0].world.tx, 300.0f - 6.0f);
    EXPECT_FLOAT_EQ(canvas.draws[0].world.ty, 400.0f - 6.0f);
    EXPECT_EQ(canvas.draws[0].size, engine::Size(12.0f, 12.0f));
    // The node's opacity scales the particle's own alpha: 255 * 128 / 255 = 128, with the colour
    // channels unchanged.
    EXPECT_EQ(canvas.draws[0].tint, engine::Color4B(200, 100, 50, 128));

    // Without a picture the particles are squares of their colour.
    ParticleConfig plain = steady(60.0f, 1, -1.0f, 5.0f);
    plain.startSize = 8.0f;
    plain.endColor = plain.startColor;
    make(plain);
    step(1);
    // The textured system is still in the scene and is drawn again. The fills are not cleared, so
    // finding exactly one also shows that the first drawing made none.
    canvas.draws.clear();
    engine::director().drawScene(canvas);
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].size, engine::Size(8.0f, 8.0f));
    EXPECT_TRUE(logLines().empty());
}

}  // namespace
