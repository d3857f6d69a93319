/*
 * Exercises the game's launch, its process-wide state, its sound helpers and the names of its
 * stored settings. The fixture stands in for the outside world with a recording audio device, a
 * fake host, recorded purchases and a settings file of its own. Most tests prepare the store, call
 * getInstance to run the launch, and then compare the statics, the store and the recorded calls.
 * Because the state is static and outlives a test, a later launch is played by a relaunch step
 * that starts the statics over, and the values the process began with are copied before any test
 * runs. Values in the live store and values on disk are checked apart, since writing and flushing
 * are separate steps.
 */
#include "state/GameManage.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/draw/SpriteFrame.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "state/GameNotifications.h"
#include "state/PurchaseListener.h"
#include "state/SettingsKeys.h"
#include "tests/state/StateTestSupport.h"

namespace {

namespace keys = settings_keys;
using engine::AudioOp;
using state_test::StateTest;

// What a store freshly read from the settings file holds for a key.
int onDisk(const std::string& file, const std::string& key, int defaultValue) {
    // Opens a second store on the file, so changes that the live store has not flushed do not show
    // up.
    return engine::SettingsStore(file).getInteger(key, defaultValue);
}

// The statics as the process found them. They are constant-initialised, so they hold their
// first values before this file's own initialisers run, before any test could change them.
struct Statics {
    // Each member copies its static at the moment the object is built, so the single object below
    // is a snapshot.
    std::int32_t gameLevel = GameManage::gameLevel;
    std::int32_t gameMode = GameManage::gameMode;
    bool SoundOn = GameManage::SoundOn;
    bool MusicOn = GameManage::MusicOn;
    PurchaseOverlayLink* pPurchaseLayer = GameManage::pPurchaseLayer;
    std::int32_t Gold = GameManage::Gold;
    std::int32_t refreshNum = GameManage::refreshNum;
    std::int32_t mirrorNum = GameManage::mirrorNum;
    std::int32_t bombNum = GameManage::bombNum;
    bool isWin = GameManage::isWin;
    bool GameState = GameManage::GameState;
    std::int32_t PlayTimes = GameManage::PlayTimes;
    std::int32_t NowStar = GameManage::NowStar;
    std::int32_t TotalScore = GameManage::TotalScore;
    bool isShowingAds = GameManage::isShowingAds;
};
const Statics kAtProcessStart;

// Reads the snapshot and not the live statics, so the result does not depend on which tests ran
// before it.
TEST(GameManageStatics, StartWithTheirInitialValues) {
    EXPECT_EQ(kAtProcessStart.gameLevel, 1);
    EXPECT_EQ(kAtProcessStart.gameMode, 1);
    EXPECT_TRUE(kAtProcessStart.SoundOn);
    EXPECT_TRUE(kAtProcessStart.MusicOn);
    EXPECT_EQ(kAtProcessStart.pPurchaseLayer, nullptr);
    EXPECT_EQ(kAtProcessStart.Gold, 0);
    EXPECT_EQ(kAtProcessStart.refreshNum, 0);
    EXPECT_EQ(kAtProcessStart.mirrorNum, 0);
    EXPECT_EQ(kAtProcessStart.bombNum, 0);
    EXPECT_FALSE(kAtProcessStart.isWin);
    EXPECT_FALSE(kAtProcessStart.GameState);
    EXPECT_EQ(kAtProcessStart.PlayTimes, 0);
    EXPECT_EQ(kAtProcessStart.NowStar, 0);
    EXPECT_EQ(kAtProcessStart.TotalScore, 0);
    EXPECT_FALSE(kAtProcessStart.isShowingAds);
}

using LaunchTest = StateTest;

// Holds the background animation loader before its first file until the scope ends, so
// what launch queued can be counted without racing the loader.
class HeldAnimationLoader {
public:
    HeldAnimationLoader() {
        // The loader calls this gate before a file and sleeps in it while holding_ is true. The
        // gate keeps a pointer to this object, so it has to be taken away before the object is
        // gone.
        engine::armatureData().setBackgroundLoadGate([this](const std::string&) {
            std::unique_lock lock(mutex_);
            // The condition is tested again on each wake-up, so a spurious one does not let the
            // loader through, and a loader that arrives after the release does not sleep at all.
            released_.wait(lock, [this] { return !holding_; });
        });
    }
    // The order matters: holding_ is cleared under the lock, the loader is woken, its remaining
    // work is waited for, and then the gate is removed. Leaving before the wait could destroy the
    // mutex while the loader still uses it.
    ~HeldAnimationLoader() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
        engine::armatureData().waitForBackgroundLoads();
        engine::armatureData().setBackgroundLoadGate({});
    }
    HeldAnimationLoader(const HeldAnimationLoader&) = delete;
    HeldAnimationLoader& operator=(const HeldAnimationLoader&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = true;
};

// What launch had done when it asked the host for a video, and when it handed the
// purchase service its listener.
struct LaunchMoment {
    // Tells a moment that was recorded from one that was not. Several expected values, such as
    // firstPlay 0, equal the defaults, so without this flag a call that did not happen could pass
    // for a correct one.
    bool seen = false;
    bool soundOn = true;
    std::size_t audioCalls = 0;
    int firstPlay = 0;
    std::int32_t bombNum = 0;
    std::size_t animationsQueued = 0;
    bool atlasLoaded = false;
};

// Launch offers no view of its steps from inside, so two calls it makes to the outside serve as
// probes. At each one a hook copies what has been done so far, and the two copies show what came
// before and after.
TEST_F(LaunchTest, LaunchRunsItsStepsInOrder) {
    // The static starts out as true, so a stored 0 makes reading the switch visible as a change to
    // false.
    engine::settings().setInteger(keys::kSoundEffect, 0);
    // Values follow the order of LaunchMoment's members. The fallback 0 for the first-launch key
    // means "not written yet".
    const auto now = [this] {
        return LaunchMoment{true,
                            GameManage::SoundOn,
                            audio->calls().size(),
                            engine::settings().getInteger(keys::kFirstPlay, 0),
                            GameManage::bombNum,
                            engine::armatureData().pendingBackgroundLoads(),
                            engine::spriteFrames().isSpriteFramesWithFileLoaded("iconList.plist")};
    };
    LaunchMoment videoAsked;
    LaunchMoment listenerSet;
    host.onCall = [&](const testing_support::FakeHost::Call& call) {
        if (call.name == "showRewardAd") {
            videoAsked = now();
        }
    };
    purchases.onRequest = [&](const std::string& request) {
        if (request == "setListener") {
            listenerSet = now();
        }
    };
    // Set up before launch so that the loader cannot finish a file first; the count of queued
    // animations would otherwise depend on timing.
    HeldAnimationLoader held;

    GameManage::getInstance();

    // The switches are read and the sound prepared before the host hears of the game...
    ASSERT_TRUE(videoAsked.seen);
    // The stored 0 has already been read, and the two audio calls are the music preload and the
    // effects volume.
    EXPECT_FALSE(videoAsked.soundOn);
    EXPECT_EQ(videoAsked.audioCalls, 2u);
    // ...and the first-launch stock, the stock, the animations and the atlas come after.
    EXPECT_EQ(videoAsked.firstPlay, 0);
    EXPECT_EQ(videoAsked.bombNum, 0);
    EXPECT_EQ(videoAsked.animationsQueued, 0u);
    EXPECT_FALSE(videoAsked.atlasLoaded);
    // The purchase listener is registered last, then the product list is asked for.
    ASSERT_TRUE(listenerSet.seen);
    EXPECT_EQ(listenerSet.firstPlay, 1);
    // The starter stock of two has been granted, and all four animations are still queued because
    // the loader is held.
    EXPECT_EQ(listenerSet.bombNum, 2);
    EXPECT_EQ(listenerSet.animationsQueued, 4u);
    EXPECT_TRUE(listenerSet.atlasLoaded);
    EXPECT_EQ(purchases.requests, (std::vector<std::string>{"setListener", "refreshProducts"}));
}

// With an empty store launch takes the first-launch path: no gold, two of each tool and both sound
// switches on.
TEST_F(LaunchTest, FirstLaunchGrantsTheStarterStockAndSavesIt) {
    GameManage* manage = GameManage::getInstance();
    ASSERT_NE(manage, nullptr);

    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_EQ(GameManage::bombNum, 2);
    EXPECT_EQ(GameManage::mirrorNum, 2);
    EXPECT_EQ(GameManage::refreshNum, 2);
    EXPECT_TRUE(GameManage::SoundOn);
    EXPECT_TRUE(GameManage::MusicOn);

    // The first-launch stock is flushed, so a new process reads it from the file.
    const std::string file = settingsFile();
    // Each fallback differs from the expected value, such as -1 for the gold that should be 0, so
    // a key missing from the file cannot pass.
    EXPECT_EQ(onDisk(file, keys::kFirstPlay, 0), 1);
    EXPECT_EQ(onDisk(file, keys::kGold, -1), 0);
    EXPECT_EQ(onDisk(file, keys::kBombNum, 0), 2);
    EXPECT_EQ(onDisk(file, keys::kMirrorNum, 0), 2);
    EXPECT_EQ(onDisk(file, keys::kRefreshNum, 0), 2);
}

TEST_F(LaunchTest, LaunchPreparesSoundAsksForAVideoAndRegistersTheListener) {
    GameManage* manage = GameManage::getInstance();
    ASSERT_NE(manage, nullptr);

    // The size is asserted first because the lines below index into the calls.
    ASSERT_EQ(audio->calls().size(), 2u);
    EXPECT_EQ(audio->calls()[0].op, AudioOp::PreloadMusic);
    EXPECT_EQ(audio->calls()[0].path, "link_kais_bj1.mp3");
    EXPECT_EQ(audio->calls()[1].op, AudioOp::SetEffectsVolume);
    EXPECT_FLOAT_EQ(audio->calls()[1].volume, 0.5f);

    EXPECT_EQ(hostCallsOf("showRewardAd").size(), 1u);

    EXPECT_EQ(purchases.requests, (std::vector<std::string>{"setListener", "refreshProducts"}));
    ASSERT_NE(manage->purchaseListener, nullptr);
    // The service holds a plain pointer to the listener that the instance owns.
    EXPECT_EQ(purchases.listener, manage->purchaseListener.get());
}

TEST_F(LaunchTest, LaunchLoadsTheTileAtlas) {
    GameManage::getInstance();
    EXPECT_TRUE(engine::spriteFrames().isSpriteFramesWithFileLoaded("iconList.plist"));
    // A few frames are looked up by name as well, which shows that the atlas can supply pictures
    // and is not merely marked as loaded.
    for (const char* frame : {"icon_ground.png", "icon_hui.png", "icon_over.png", "icon_01.png"}) {
        EXPECT_NE(engine::spriteFrames().findSpriteFrame(frame), nullptr) << frame;
    }
}

TEST_F(LaunchTest, LaunchQueuesTheEffectAnimationsInOrder) {
    // Content without the animations: each queued file reports itself missing, in order.
    engine::files().setAssetRoots({folder().string()});
    testing_support::CapturedLog log;
    // Keeps the log lines that name an animation file, so other messages from launch do not upset
    // the count or the order.
    const auto animationLines = [&log] {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            if (line.find(".ExportJson") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    GameManage::getInstance();
    EXPECT_TRUE(animationLines().empty()) << "launch only queues them";
    // Once this returns the queue has been worked through, so the missing files have all been
    // reported.
    engine::armatureData().waitForBackgroundLoads();
    const char* const expected[] = {"xiaochutexiao.ExportJson", "commb.ExportJson",
                                    "xuanzhong_1.ExportJson", "duipeng.ExportJson"};
    const std::vector<std::string> lines = animationLines();
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Looks for the file name inside the line, so the wording of the message around it is free
        // to change.
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
    }
}

TEST_F(LaunchTest, SecondLaunchKeepsTheStoredStock) {
    GameManage::getInstance();
    // Play spends the starter stock; the store reaches the disk.
    GameManage::Gold = 37;
    // A stored zero is the telling case: a launch that took zero for "nothing stored" would hand
    // out two bombs again.
    GameManage::bombNum = 0;
    GameManage::mirrorNum = 5;
    GameManage::refreshNum = 1;
    GameManage::writePlayerInfo();
    // writePlayerInfo changes just the store in memory, so without this flush the next launch
    // would not find the new numbers in the file.
    ASSERT_TRUE(engine::settings().flush());

    // Plays the end of one process and the start of the next. The check after it makes sure that
    // the 37 seen later was read back and not left over in the static.
    relaunch();
    EXPECT_EQ(GameManage::Gold, 0) << "statics start over in a new process";
    GameManage::getInstance();

    EXPECT_EQ(GameManage::Gold, 37);
    EXPECT_EQ(GameManage::bombNum, 0);
    EXPECT_EQ(GameManage::mirrorNum, 5);
    EXPECT_EQ(GameManage::refreshNum, 1);
    EXPECT_FALSE(engine::settings().isDirty()) << "nothing is written on a later launch";
}

// The first-launch mark alone decides about the starter stock: with the mark set and no stock
// keys, the counts are 0 and not 2.
TEST_F(LaunchTest, LaterLaunchWithoutStockKeysStartsEmpty) {
    engine::settings().setInteger(keys::kFirstPlay, 1);
    GameManage::getInstance();

    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_EQ(GameManage::bombNum, 0);
    EXPECT_EQ(GameManage::mirrorNum, 0);
    EXPECT_EQ(GameManage::refreshNum, 0);
}

// The counts are taken after the first call and compared after the second, so a repeated preload,
// video request or registration would show. The listener must be the same object, since the
// service still points to it.
TEST_F(LaunchTest, GetInstanceRunsItsSetUpOnce) {
    GameManage* first = GameManage::getInstance();
    const auto hostCalls = host.calls().size();
    const auto audioCalls = audio->calls().size();
    const auto purchaseRequests = purchases.requests.size();
    PurchaseListener* listener = first->purchaseListener.get();

    GameManage* second = GameManage::getInstance();

    EXPECT_EQ(second, first);
    EXPECT_EQ(host.calls().size(), hostCalls);
    EXPECT_EQ(audio->calls().size(), audioCalls);
    EXPECT_EQ(purchases.requests.size(), purchaseRequests);
    EXPECT_EQ(second->purchaseListener.get(), listener);
    EXPECT_EQ(purchases.listener, listener);
}

TEST_F(LaunchTest, InstanceOutlivesTheFrame) {
    GameManage* manage = GameManage::getInstance();
    // Draining the pool drops the references that were due to end with the frame. The instance
    // must have another one, or the pointer used below would dangle.
    engine::drainAutoreleasePool();
    EXPECT_GE(manage->referenceCount(), 1u);
    EXPECT_EQ(GameManage::getInstance(), manage);
}

struct SwitchCase {
    const char* label;
    // Empty means that the key is left out of the store, which is a different case from a stored
    // 0.
    std::optional<int> stored;
    bool on;
};

// The test framework finds this function by its name and uses it to print a parameter as its
// label.
void PrintTo(const SwitchCase& param, std::ostream* out) {
    *out << param.label;
}

class SoundSwitchTest : public StateTest, public ::testing::WithParamInterface<SwitchCase> {};

// Only a stored 1 (or nothing stored) means on.
TEST_P(SoundSwitchTest, EffectsAndMusicSwitchesComeFromTheStore) {
    const SwitchCase& param = GetParam();
    if (param.stored) {
        // Both keys get the same value here; the next test sets them apart.
        engine::settings().setInteger(keys::kSoundEffect, *param.stored);
        engine::settings().setInteger(keys::kSoundMusic, *param.stored);
    }
    GameManage::getInstance();
    EXPECT_EQ(GameManage::SoundOn, param.on);
    EXPECT_EQ(GameManage::MusicOn, param.on);

    // The helpers follow the stored switches.
    audio->clear();
    // Launch's own calls have just been cleared from the record, so the count below belongs to
    // these two helpers. When on, the effect makes one call and the music two, a stop and a play;
    // when off, there are none.
    GameManage::playSoundEffect("fk_button_tongyong.mp3");
    GameManage::playMusic("link_game_bj.mp3", true);
    EXPECT_EQ(audio->calls().size(), param.on ? 3u : 0u) << "effect, music stop, music play";
}

TEST_P(SoundSwitchTest, EachSwitchIsReadFromItsOwnKey) {
    const SwitchCase& param = GetParam();
    if (param.stored) {
        engine::settings().setInteger(keys::kSoundEffect, *param.stored);
    }
    // Music is stored as the opposite of what effects should be, so swapped keys would fail. In
    // the case "Two", effects hold 2 and are off while music holds 1 and is on.
    engine::settings().setInteger(keys::kSoundMusic, param.on ? 0 : 1);
    GameManage::getInstance();
    EXPECT_EQ(GameManage::SoundOn, param.on);
    EXPECT_EQ(GameManage::MusicOn, !param.on);
}

// Two and MinusOne show that being other than zero is not enough to switch sound on.
INSTANTIATE_TEST_SUITE_P(StoredValues, SoundSwitchTest,
                         ::testing::Values(SwitchCase{"NeverWritten", std::nullopt, true},
                                           SwitchCase{"One", 1, true}, SwitchCase{"Zero", 0, false},
                                           SwitchCase{"Two", 2, false},
                                           SwitchCase{"MinusOne", -1, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The text is "0" on purpose: if it were turned into a number, the switch would be off.
TEST_F(StateTest, SoundSwitchesStoredAsTextReadAsOn) {
    // A key holding the other type reads as the default, which is on.
    engine::settings().setString(keys::kSoundEffect, "0");
    GameManage::getInstance();
    EXPECT_TRUE(GameManage::SoundOn);
}

TEST_F(StateTest, WritePlayerInfoStoresAllFourValuesWithoutFlushing) {
    GameManage::getInstance();
    ASSERT_FALSE(engine::settings().isDirty());
    // The store drifted from the statics; only gold changed in play.
    engine::settings().setInteger(keys::kBombNum, 90);
    // The store now disagrees with the statics in all three tool counts, so finding 2 again proves
    // that the write covers unchanged values too.
    engine::settings().setInteger(keys::kMirrorNum, 91);
    engine::settings().setInteger(keys::kRefreshNum, 92);
    // Leaves the store clean with gold still 0 on disk. A dirty store afterwards is then due to
    // writePlayerInfo alone.
    ASSERT_TRUE(engine::settings().flush());
    GameManage::Gold = 55;

    GameManage::writePlayerInfo();

    EXPECT_EQ(engine::settings().getInteger(keys::kBombNum, -1), 2);
    EXPECT_EQ(engine::settings().getInteger(keys::kMirrorNum, -1), 2);
    EXPECT_EQ(engine::settings().getInteger(keys::kRefreshNum, -1), 2);
    EXPECT_EQ(engine::settings().getInteger(keys::kGold, -1), 55);
    EXPECT_TRUE(engine::settings().isDirty());
    // The 55 is in the live store while the file still holds the old 0.
    EXPECT_EQ(onDisk(settingsFile(), keys::kGold, -1), 0);
}

// The switch is set directly on the static and getInstance is not called, so the helper's answer
// depends on the static and not on the store.
TEST_F(StateTest, PlaySoundEffectIsSilentWhileEffectsAreOff) {
    GameManage::SoundOn = false;
    GameManage::playSoundEffect("fk_button_tongyong.mp3");
    EXPECT_TRUE(audio->calls().empty());
}

// Pins the exact arguments handed to the audio device, so a change in a default pitch, pan or gain
// is noticed.
TEST_F(StateTest, PlaySoundEffectPlaysOnceAtFullGainCentred) {
    GameManage::playSoundEffect("fk_button_tongyong.mp3");
    ASSERT_EQ(audio->calls().size(), 1u);
    const engine::AudioCall& call = audio->calls()[0];
    EXPECT_EQ(call.op, AudioOp::PlayEffect);
    EXPECT_EQ(call.path, "fk_button_tongyong.mp3");
    EXPECT_FALSE(call.loop);
    EXPECT_FLOAT_EQ(call.pitch, 1.0f);
    EXPECT_FLOAT_EQ(call.pan, 0.0f);
    EXPECT_FLOAT_EQ(call.gain, 1.0f);
}

TEST_F(StateTest, PlayMusicLeavesTheMusicAloneWhileMusicIsOff) {
    // Starts a track through the engine, past the game's own switch, so there is music that the
    // helper could wrongly stop.
    engine::audio().playMusic("link_kais_bj1.mp3", true);
    audio->clear();
    GameManage::MusicOn = false;

    GameManage::playMusic("link_game_bj.mp3", true);

    // With music off there is not even a stop: switching the setting off does not by itself
    // silence a playing track here.
    EXPECT_TRUE(audio->calls().empty());
    EXPECT_EQ(audio->currentMusic(), "link_kais_bj1.mp3");
    EXPECT_TRUE(audio->isMusicPlaying());
}

TEST_F(StateTest, PlayMusicStopsTheOldTrackKeepingItsDataThenPlaysTheNew) {
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        // Each round starts the old track again, because the first round ends with the new one
        // playing.
        engine::audio().playMusic("link_kais_bj1.mp3", true);
        audio->clear();

        GameManage::playMusic("link_game_bj.mp3", loop);

        ASSERT_EQ(audio->calls().size(), 2u);
        EXPECT_EQ(audio->calls()[0].op, AudioOp::StopMusic);
        // The old track's data stays loaded, so the stop does not throw away what a return to that
        // track could use.
        EXPECT_FALSE(audio->calls()[0].releaseData);
        EXPECT_EQ(audio->calls()[1].op, AudioOp::PlayMusic);
        EXPECT_EQ(audio->calls()[1].path, "link_game_bj.mp3");
        EXPECT_EQ(audio->calls()[1].loop, loop);
        EXPECT_EQ(audio->currentMusic(), "link_game_bj.mp3");
    }
}

// The values set here differ from the initial ones, so a static that the reset forgot would keep
// its changed value and fail below.
TEST_F(StateTest, ResetForTestsPutsEveryStaticBack) {
    GameManage::getInstance();
    GameManage::gameLevel = 7;
    GameManage::gameMode = 2;
    GameManage::SoundOn = false;
    GameManage::MusicOn = false;
    GameManage::Gold = 9;
    GameManage::refreshNum = 9;
    GameManage::mirrorNum = 9;
    GameManage::bombNum = 9;
    GameManage::isWin = true;
    // An empty array is not null for the JSON library, so the isNull check after the reset has
    // something to detect.
    GameManage::levelJson = Json::Value(Json::arrayValue);
    GameManage::GameState = true;
    GameManage::PlayTimes = 9;
    GameManage::NowStar = 3;
    GameManage::TotalScore = 900;
    GameManage::isShowingAds = true;

    GameManage::resetForTests();

    EXPECT_EQ(GameManage::gameLevel, 1);
    EXPECT_EQ(GameManage::gameMode, 1);
    EXPECT_TRUE(GameManage::SoundOn);
    EXPECT_TRUE(GameManage::MusicOn);
    EXPECT_EQ(GameManage::pPurchaseLayer, nullptr);
    EXPECT_EQ(GameManage::Gold, 0);
    EXPECT_EQ(GameManage::refreshNum, 0);
    EXPECT_EQ(GameManage::mirrorNum, 0);
    EXPECT_EQ(GameManage::bombNum, 0);
    EXPECT_FALSE(GameManage::isWin);
    EXPECT_TRUE(GameManage::levelJson.isNull());
    EXPECT_FALSE(GameManage::GameState);
    EXPECT_EQ(GameManage::PlayTimes, 0);
    EXPECT_EQ(GameManage::NowStar, 0);
    EXPECT_EQ(GameManage::TotalScore, 0);
    EXPECT_FALSE(GameManage::isShowingAds);
    // Launch had registered the listener with the service; a pointer left there would dangle once
    // the instance is gone.
    EXPECT_EQ(purchases.listener, nullptr) << "the listener is detached before it goes";
}

struct KeyName {
    const char* key;
    const char* stored;
};

// These names are how saved progress is found again, so a changed spelling would make stored
// values unreadable to the game. The table spells them out, uneven capitals included, as in
// "signinStep" beside "choujiangstep".
TEST(SettingsKeysTest, KeysAndNotificationsGoByTheirNames) {
    const KeyName names[] = {
        {keys::kSoundEffect, "soundeffect"},
        {keys::kSoundMusic, "soundmusic"},
        {keys::kFirstPlay, "FirstPlay"},
        {keys::kGold, "gold"},
        {keys::kBombNum, "bombNum"},
        {keys::kMirrorNum, "mirrorNum"},
        {keys::kRefreshNum, "refreshNum"},
        {keys::kFirstPay, "FirstPay"},
        {keys::kSignIn.year, "signinyear"},
        {keys::kSignIn.month, "signinmonth"},
        {keys::kSignIn.day, "signinday"},
        {keys::kSignInWeek, "signinweek"},
        {keys::kSignIn.step, "signinStep"},
        {keys::kChoujiang.year, "choujiangyear"},
        {keys::kChoujiang.month, "choujiangmonth"},
        {keys::kChoujiang.day, "choujiangday"},
        {keys::kChoujiang.step, "choujiangstep"},
        {keys::kJumpAds.year, "JumpAdsyear"},
        {keys::kJumpAds.month, "JumpAdsmonth"},
        {keys::kJumpAds.day, "JumpAdsday"},
        {keys::kJumpAds.step, "JumpAdsstep"},
        {keys::kFirstChoose, "FirstChoose"},
        {keys::kIsJumpToDrusset, "isJumpToDrusset"},
        {keys::kIsRated, "isRated1.3"},
        {keys::kVedioWatchTime, "vedioWatchTime"},
    };
    for (const KeyName& name : names) {
        // Compares the characters; a plain equality would compare the addresses of two C strings.
        EXPECT_STREQ(name.key, name.stored);
    }
    EXPECT_STREQ(kRefreshPropsNotification, "refreshProps");
    EXPECT_STREQ(kRefreshVideoAdsNotification, "refreshVideoAds");
    // These numbers are stored in settings as well, so they are pinned along with the names.
    EXPECT_EQ(keys::kSwitchOn, 1);
    EXPECT_EQ(keys::kSignInWeekNever, -1);
    EXPECT_EQ(keys::kPromptNeverAgain, 3);
}

// Numbered keys are built by joining the parts with an underscore. A negative number keeps its
// minus sign, as in "3_-2".
TEST(SettingsKeysTest, KeysWithNumbers) {
    EXPECT_EQ(settings_keys::playedStarKey(1), "playedStar_1");
    EXPECT_EQ(settings_keys::everyPlayedStarKey(2), "everyPlayedStar_2");
    EXPECT_EQ(settings_keys::highScoreKey(1, 15), "1_15");
    EXPECT_EQ(settings_keys::highScoreKey(3, -2), "3_-2");
    // An untouched star record is 500 zeros, and the comparison fixes both its length and its
    // content.
    EXPECT_EQ(settings_keys::defaultStarRecord(), std::string(500, '0'));
}

}  // namespace
