/*
 * Checks SilentAudio, which plays nothing but records each request and keeps the state a player
 * would have. The two sides are tested apart: calls() holds the arguments as they were asked,
 * while the state accessors show the result after clamping and after names that could not be
 * found. Most tests use a player without a resolver, which accepts any name, so no audio device or
 * sound file is needed. The last tests cover the process-wide player and the shared pitch and pan
 * limits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/AudioEngine.h"
#include "engine/media/SilentAudio.h"

namespace engine {

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type. It
// therefore has to stand in engine itself, as a function in the unnamed namespace below would not
// be found.
void PrintTo(AudioOp op, std::ostream* out) {
    *out << toString(op);
}
// Any state other than Playing and Paused is printed as "Stopped".
void PrintTo(PlayState state, std::ostream* out) {
    *out << (state == PlayState::Playing ? "Playing"
                                         : (state == PlayState::Paused ? "Paused" : "Stopped"));
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Strips the arguments from the record, so that a test can compare the order of requests in one
// matcher and look at the arguments separately.
std::vector<AudioOp> ops(const SilentAudio& audio) {
    std::vector<AudioOp> result;
    for (const AudioCall& call : audio.calls()) {
        result.push_back(call.op);
    }
    return result;
}

// Makes one request of each kind and then reads the record by position, so adding or moving a call
// here shifts the indexes used in the checks below.
TEST(AudioSilentTest, RecordsEveryRequestInOrderWithItsArgumentsAsAsked) {
    SilentAudio audio;
    audio.preloadMusic("menu.mp3");
    audio.setMusicVolume(0.2f);
    audio.playMusic("menu.mp3", true);
    int id = audio.playEffect("click.mp3", false, 1.5f, -0.25f, 0.75f);
    audio.setEffectsVolume(3.0f);
    audio.stopEffect(id);
    audio.pauseMusic();
    audio.pauseAllEffects();
    audio.resumeMusic();
    audio.resumeAllEffects();
    audio.stopAllEffects();
    audio.preloadEffect("pop.mp3");
    audio.unloadEffect("pop.mp3");
    audio.stopMusic(true);

    EXPECT_THAT(ops(audio),
                ElementsAre(AudioOp::PreloadMusic, AudioOp::SetMusicVolume, AudioOp::PlayMusic,
                            AudioOp::PlayEffect, AudioOp::SetEffectsVolume, AudioOp::StopEffect,
                            AudioOp::PauseMusic, AudioOp::PauseAllEffects, AudioOp::ResumeMusic,
                            AudioOp::ResumeAllEffects, AudioOp::StopAllEffects,
                            AudioOp::PreloadEffect, AudioOp::UnloadEffect, AudioOp::StopMusic));
    const auto& calls = audio.calls();
    EXPECT_EQ(calls[0].path, "menu.mp3");
    EXPECT_FLOAT_EQ(calls[1].volume, 0.2f);
    EXPECT_TRUE(calls[2].loop);
    EXPECT_EQ(calls[3].path, "click.mp3");
    EXPECT_FALSE(calls[3].loop);
    EXPECT_FLOAT_EQ(calls[3].pitch, 1.5f);
    EXPECT_FLOAT_EQ(calls[3].pan, -0.25f);
    EXPECT_FLOAT_EQ(calls[3].gain, 0.75f);
    // The record carries the same id that the caller got, which lets a test link a later
    // StopEffect to its play.
    EXPECT_EQ(calls[3].effectId, id);
    EXPECT_NE(id, 0);
    // The record keeps what was asked; the state keeps what was applied.
    EXPECT_FLOAT_EQ(calls[4].volume, 3.0f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
    // The stop is recorded even though the effect was a one-shot and had already ended.
    EXPECT_EQ(calls[5].effectId, id);
    EXPECT_EQ(calls[12].path, "pop.mp3");
    EXPECT_TRUE(calls[13].releaseData);
    EXPECT_FALSE(calls[3].missing);
}

TEST(AudioSilentTest, ClearForgetsTheRecordButKeepsTheState) {
    SilentAudio audio;
    audio.playMusic("menu.mp3", true);
    audio.setEffectsVolume(0.5f);
    // Only the list of calls is emptied. The track, its play state and the volumes stay, so a test
    // can clear the noise of its setup and go on from there.
    audio.clear();
    EXPECT_THAT(audio.calls(), IsEmpty());
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_EQ(audio.currentMusic(), "menu.mp3");
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.5f);
    audio.pauseMusic();
    EXPECT_THAT(ops(audio), ElementsAre(AudioOp::PauseMusic));
}

// The music state machine, step by step.
enum class Act { PlayA, PlayB, Pause, Resume, Stop };
// One action, with the state and the current track expected right after it.
struct MusicStep {
    Act act;
    PlayState state;
    const char* track;
};
// The name becomes part of the test's name, and the steps run in order on one player.
struct MusicCase {
    const char* name;
    std::vector<MusicStep> steps;
};

class AudioSilentMusicTest : public ::testing::TestWithParam<MusicCase> {};

// The expectations are checked after each step, not just at the end, so a wrong transition shows
// where it happens. The index in the message counts from 0.
TEST_P(AudioSilentMusicTest, FollowsPlayPauseResumeStop) {
    SilentAudio audio;
    int index = 0;
    for (const MusicStep& step : GetParam().steps) {
        switch (step.act) {
            case Act::PlayA:
                audio.playMusic("a.mp3", true);
                break;
            case Act::PlayB:
                audio.playMusic("b.mp3", false);
                break;
            case Act::Pause:
                audio.pauseMusic();
                break;
            case Act::Resume:
                audio.resumeMusic();
                break;
            case Act::Stop:
                audio.stopMusic(false);
                break;
        }
        EXPECT_EQ(audio.musicState(), step.state) << "after step " << index;
        // Paused must not count as playing, so this has to be true for Playing alone.
        EXPECT_EQ(audio.isMusicPlaying(), step.state == PlayState::Playing)
            << "after step " << index;
        EXPECT_EQ(audio.currentMusic(), step.track) << "after step " << index;
        ++index;
    }
}

using enum Act;
constexpr auto kStopped = PlayState::Stopped;
constexpr auto kPlaying = PlayState::Playing;
constexpr auto kPaused = PlayState::Paused;

// The sequences concentrate on requests that arrive in the wrong state. Pause does nothing unless
// a track is playing, and resume acts only on a paused one, so a stopped track does not come back.
// A new play clears a pause: PlayA, Pause, PlayB ends in Playing with b.mp3, with no resume
// needed.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AudioSilentMusicTest,
    ::testing::Values(
        MusicCase{"PlayPauseResumeStop",
                  {{PlayA, kPlaying, "a.mp3"},
                   {Pause, kPaused, "a.mp3"},
                   {Resume, kPlaying, "a.mp3"},
                   {Stop, kStopped, ""}}},
        MusicCase{"PauseAndResumeWithNothingOnDoNothing",
                  {{Pause, kStopped, ""}, {Resume, kStopped, ""}, {PlayA, kPlaying, "a.mp3"}}},
        MusicCase{"ResumeAfterStopDoesNotRestart",
                  {{PlayA, kPlaying, "a.mp3"},
                   {Pause, kPaused, "a.mp3"},
                   {Stop, kStopped, ""},
                   {Resume, kStopped, ""}}},
        MusicCase{
            "PlayWhilePausedSwitchesTrackAndPlays",
            {{PlayA, kPlaying, "a.mp3"}, {Pause, kPaused, "a.mp3"}, {PlayB, kPlaying, "b.mp3"}}},
        MusicCase{"RepeatedPauseAndResumeAreHarmless",
                  {{PlayA, kPlaying, "a.mp3"},
                   {Resume, kPlaying, "a.mp3"},
                   {Pause, kPaused, "a.mp3"},
                   {Pause, kPaused, "a.mp3"},
                   {Resume, kPlaying, "a.mp3"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioSilentTest, MusicDataStaysLoadedUnlessReleased) {
    SilentAudio audio;
    audio.preloadMusic("menu.mp3");
    EXPECT_TRUE(audio.isMusicLoaded("menu.mp3"));
    EXPECT_FALSE(audio.isMusicPlaying());

    audio.playMusic("menu.mp3", true);
    EXPECT_TRUE(audio.isMusicLooping());
    // The argument decides whether the data is released. With false the track stops but stays
    // loaded, and with true, further down, it is unloaded as well.
    audio.stopMusic(false);
    EXPECT_TRUE(audio.isMusicLoaded("menu.mp3"));

    audio.playMusic("menu.mp3", false);
    EXPECT_FALSE(audio.isMusicLooping());
    audio.stopMusic(true);
    EXPECT_FALSE(audio.isMusicLoaded("menu.mp3"));
    EXPECT_FALSE(audio.isMusicPlaying());
}

// Pairs the volume asked for with the one that must be in force afterwards.
struct VolumeCase {
    const char* name;
    float asked;
    float applied;
};

class AudioSilentVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

// The same value goes to both setters, so music and effects are held to one rule.
TEST_P(AudioSilentVolumeTest, MusicAndEffectVolumesClampToUnitRange) {
    SilentAudio audio;
    audio.setMusicVolume(GetParam().asked);
    audio.setEffectsVolume(GetParam().asked);
    EXPECT_FLOAT_EQ(audio.musicVolume(), GetParam().applied);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), GetParam().applied);
}

// NaN needs its own case because it compares false with both limits, so a plain clamp could let it
// through; here it must become 0. The infinities go to the nearest end, 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Values, AudioSilentVolumeTest,
    ::testing::Values(VolumeCase{"Fifth", 0.2f, 0.2f}, VolumeCase{"Zero", 0.0f, 0.0f},
                      VolumeCase{"Full", 1.0f, 1.0f}, VolumeCase{"Negative", -0.5f, 0.0f},
                      VolumeCase{"AboveFull", 1.5f, 1.0f},
                      VolumeCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f},
                      VolumeCase{"Infinite", std::numeric_limits<float>::infinity(), 1.0f},
                      VolumeCase{"MinusInfinite", -std::numeric_limits<float>::infinity(), 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioSilentTest, VolumesStartFull) {
    SilentAudio audio;
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
}

// With no sound there is no length to wait for, so a one-shot gets a valid id but is already
// Stopped when playEffect returns. A loop stays Playing until something stops it.
TEST(AudioSilentTest, OneShotEffectsEndAtOnceAndLoopsStayOn) {
    SilentAudio audio;
    int once = audio.playEffect("click.mp3", false, 1.0f, 0.0f, 1.0f);
    int loop = audio.playEffect("tick.mp3", true, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(once, 0);
    EXPECT_NE(loop, 0);
    EXPECT_NE(once, loop);
    EXPECT_EQ(audio.effectState(once), PlayState::Stopped);
    EXPECT_EQ(audio.effectState(loop), PlayState::Playing);
    EXPECT_THAT(audio.activeEffects(), ElementsAre(loop));
    // Playing a sound also loads it, and the data stays after the effect has ended.
    EXPECT_TRUE(audio.isEffectLoaded("click.mp3"));
    // Stopping an effect that already ended is ignored.
    audio.stopEffect(once);
    EXPECT_EQ(audio.effectState(loop), PlayState::Playing);
}

TEST(AudioSilentTest, PauseAndResumeAllEffectsTouchEveryEffectThatIsOn) {
    SilentAudio audio;
    int first = audio.playEffect("a.mp3", true, 1.0f, 0.0f, 1.0f);
    int second = audio.playEffect("b.mp3", true, 1.0f, 0.0f, 1.0f);
    // Pausing acts on the effects that are on at this moment. It is not a mode that later effects
    // inherit, as the third one shows.
    audio.pauseAllEffects();
    EXPECT_EQ(audio.effectState(first), PlayState::Paused);
    EXPECT_EQ(audio.effectState(second), PlayState::Paused);

    // An effect started while the others are paused plays.
    int third = audio.playEffect("c.mp3", true, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(audio.effectState(third), PlayState::Playing);

    audio.resumeAllEffects();
    EXPECT_EQ(audio.effectState(first), PlayState::Playing);
    EXPECT_EQ(audio.effectState(second), PlayState::Playing);
    // Resuming leaves an effect that was never paused as it was.
    EXPECT_EQ(audio.effectState(third), PlayState::Playing);

    audio.stopEffect(second);
    // The ids are listed in the order in which the effects were started.
    EXPECT_THAT(audio.activeEffects(), ElementsAre(first, third));
    audio.stopAllEffects();
    EXPECT_THAT(audio.activeEffects(), IsEmpty());
    // Pausing the effects leaves the music alone.
    audio.playMusic("m.mp3", true);
    audio.pauseAllEffects();
    EXPECT_TRUE(audio.isMusicPlaying());
}

TEST(AudioSilentTest, UnloadingAnEffectStopsOnlyThatSound) {
    SilentAudio audio;
    audio.preloadEffect("a.mp3");
    EXPECT_TRUE(audio.isEffectLoaded("a.mp3"));
    int a = audio.playEffect("a.mp3", true, 1.0f, 0.0f, 1.0f);
    int b = audio.playEffect("b.mp3", true, 1.0f, 0.0f, 1.0f);
    // Unloading goes by name: it drops the data and stops effects that use it, while the effect
    // from b.mp3 plays on.
    audio.unloadEffect("a.mp3");
    EXPECT_FALSE(audio.isEffectLoaded("a.mp3"));
    EXPECT_EQ(audio.effectState(a), PlayState::Stopped);
    EXPECT_EQ(audio.effectState(b), PlayState::Playing);
}

TEST(AudioSilentTest, NamesTheResolverCannotFindAreRecordedAsMissingAndChangeNothing) {
    // This resolver knows a single name and returns an empty string for the rest, which the player
    // takes as not found.
    SilentAudio audio([](const std::string& name) {
        return name == "here.mp3" ? std::string("sound/here.mp3") : std::string();
    });
    audio.playMusic("here.mp3", true);
    audio.playMusic("gone.mp3", true);
    // The failed request neither stops nor replaces the track that was already on.
    EXPECT_EQ(audio.currentMusic(), "here.mp3");
    audio.preloadMusic("gone.mp3");
    EXPECT_FALSE(audio.isMusicLoaded("gone.mp3"));

    EXPECT_EQ(audio.playEffect("gone.mp3", true, 1.0f, 0.0f, 1.0f), 0);
    EXPECT_THAT(audio.activeEffects(), IsEmpty());
    audio.preloadEffect("gone.mp3");
    EXPECT_FALSE(audio.isEffectLoaded("gone.mp3"));
    EXPECT_NE(audio.playEffect("here.mp3", false, 1.0f, 0.0f, 1.0f), 0);

    std::vector<bool> missing;
    for (const AudioCall& call : audio.calls()) {
        missing.push_back(call.missing);
    }
    // Six requests were made. The first and the last name here.mp3, and the four between them name
    // gone.mp3, so those four are marked missing but still recorded.
    EXPECT_THAT(missing, ElementsAre(false, true, true, true, true, false));
    // The fourth request is the effect that was not found, recorded with the same 0 that the
    // caller received.
    EXPECT_EQ(audio.calls()[3].effectId, 0);
}

TEST(AudioSilentTest, ProcessWidePlayerIsSilentUntilOneIsInstalled) {
    // Installing null selects the built-in silent player, whatever was installed earlier in this
    // process.
    installAudio(nullptr);
    auto* fallback = dynamic_cast<SilentAudio*>(&audio());
    ASSERT_NE(fallback, nullptr);

    auto installed = std::make_unique<SilentAudio>();
    // Ownership moves to installAudio on the next line, so the plain pointer is taken first to
    // compare and inspect the player later.
    SilentAudio* raw = installed.get();
    installAudio(std::move(installed));
    EXPECT_EQ(&audio(), raw);
    audio().playEffect("click.mp3", false, 1.0f, 0.0f, 1.0f);
    EXPECT_THAT(ops(*raw), ElementsAre(AudioOp::PlayEffect));
    // The fallback lives as long as the process uses it and may hold calls made elsewhere, so the
    // test looks for this one name instead of expecting an empty record.
    EXPECT_THAT(
        fallback->calls(),
        ::testing::Not(::testing::Contains(::testing::Field(&AudioCall::path, "click.mp3"))));

    installAudio(nullptr);
    // The same object comes back, so the fallback is kept while another player is installed.
    EXPECT_EQ(&audio(), fallback);
}

// One input with the two results expected from it, one as a pitch and one as a pan.
struct ClampCase {
    float in;
    float pitch;
    float pan;
};

// Pitch is limited to 0.25 up to 4, so 0.1 becomes 0.25 and 9 becomes 4, but zero, negative values
// and NaN mean normal pitch, 1.0, and not the lower limit. Pan is limited to -1 up to 1, where
// zero is a valid centre, and NaN falls back to it.
TEST(AudioSilentTest, PitchAndPanClampToTheirRanges) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const ClampCase cases[] = {
        {1.0f, 1.0f, 1.0f},   {0.5f, 0.5f, 0.5f},  {0.0f, 1.0f, 0.0f}, {-0.5f, 1.0f, -0.5f},
        {-3.0f, 1.0f, -1.0f}, {0.1f, 0.25f, 0.1f}, {9.0f, 4.0f, 1.0f}, {kNaN, 1.0f, 0.0f},
    };
    for (const ClampCase& c : cases) {
        EXPECT_FLOAT_EQ(AudioEngine::clampPitch(c.in), c.pitch) << "pitch " << c.in;
        EXPECT_FLOAT_EQ(AudioEngine::clampPan(c.in), c.pan) << "pan " << c.in;
    }
}

}  // namespace
}  // namespace engine
