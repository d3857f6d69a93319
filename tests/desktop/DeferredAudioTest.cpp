#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/DeferredAudio.h"
#include "desktop/Shell.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using engine::AudioOp;
using engine::PlayState;
using engine::SilentAudio;

// The player the deferred one hands over to, kept visible to the test.
struct HandOver {
    desktop::DeferredAudio deferred;
    // Only watches: the deferred player owns the object. It is null until attach() has run.
    SilentAudio* player = nullptr;

    void attach() {
        auto real = std::make_unique<SilentAudio>();
        // Taken before the move, which leaves real empty.
        player = real.get();
        deferred.attach(std::move(real));
    }
};

TEST(DeferredAudio, MusicAskedForBeforeTheDeviceOpensStartsOnItInTheStateLeft) {
    struct Case {
        const char* name;
        // Runs against the deferred player while nothing is attached yet.
        std::function<void(engine::AudioEngine&)> before;
        std::string music;  // "" for none
        PlayState state;
        bool loops;
    };
    const Case cases[] = {
        {"played", [](auto& a) { a.playMusic("bgm.mp3", true); }, "bgm.mp3", PlayState::Playing,
         true},
        {"played once", [](auto& a) { a.playMusic("win.mp3", false); }, "win.mp3",
         PlayState::Playing, false},
        {"paused",
         [](auto& a) {
             a.playMusic("bgm.mp3", true);
             a.pauseMusic();
         },
         "bgm.mp3", PlayState::Paused, true},
        {"paused and resumed",
         [](auto& a) {
             a.playMusic("bgm.mp3", true);
             a.pauseMusic();
             a.resumeMusic();
         },
         "bgm.mp3", PlayState::Playing, true},
        {"replaced",
         [](auto& a) {
             a.playMusic("menu.mp3", true);
             a.playMusic("bgm.mp3", true);
         },
         "bgm.mp3", PlayState::Playing, true},
        {"stopped",
         [](auto& a) {
             a.playMusic("bgm.mp3", true);
             a.stopMusic(false);
         },
         "", PlayState::Stopped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandOver audio;
        c.before(audio.deferred);
        audio.attach();
        EXPECT_EQ(audio.player->currentMusic(), c.music);
        EXPECT_EQ(audio.player->musicState(), c.state);
        EXPECT_EQ(audio.player->isMusicLooping(), c.loops);
        EXPECT_EQ(audio.deferred.isMusicPlaying(), c.state == PlayState::Playing);
        // Only the final state reaches the device: no track is started just to be stopped.
        int plays = 0;
        for (const auto& call : audio.player->calls()) {
            plays += call.op == AudioOp::PlayMusic ? 1 : 0;
        }
        // In the "replaced" case two tracks were asked for, but only the second may reach the
        // device. In the "stopped" case none may.
        EXPECT_EQ(plays, c.music.empty() ? 0 : 1);
    }
}

TEST(DeferredAudio, VolumesAndPreloadsCarryOverAndLaterRequestsGoStraightThrough) {
    HandOver audio;
    audio.deferred.setMusicVolume(0.25f);
    audio.deferred.setEffectsVolume(0.5f);
    audio.deferred.preloadMusic("bgm.mp3");
    audio.deferred.preloadEffect("tap.mp3");
    audio.deferred.preloadEffect("tap.mp3");
    audio.deferred.preloadEffect("gone.mp3");
    // The unload cancels the waiting preload, so gone.mp3 must never be loaded on the player.
    audio.deferred.unloadEffect("gone.mp3");
    audio.attach();
    EXPECT_FLOAT_EQ(audio.player->musicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(audio.player->effectsVolume(), 0.5f);
    EXPECT_TRUE(audio.player->isMusicLoaded("bgm.mp3"));
    EXPECT_TRUE(audio.player->isEffectLoaded("tap.mp3"));
    EXPECT_FALSE(audio.player->isEffectLoaded("gone.mp3"));
    int preloads = 0;
    for (const auto& call : audio.player->calls()) {
        preloads += call.op == AudioOp::PreloadEffect ? 1 : 0;
    }
    // tap.mp3 was asked for twice and gone.mp3 withdrawn, which leaves one load.
    EXPECT_EQ(preloads, 1) << "each sound is loaded once";

    // Empties the record of calls, so that the two requests below are the only ones counted.
    audio.player->clear();
    audio.deferred.playMusic("win.mp3", false);
    audio.deferred.setMusicVolume(0.75f);
    ASSERT_EQ(audio.player->calls().size(), 2u);
    EXPECT_EQ(audio.player->currentMusic(), "win.mp3");
    EXPECT_FLOAT_EQ(audio.deferred.musicVolume(), 0.75f);
}

TEST(DeferredAudio, LoopingEffectsCarryOverUnderTheirIdsAndOneShotsAreDropped) {
    HandOver audio;
    // Gets a real id even though it will never sound on the device; further down that id must
    // neither be handed out again nor stop something else.
    const int once = audio.deferred.playEffect("tap.mp3", false, 1.0f, 0.0f, 1.0f);
    const int rain = audio.deferred.playEffect("rain.mp3", true, 1.5f, -0.5f, 0.8f);
    const int wind = audio.deferred.playEffect("wind.mp3", true, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(once, 0);
    EXPECT_NE(rain, 0);
    audio.attach();

    ASSERT_EQ(audio.player->activeEffects().size(), 2u);
    bool rainCarried = false;
    for (const auto& call : audio.player->calls()) {
        EXPECT_NE(call.path, "tap.mp3") << "a one-shot's moment has passed";
        if (call.op == AudioOp::PlayEffect && call.path == "rain.mp3") {
            // Exact comparison works here, because the values are only passed on and never
            // calculated with.
            rainCarried = call.loop && call.pitch == 1.5f && call.pan == -0.5f && call.gain == 0.8f;
        }
    }
    EXPECT_TRUE(rainCarried) << "played again exactly as asked";

    // A new effect's id meets none handed out before, and each id stops its own effect.
    const int bell = audio.deferred.playEffect("bell.mp3", true, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(bell, 0);
    for (const int earlier : {once, rain, wind}) {
        EXPECT_NE(bell, earlier);
    }
    // Rain, wind and bell are playing at this point. Stopping them one at a time and counting what
    // is left shows that an id from before the hand-over still reaches its own effect.
    audio.deferred.stopEffect(rain);
    ASSERT_EQ(audio.player->activeEffects().size(), 2u);
    audio.deferred.stopEffect(bell);
    ASSERT_EQ(audio.player->activeEffects().size(), 1u);
    audio.deferred.stopEffect(once);  // long over: nothing else stops
    ASSERT_EQ(audio.player->activeEffects().size(), 1u);
    audio.deferred.stopEffect(wind);
    EXPECT_TRUE(audio.player->activeEffects().empty());
}

TEST(DeferredAudio, PausedEffectsStayPausedAndOnlyTheFirstPlayerCounts) {
    HandOver audio;
    const int rain = audio.deferred.playEffect("rain.mp3", true, 1.0f, 0.0f, 1.0f);
    // Pauses rain only, as wind starts afterwards. The hand-over must keep this state per effect
    // and not as one flag for all.
    audio.deferred.pauseAllEffects();
    const int wind = audio.deferred.playEffect("wind.mp3", true, 1.0f, 0.0f, 1.0f);
    audio.attach();
    std::vector<PlayState> states;
    for (const int id : audio.player->activeEffects()) {
        states.push_back(audio.player->effectState(id));
    }
    // The order matters too: the effects start on the player in the order they were asked for.
    EXPECT_EQ(states, (std::vector<PlayState>{PlayState::Paused, PlayState::Playing}));

    // A second player is turned away (and let go of); requests still go to the first.
    audio.deferred.attach(std::make_unique<SilentAudio>());
    // The pointer in audio.player still means the first player. Had the second taken its place,
    // the first would have been destroyed and the pointer would be left hanging.
    audio.deferred.stopEffect(rain);
    ASSERT_EQ(audio.player->activeEffects().size(), 1u);
    audio.deferred.stopEffect(wind);
    EXPECT_TRUE(audio.player->activeEffects().empty());
}

// The shell opens the sound device after the first frame; the game's music from its
// launch still starts on it.
class LaunchMusicApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        auto* scene = engine::Scene::create();
        engine::director().runWithScene(scene);
        // Both requests come during launch, before the device is opened, so the volume and the
        // track have to be kept until then.
        engine::audio().setMusicVolume(0.6f);
        engine::audio().playMusic("bgm.mp3", true);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(DeferredAudio, TheShellOpensTheDeviceAfterTheFirstFrameAndTheLaunchMusicStarts) {
    namespace fs = std::filesystem;
    const testsupport::TemporaryFolder folder("orchard-deferred-audio");
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so it must be taken out before this test ends.
    engine::setLogSink([&](engine::LogLevel, std::string_view tag, std::string_view message) {
        lines.push_back(std::string(tag) + ": " + std::string(message));
    });
    desktop::Options options;
    options.offscreen = true;
    // The run ends by itself after three frames, which leaves frames to come after the device has
    // opened in the first.
    options.frames = 3;
    options.dataDir = (folder / "data").string();
    options.assetDir = ORCHARD_ASSET_DIR;
    LaunchMusicApplication app;
    std::uint64_t framesAtOpen = 0;
    int opened = 0;
    std::string musicAfterOpen;
    {
        desktop::Shell shell(options);
        ASSERT_TRUE(shell.start());
        SilentAudio* device = nullptr;
        // Has to be set before run(), which calls it. It notes the frame count at that moment and
        // keeps a plain pointer to the player it gives away.
        shell.setAudioOpener([&]() -> std::unique_ptr<engine::AudioEngine> {
            ++opened;
            framesAtOpen = engine::director().getTotalFrames();
            auto player = std::make_unique<SilentAudio>();
            device = player.get();
            return player;
        });
        EXPECT_EQ(shell.run(app), 0);
        ASSERT_NE(device, nullptr);
        // Copied while the shell still lives, as the device may be gone after the closing brace.
        musicAfterOpen = device->currentMusic();
        EXPECT_TRUE(device->isMusicLooping());
        EXPECT_FLOAT_EQ(device->musicVolume(), 0.6f);
        EXPECT_TRUE(engine::audio().isMusicPlaying());
    }
    // Sink, settings and writable folder belong to the whole process, so they are reset for later
    // tests before the temporary folder goes away.
    engine::setLogSink({});
    engine::installSettings(nullptr);
    engine::files().setWritableFolder("");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(framesAtOpen, 1u) << "opened right after the first frame, not before";
    EXPECT_EQ(musicAfterOpen, "bgm.mp3");

    // One line tells when the first frame was shown, and what it took.
    int frameLines = 0;
    for (const std::string& line : lines) {
        // The tag is joined in front of the message by the sink above, hence the "shell: " at the
        // start.
        if (line.starts_with("shell: first frame in ")) {
            ++frameLines;
            EXPECT_NE(line.find("renderer offscreen"), std::string::npos) << line;
            EXPECT_NE(line.find("audio opened after"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(frameLines, 1);
}

}  // namespace
