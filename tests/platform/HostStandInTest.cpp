/*
 * Drives the desktop host through the game's own bridge calls and checks the state it keeps and
 * the codes it sends back, without building a scene. A request made through GlobalPlatform reaches
 * the installed host, and update moves its loads and countdowns forward. What the host reports
 * waits in a queue until deliverHostCallbacks passes it to the handlers, which record it in events
 * and quits, so a test must deliver before it reads either. A test outside the fixture checks how
 * the language follows from the environment variables.
 */
#include "desktop/standins/HostStandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/GlobalPlatform.h"
#include "platform/HostEntryPoints.h"
#include "tests/support/FakeHost.h"

namespace {

using desktop::HostStandIn;
using testing_support::CapturedLog;
using testing_support::FakeHost;

// The desktop host installed behind the bridge, with the desktop's URL opener and
// clipboard replaced by recorders and the host's call-backs collected as they arrive.
class HostStandInTest : public ::testing::Test {
protected:
    HostStandInTest() {
        host.setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        host.setClipboard([this](const std::string& text) {
            clipboard = text;
            return true;
        });
        // Drains what an earlier test may have left in the queue before this fixture's handlers
        // can receive it.
        platform::deliverHostCallbacks();
        platform::setVideoEventHandler([this](std::int32_t code) { events.push_back(code); });
        platform::setQuitHandler([this] { ++quits; });
    }
    // The handlers capture this fixture, so they are removed before its members go, and the queue
    // is then emptied with nobody listening.
    ~HostStandInTest() override {
        platform::setVideoEventHandler({});
        platform::setQuitHandler({});
        platform::deliverHostCallbacks();
    }

    // The shell's loop: the host's time passes, then call-backs are delivered.
    void run(double seconds, double step = 1.0 / 60.0) {
        for (double t = 0.0; t < seconds; t += step) {
            host.update(step);
            platform::deliverHostCallbacks();
        }
    }

    HostStandIn host;
    platform::ScopedHostCalls install{host};
    std::vector<std::string> opened;
    std::string clipboard;
    std::vector<std::int32_t> events;
    int quits = 0;
};

TEST_F(HostStandInTest, AnswersEveryMethodTheBridgeCalls) {
    CapturedLog log;
    for (const auto& [name, signature] : FakeHost::bridgeMethods()) {
        EXPECT_TRUE(host.findStaticMethod(HostStandIn::kClassName, name, signature)) << name;
    }
    // A lookup must match class, name and signature together. The first asks for isZh with a
    // boolean result (Z in JNI notation), the second for the same name in another class.
    EXPECT_FALSE(host.findStaticMethod(HostStandIn::kClassName, "isZh", "()Z"));
    EXPECT_FALSE(host.findStaticMethod("com/Tarnwick/tools/other", "isZh", "()I"));
    EXPECT_EQ(log.lines().size(), 2U) << "only the two absent methods are reported";
}

TEST_F(HostStandInTest, LanguageComesFromTheSetting) {
    host.setLanguage("zh");
    EXPECT_TRUE(GlobalPlatform::isZh());
    host.setLanguage("en");
    EXPECT_FALSE(GlobalPlatform::isZh());
    CapturedLog log;
    // An unknown language does not switch to Chinese and leaves one line in the log, which is
    // captured only from just above.
    host.setLanguage("fr");
    EXPECT_FALSE(GlobalPlatform::isZh());
    EXPECT_EQ(log.lines().size(), 1U);
}

TEST(HostStandInLocale, ChineseLocalesGiveChinese) {
    struct Saved {
        const char* name;
        std::string value;
        // Tells a variable that was not set from one set to an empty text, so that each can be put
        // back exactly as it was.
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The value is copied into a string, because the pointer from getenv may not outlast the
        // changes to the environment below.
        saved.push_back({name, value != nullptr ? value : "", value != nullptr});
        unsetenv(name);
    }
    EXPECT_EQ(HostStandIn::languageFromLocale(), "en");
    // Each step adds a variable that outranks those already set and turns the answer round: LANG
    // gives zh, LC_MESSAGES overrides it with en, and LC_ALL overrides both with zh.
    setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ(HostStandIn::languageFromLocale(), "zh");
    setenv("LC_MESSAGES", "en_GB.UTF-8", 1);  // the more specific setting wins
    EXPECT_EQ(HostStandIn::languageFromLocale(), "en");
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(HostStandIn::languageFromLocale(), "zh");
    for (const Saved& s : saved) {
        if (s.set) {
            setenv(s.name, s.value.c_str(), 1);
        } else {
            unsetenv(s.name);
        }
    }
}

TEST_F(HostStandInTest, ARewardVideoLoadsThenShowsRewardsAndEnds) {
    EXPECT_FALSE(GlobalPlatform::isVedioAdReady());
    GlobalPlatform::showVedioAd();  // the start-up request: nothing loaded yet
    run(HostStandIn::kVideoLoadSeconds + 0.1);
    EXPECT_EQ(events, std::vector<std::int32_t>{3});
    EXPECT_TRUE(GlobalPlatform::isVedioAdReady());

    GlobalPlatform::showVedioAd();
    // No time passes here: the 4 is queued by the request itself and needs only a delivery.
    platform::deliverHostCallbacks();
    EXPECT_EQ(events, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(host.overlay(), HostStandIn::Overlay::Video);
    // A video is used up as soon as it is shown, so the game cannot ask for the same one twice.
    EXPECT_FALSE(GlobalPlatform::isVedioAdReady());

    run(HostStandIn::kVideoSeconds + 0.1);
    EXPECT_EQ(events, (std::vector<std::int32_t>{3, 4, 5, 1}));
    EXPECT_EQ(host.overlay(), HostStandIn::Overlay::None);
    // Nothing is requested here; the next load starts by itself once the video has ended.
    run(HostStandIn::kVideoLoadSeconds + 0.1);
    EXPECT_EQ(events, (std::vector<std::int32_t>{3, 4, 5, 1, 3})) << "the next one loads";
}

TEST_F(HostStandInTest, AVideoClosedEarlyEndsWithoutAReward) {
    GlobalPlatform::showVedioAd();
    run(HostStandIn::kVideoLoadSeconds + 0.1);
    GlobalPlatform::showVedioAd();
    run(1.0);
    host.dismissOverlay();
    platform::deliverHostCallbacks();
    // Neither 5 nor 1 follows an early close, only 0.
    EXPECT_EQ(events, (std::vector<std::int32_t>{3, 4, 0}));
}

TEST_F(HostStandInTest, WithoutVideosALoadEndsEmpty) {
    host.setVideosAvailable(false);
    GlobalPlatform::showVedioAd();
    run(HostStandIn::kVideoLoadSeconds + 0.1);
    EXPECT_EQ(events, std::vector<std::int32_t>{2});
    EXPECT_FALSE(GlobalPlatform::isVedioAdReady());
    GlobalPlatform::showVedioAd();  // asking again starts another load
    run(HostStandIn::kVideoLoadSeconds + 0.1);
    EXPECT_EQ(events, (std::vector<std::int32_t>{2, 2}));
}

// The desktop has no advert network: the request is logged and nothing covers the game.
TEST_F(HostStandInTest, NoFullScreenAdvertShowsByDefault) {
    CapturedLog log;
    GlobalPlatform::showFullAd();
    run(HostStandIn::kFullAdvertSeconds + 0.1);
    EXPECT_TRUE(events.empty()) << "the game would stop for an advert nobody sees";
    EXPECT_EQ(host.overlay(), HostStandIn::Overlay::None);
    EXPECT_EQ(host.form(), HostStandIn::Form::None);
    // The request is counted even though nothing is shown.
    EXPECT_EQ(host.fullAdvertRequests(), 1);
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines().front().find("full-screen advert"), std::string::npos);
}

TEST_F(HostStandInTest, AFullScreenAdvertCoversTheGameThenCloses) {
    host.setFullAdverts(true);
    GlobalPlatform::showFullAd();
    // Shown by the single 4 below: a second request that was accepted would have sent another.
    GlobalPlatform::showFullAd();  // a second request while it shows is ignored
    platform::deliverHostCallbacks();
    EXPECT_EQ(events, std::vector<std::int32_t>{4});
    run(HostStandIn::kFullAdvertSeconds + 0.1);
    EXPECT_EQ(events, (std::vector<std::int32_t>{4, 0}));
    EXPECT_EQ(host.overlay(), HostStandIn::Overlay::None);
}

TEST_F(HostStandInTest, TimeThatMakesNoSenseMovesNothing) {
    GlobalPlatform::showVedioAd();
    // A load is waiting, so time that wrongly moved on would show up as an event. NaN needs care
    // because every ordering comparison with it is false, so a test such as seconds <= 0 lets it
    // through.
    for (const double seconds : {-5.0, 0.0, std::nan(""), -1e300}) {
        host.update(seconds);
    }
    platform::deliverHostCallbacks();
    EXPECT_TRUE(events.empty());
}

TEST_F(HostStandInTest, TheExitDialogQuitsOnlyWhenConfirmed) {
    GlobalPlatform::showExit();
    EXPECT_TRUE(host.exitDialogOpen());
    host.answerExitDialog(false);
    platform::deliverHostCallbacks();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(host.exitDialogOpen());

    host.answerExitDialog(true);  // no dialog open: nothing to confirm
    platform::deliverHostCallbacks();
    EXPECT_EQ(quits, 0);

    GlobalPlatform::showExit();
    host.answerExitDialog(true);
    // The answer only queues the quit; the handler runs at the delivery that follows.
    EXPECT_EQ(quits, 0) << "the quit arrives through the entry point's queue";
    platform::deliverHostCallbacks();
    EXPECT_EQ(quits, 1);
}

TEST_F(HostStandInTest, StorePagesOpenAndOtherAddressesDoNot) {
    GlobalPlatform::jumpToCommentArea();
    GlobalPlatform::openAnotherGameInThisApp();
    // Captured after the two store pages, so the two lines counted below belong to the refused
    // addresses, one for each.
    CapturedLog log;
    GlobalPlatform::openURL("file:///etc/passwd");
    GlobalPlatform::openURL("");
    EXPECT_EQ(opened.size(), 2U);
    EXPECT_EQ(host.openedUrls(), opened);
    EXPECT_EQ(log.lines().size(), 2U);
}

TEST_F(HostStandInTest, AFailingUrlOpenerIsReportedNotFatal) {
    host.setUrlOpener([](const std::string&) { return false; });
    CapturedLog log;
    GlobalPlatform::jumpToCommentArea();
    EXPECT_EQ(log.lines().size(), 1U);
}

TEST_F(HostStandInTest, ShareCopiesTheTextToTheClipboard) {
    GlobalPlatform::share(-1, "1520");
    EXPECT_EQ(host.lastShared(), GlobalPlatform::shareText("1520"));
    EXPECT_EQ(clipboard, GlobalPlatform::shareText("1520"));
}

TEST_F(HostStandInTest, LeaderboardsKeepTheBestReportedScore) {
    GlobalPlatform::reportScore("T_MStars", 6);
    // Lower than the 6 before it and so dropped, while the later 9 replaces it.
    GlobalPlatform::reportScore("T_MStars", 4);
    GlobalPlatform::reportScore("T_MStars", 9);
    GlobalPlatform::showLeaderboards();
    EXPECT_EQ(host.leaderboards().at("T_MStars"), 9);
    EXPECT_EQ(host.leaderboardViews(), 1);
}

// Repeated requests are counted one by one, even when they ask for the same thing.
TEST_F(HostStandInTest, BannerRequestsAreCounted) {
    GlobalPlatform::playAd(true);
    GlobalPlatform::playAd(true);
    EXPECT_EQ(host.bannerRequests(), 2);
}

}  // namespace
