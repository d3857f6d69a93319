// The host's video events: gold for a reward, and the frame loop held while a video covers
// the game.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/store/NotificationCenter.h"
#include "state/GameEnvironment.h"
#include "state/GameNotifications.h"
#include "state/SettingsKeys.h"
#include "tests/state/StateTestSupport.h"

namespace {

// A play scene as the rest of the game sees it.
class FakePlayScene : public PlaySceneLink {
public:
    void refreshProps() override { ++refreshes; }
    bool isBoardLive() const override { return true; }
    void openPausePanel() override {}
    // Counts direct calls on the scene, apart from the notifications collected in posted.
    int refreshes = 0;
};

class VideoEventsTest : public state_test::StateTest {
protected:
    // Observers are registered with this as their owner, so the destructor can remove both in one
    // call.
    VideoEventsTest() {
        engine::resetDirector();
        GameManage::getInstance();
        for (const char* name : {kRefreshPropsNotification, kRefreshVideoAdsNotification}) {
            engine::notifications().addObserver(this, name,
                                                [this, name] { posted.push_back(name); });
        }
    }
    // The observers write to posted, so they are removed before that member is destroyed. gEnv
    // outlives the test, and its currentGame may still point at a scene that was local to the test
    // body.
    ~VideoEventsTest() override {
        engine::notifications().removeAllObservers(this);
        gEnv.currentGame = nullptr;
        gEnv.inBackground = false;
    }

    static bool loopRuns() { return engine::director().isAnimating(); }

    std::vector<std::string> posted;
};

// Outside play 100 becomes 100 + 80 = 180; with a scene set the next reward adds only 20, making
// 200. The reward must also be on disk at once, not merely written to the store.
TEST_F(VideoEventsTest, RewardGivesTwentyDuringPlayAndEightyElsewhere) {
    GameManage::Gold = 100;
    GameManage::onVideoEvent(5);
    EXPECT_EQ(GameManage::Gold, 180);
    EXPECT_EQ(engine::settings().getInteger(settings_keys::kGold, -1), 180);
    EXPECT_FALSE(engine::settings().isDirty()) << "the reward was not flushed";

    FakePlayScene play;
    gEnv.currentGame = &play;
    GameManage::onVideoEvent(5);
    EXPECT_EQ(GameManage::Gold, 200);
    // Only the second reward had a scene to refresh, yet both post the notification.
    EXPECT_EQ(play.refreshes, 1);
    EXPECT_EQ(posted, (std::vector<std::string>{"refreshProps", "refreshProps"}));
}

// Code 3 posts the refresh for video ads. The other codes tried here must leave the gold, the flag
// and the notifications alone.
TEST_F(VideoEventsTest, LoadedVideoIsAnnouncedAndOtherCodesChangeNothing) {
    GameManage::Gold = 7;
    for (int code : {2, 6, -1, 1000}) {
        GameManage::onVideoEvent(code);
    }
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(GameManage::Gold, 7);
    EXPECT_FALSE(GameManage::isShowingAds);
    GameManage::onVideoEvent(3);
    EXPECT_EQ(posted, (std::vector<std::string>{"refreshVideoAds"}));
}

// Code 0 restarts the loop only if a video was showing, while code 1 restarts it either way.
struct EndCase {
    const char* name;
    bool showing;  // code 4 came first
    int code;
    bool restarts;
};

class VideoEnd : public VideoEventsTest, public ::testing::WithParamInterface<EndCase> {};

INSTANTIATE_TEST_SUITE_P(Codes, VideoEnd,
                         ::testing::Values(EndCase{"ZeroAfterShowing", true, 0, true},
                                           EndCase{"ZeroWithoutShowing", false, 0, false},
                                           EndCase{"OneAfterShowing", true, 1, true},
                                           EndCase{"OneWithoutShowing", false, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VideoEnd, RestartsTheStoppedLoopAsTheCodeSays) {
    if (GetParam().showing) {
        GameManage::onVideoEvent(4);
        EXPECT_TRUE(GameManage::isShowingAds);
    }
    // The loop is stopped by hand first; if it were still running, loopRuns() would be true
    // whether or not the event restarted it.
    engine::director().stopAnimation();
    GameManage::onVideoEvent(GetParam().code);
    EXPECT_EQ(loopRuns(), GetParam().restarts);
    if (GetParam().restarts) {
        EXPECT_FALSE(GameManage::isShowingAds);
    }
}

// The flag and the loop are separate: the end of the video clears the flag even in the background,
// but frames must not start until the game is in front again.
TEST_F(VideoEventsTest, EndArrivingInTheBackgroundClearsTheFlagButRunsNoFrames) {
    GameManage::onVideoEvent(4);
    gEnv.inBackground = true;
    engine::director().stopAnimation();
    GameManage::onVideoEvent(1);
    EXPECT_FALSE(GameManage::isShowingAds);
    EXPECT_FALSE(loopRuns());
}

TEST_F(VideoEventsTest, VideoNeverReportedEndedIsGivenUpAfterItsTimeInTheForeground) {
    GameManage::onVideoEvent(4);
    engine::director().stopAnimation();
    // Time away does not count.
    gEnv.inBackground = true;
    // Twice the limit passes in the background, so the video would be given up here if that time
    // counted.
    GameManage::watchVideo(GameManage::kVideoGiveUpSeconds * 2);
    EXPECT_TRUE(GameManage::isShowingAds);
    gEnv.inBackground = false;
    // Ten passes of a tenth less 0.01 add up to the limit less 0.1 seconds, just short of giving
    // up. The 0.2 that follows goes 0.1 past it.
    for (int pass = 0; pass < 10; ++pass) {
        GameManage::watchVideo(GameManage::kVideoGiveUpSeconds / 10 - 0.01);
    }
    EXPECT_TRUE(GameManage::isShowingAds);
    EXPECT_FALSE(loopRuns());
    GameManage::watchVideo(0.2);
    EXPECT_FALSE(GameManage::isShowingAds);
    EXPECT_TRUE(loopRuns());
    // A later video gets its own full time.
    GameManage::onVideoEvent(4);
    engine::director().stopAnimation();
    // Half the limit is enough to show a reset: added to the time left over from the first video,
    // it would end this one at once.
    GameManage::watchVideo(GameManage::kVideoGiveUpSeconds / 2);
    EXPECT_TRUE(GameManage::isShowingAds);
}

}  // namespace
