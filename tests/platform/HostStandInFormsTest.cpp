// The desktop host's forms on screen: what each shows, that it takes the input while it
// shows, and what its buttons and keys send back to the game.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/standins/HostStandIn.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/Sprite.h"
#include "engine/store/FileLookup.h"
#include "platform/GlobalPlatform.h"
#include "platform/HostEntryPoints.h"
#include "tests/support/FakeHost.h"

namespace {

using desktop::HostStandIn;
using Form = HostStandIn::Form;
using Choice = HostStandIn::Choice;

constexpr int kWidth = 720;
constexpr int kHeight = 1280;

// Every label's text under a node.
std::vector<std::string> textsUnder(const engine::Node* node) {
    std::vector<std::string> texts;
    if (node == nullptr) {
        return texts;
    }
    node->walkInDrawingOrder(
        [&](engine::Node* each) {
            if (const auto* label = dynamic_cast<engine::Label*>(each)) {
                texts.push_back(label->getString());
            }
        },
        true);
    return texts;
}

// Compares whole labels, not parts of them: looking for "12" does not match a label that reads
// "312".
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A screen on the manual clock with the desktop host behind the bridge, run as the shell
// runs it: the host's time, its call-backs, then the frame. The game's screen is a bright
// layer that counts the touches reaching it and, like the main menu, asks for the exit
// dialog when Back is released.
class HostFormsTest : public ::testing::Test {
public:
    // Sets up global engine state first and enters the scene last, so the game screen is built
    // with the asset paths, manual clock and screen size already in place.
    HostFormsTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orchard-host-XXXXXX");
        // mkdtemp rewrites the X characters inside the string itself, so pattern holds the real
        // folder name afterwards. On failure folder_ stays empty.
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
        engine::files().setWritableFolder(folder_.string());
        // The forms draw with the kit's pictures, found as the game finds them.
        savedRoots_ = engine::files().assetRoots();
        // Asset roots and search paths belong to the one shared files() object, so they are kept
        // here and put back by the destructor for the tests that follow.
        savedSearchPaths_ = engine::files().searchPaths();
        engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
        engine::files().setSearchPaths({"gameui"});
        engine::resetDirector();
        engine::director().setClock(&clock_);
        engine::director().screen().setFrameSize({kWidth, kHeight});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
        host.setClipboard([this](const std::string& text) {
            clipboard = text;
            return true;
        });
        host.setUrlOpener([](const std::string&) { return true; });
        host.setFullAdverts(true);  // the advert form, as --adverts shows it
        // Empties the queue before the handlers are set, so a call-back left over from an earlier
        // test cannot land in this test's events or quits.
        platform::deliverHostCallbacks();
        platform::setVideoEventHandler([this](std::int32_t code) { events.push_back(code); });
        platform::setQuitHandler([this] { ++quits; });
        enterScene();
        engine::director().mainLoop();
    }
    // The listeners and handlers capture this fixture, so they are detached here, while its
    // members still exist. The handlers go first; the delivery after them then drains the queue
    // without touching events or quits.
    ~HostFormsTest() override {
        platform::setVideoEventHandler({});
        platform::setQuitHandler({});
        platform::deliverHostCallbacks();
        // A renderer set as target by a test is a local of that test's body and is gone by now, so
        // the director must let go of the pointer.
        engine::director().setFrameTarget(nullptr);
        engine::resetDirector();
        engine::drainAutoreleasePool();
        engine::files().setWritableFolder("");
        engine::files().setAssetRoots(savedRoots_);
        engine::files().setSearchPaths(savedSearchPaths_);
        // The error_code form of remove_all reports trouble instead of throwing, and an exception
        // leaving a destructor would end the whole test run.
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    // A new game screen, replacing the one before at once.
    engine::Scene* enterScene() {
        engine::Scene* scene = engine::Scene::create();
        auto* game = engine::LayerColor::create({250, 200, 40, 255}, kWidth, kHeight);
        scene->addChild(game);
        auto* touches = engine::TouchListener::create();
        // Returning true claims the touch. The count rises only when a touch gets past whatever
        // form lies above, which is how the tests tell whether a form let one through.
        touches->onTouchBegan = [this](engine::Touch*) {
            ++gameTouches;
            return true;
        };
        engine::director().eventDispatcher().addListener(touches, game);
        auto* keys = engine::KeyListener::create();
        // This makes Back dangerous to a form that does not keep the key to itself: the same
        // release that closes the form would open the exit dialog through this listener.
        keys->onKeyReleased = [](engine::KeyCode key) {
            if (key == engine::KeyCode::Back) {
                GlobalPlatform::showExit();
            }
        };
        engine::director().eventDispatcher().addListener(keys, game);
        // The constructor's call comes right after the director was reset and starts the first
        // scene. A later call from a test finds one running and replaces it.
        if (engine::director().getRunningScene() == nullptr) {
            engine::director().runWithScene(scene);
        } else {
            engine::director().replaceScene(scene);
        }
        return scene;
    }

    // One turn of the shell's loop. The host moves before the delivery, so a call-back it queues
    // in this frame reaches the handlers in the same frame, and the director then draws the
    // result.
    void frame() {
        clock_.advance(engine::ManualClock::kFrame);
        host.update(engine::ManualClock::kFrame);
        platform::deliverHostCallbacks();
        engine::director().mainLoop();
    }
    // Runs whole frames until at least the given time has passed. Callers that wait for a deadline
    // add 0.1 seconds, so rounding in the summed frame times cannot leave them one frame short.
    void run(double seconds) {
        for (double t = 0.0; t < seconds; t += engine::ManualClock::kFrame) {
            frame();
        }
    }

    // Begins and ends touch 0 at the same point, then runs a frame so that the effects of the tap
    // have been delivered when it returns.
    void tap(engine::Vec2 at) {
        engine::director().eventDispatcher().touchBegan(0, at);
        engine::director().eventDispatcher().touchEnded(0, at);
        frame();
    }
    // An ASSERT in a helper leaves only the helper. If the form has no such button, the test is
    // marked as failed and goes on without a tap.
    void tapChoice(Choice choice) {
        const auto at = host.choicePosition(choice);
        ASSERT_TRUE(at) << "the form has no such button";
        tap(*at);
    }
    void releaseKey(engine::KeyCode key) {
        engine::director().eventDispatcher().keyReleased(key);
        frame();
    }
    // Somewhere on the screen where no form has a button.
    static engine::Vec2 awayFromButtons() { return {60, kHeight - 60}; }

    // A video loaded and on screen.
    void showVideo() {
        GlobalPlatform::showVedioAd();
        run(HostStandIn::kVideoLoadSeconds + 0.1);
        GlobalPlatform::showVedioAd();
        frame();
        events.clear();
    }
    // The share picture as the game would have left it.
    void leaveSharePicture(const std::string& shipped) {
        std::filesystem::copy_file(std::filesystem::path(ORCHARD_ASSET_DIR) / shipped,
                                   folder_ / std::string(HostStandIn::kSharePicture),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Brings up a form by the request the game itself would make, with whatever that form needs
    // first: a loaded video, a reported score or a share picture. The closing frame lets the host
    // build the layer. The advert appears only because the constructor switched full adverts on.
    void open(Form form) {
        switch (form) {
            case Form::Video:
                showVideo();
                break;
            case Form::FullAdvert:
                GlobalPlatform::showFullAd();
                break;
            case Form::Leaderboards:
                GlobalPlatform::reportScore("T_MStars", 27);
                GlobalPlatform::showLeaderboards();
                break;
            case Form::Share:
                leaveSharePicture("game_cn/erweima.jpg");
                GlobalPlatform::share(-1, "1520");
                break;
            case Form::ExitDialog:
                GlobalPlatform::showExit();
                break;
            case Form::None:
                break;
        }
        frame();
    }

    // The share sheet's words and its address, as one text again.
    std::string shownShareText() const {
        const auto* words = dynamic_cast<const engine::Label*>(layerChild("text"));
        const auto* address = dynamic_cast<const engine::Label*>(layerChild("address"));
        if (words == nullptr) {
            return {};
        }
        return address == nullptr ? words->getString()
                                  : words->getString() + " " + address->getString();
    }

    // Gives null both when no form has a layer and when the layer has no child of that name. A
    // dynamic_cast of null is null again, so callers need only check the final pointer.
    const engine::Node* layerChild(const std::string& name) const {
        return host.screenLayer() != nullptr ? host.screenLayer()->getChildByName(name) : nullptr;
    }

    // Must stay declared before install, which refers to it: members are destroyed in reverse
    // order, so install ends while the host still exists.
    HostStandIn host;
    platform::ScopedHostCalls install{host};
    // Codes in the order they were delivered: 3 a video has loaded, 2 a load found none, 4 a video
    // or advert has appeared, 5 the reward, 1 the end of a video watched through, 0 a video closed
    // early or an advert over.
    std::vector<std::int32_t> events;
    std::string clipboard;
    int quits = 0;
    int gameTouches = 0;
    const std::filesystem::path& folder() const { return folder_; }

private:
    engine::ManualClock clock_;
    std::filesystem::path folder_;
    std::vector<std::string> savedRoots_;
    std::vector<std::string> savedSearchPaths_;
};

// --- Videos and adverts ---

TEST_F(HostFormsTest, ARewardVideoCountsDownOverTheGameThenRewards) {
    showVideo();
    ASSERT_EQ(host.form(), Form::Video);
    ASSERT_NE(host.screenLayer(), nullptr);
    EXPECT_EQ(host.screenLayer()->getParent(), engine::director().getRunningScene());
    EXPECT_EQ(host.screenLayer()->getLocalZOrder(), HostStandIn::kScreenZOrder);
    std::vector<std::string> shown;
    // Steps one frame at a time and notes the label only when it changes, so the many frames that
    // show "5" leave a single entry. The label is looked up again in each pass, since the layer
    // goes away with the form.
    while (host.form() == Form::Video) {
        const auto* countdown = dynamic_cast<const engine::Label*>(layerChild("countdown"));
        ASSERT_NE(countdown, nullptr);
        if (shown.empty() || shown.back() != countdown->getString()) {
            shown.push_back(countdown->getString());
        }
        frame();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    // The reward code comes before the end code, and each arrives once.
    EXPECT_EQ(events, (std::vector<std::int32_t>{5, 1}));
    EXPECT_EQ(host.screenLayer(), nullptr) << "the video's form stayed on the scene";
}

// One way to close a video or advert before its time. The action takes the fixture as an argument
// because the parameters are built before any fixture exists.
struct EarlyClose {
    const char* how;
    std::function<void(HostFormsTest&)> close;
};

class HostFormsEarlyClose : public HostFormsTest,
                            public ::testing::WithParamInterface<EarlyClose> {};

TEST_P(HostFormsEarlyClose, AVideoClosedEarlyGivesNoReward) {
    showVideo();
    run(1.0);
    GetParam().close(*this);
    // Several more frames, so that a close which needs the call-back queue has arrived before the
    // checks.
    run(0.1);
    EXPECT_EQ(host.form(), Form::None);
    EXPECT_EQ(events, std::vector<std::int32_t>{0});
    // Waits past the moment the closed video would have ended. A countdown still running would add
    // 5 and 1 here; the 3 comes from the next load, which starts without a request.
    run(HostStandIn::kVideoSeconds);
    EXPECT_EQ(events, (std::vector<std::int32_t>{0, 3})) << "only the next load follows";
}

TEST_P(HostFormsEarlyClose, AnAdvertClosedEarlyEnds) {
    GlobalPlatform::showFullAd();
    frame();
    GetParam().close(*this);
    run(0.1);
    EXPECT_EQ(host.form(), Form::None);
    // The 4 is still in the list because the advert was not opened through showVideo, which clears
    // it. An advert closed early sends the same 0 as one that ran out.
    EXPECT_EQ(events, (std::vector<std::int32_t>{4, 0}));
}

// The test names are chosen by index because the text in how contains spaces, which a gtest name
// may not have.
INSTANTIATE_TEST_SUITE_P(
    Ways, HostFormsEarlyClose,
    ::testing::Values(
        EarlyClose{"close button", [](HostFormsTest& t) { t.tapChoice(Choice::Close); }},
        EarlyClose{"Back key", [](HostFormsTest& t) { t.releaseKey(engine::KeyCode::Back); }}),
    [](const auto& info) { return info.index == 0 ? "Button" : "BackKey"; });

TEST_F(HostFormsTest, AnAdvertCountsDownAndEndsWithoutAReward) {
    GlobalPlatform::showFullAd();
    frame();
    ASSERT_EQ(host.form(), Form::FullAdvert);
    const auto* countdown = dynamic_cast<const engine::Label*>(layerChild("countdown"));
    ASSERT_NE(countdown, nullptr);
    // A frame of the advert's time has already passed, yet the label still shows the full number:
    // a part of a second counts as a whole one.
    EXPECT_EQ(countdown->getString(), "3");
    run(HostStandIn::kFullAdvertSeconds + 0.1);
    EXPECT_EQ(events, (std::vector<std::int32_t>{4, 0}));
    EXPECT_EQ(host.form(), Form::None);
}

TEST_F(HostFormsTest, BackDuringAVideoDoesNotAlsoOpenTheExitDialog) {
    showVideo();
    releaseKey(engine::KeyCode::Back);
    // The extra frames give a wrongly passed-on Back the chance to open the dialog before the
    // check.
    run(0.1);
    EXPECT_EQ(host.form(), Form::None);
    EXPECT_FALSE(host.exitDialogOpen()) << "the game's own Back reached the host as well";
}

// The page's own overlay shows the video: the stand-in tells it the seconds as they go
// and draws nothing of its own, yet still holds the touches and Back, and sends the same
// codes.
TEST_F(HostFormsTest, AVideoOnAScreenOfItsOwnIsToldTheCountdownAndTheEnd) {
    std::vector<int> told;
    // Called with the seconds left. As with the drawn countdown, only changes are kept.
    host.setVideoScreen([&](int secondsLeft) {
        if (told.empty() || told.back() != secondsLeft) {
            told.push_back(secondsLeft);
        }
    });
    showVideo();
    ASSERT_EQ(host.form(), Form::Video);
    // Checked before the labels, since textsUnder also returns an empty list for a null layer and
    // the next check would then prove nothing.
    ASSERT_NE(host.screenLayer(), nullptr);
    EXPECT_TRUE(textsUnder(host.screenLayer()).empty()) << "the video was drawn on the scene too";
    tap({360, 640});
    EXPECT_EQ(gameTouches, 0) << "a touch reached the game under the video";
    run(HostStandIn::kVideoSeconds + 0.1);
    // The closing 0 tells the outside screen that the video is over. The drawn form has no such
    // step, as its label disappears with the layer after "1".
    EXPECT_EQ(told, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(events, (std::vector<std::int32_t>{5, 1}));
    EXPECT_EQ(host.form(), Form::None);
}

TEST_F(HostFormsTest, BackClosesAVideoOnAScreenOfItsOwnWithoutAReward) {
    // Starts at a value that is neither 4 nor 0, so both expected numbers must have come from the
    // call-back.
    int last = -1;
    host.setVideoScreen([&](int secondsLeft) { last = secondsLeft; });
    showVideo();
    run(1.0);
    EXPECT_EQ(last, 4);
    releaseKey(engine::KeyCode::Back);
    run(0.1);
    // Closing early sends the same final 0 to the screen as running out does; only the event codes
    // tell the two apart.
    EXPECT_EQ(last, 0);
    EXPECT_EQ(events, std::vector<std::int32_t>{0});
    EXPECT_FALSE(host.exitDialogOpen());
}

// A shell that shares by itself (the page's share sheet) gets the text; the clipboard and
// the in-game sheet are left alone.
TEST_F(HostFormsTest, AShareHandedToTheShellsSharerOpensNoSheet) {
    std::vector<std::string> shared;
    host.setSharer([&](const std::string& text) { shared.push_back(text); });
    GlobalPlatform::share(-1, "420");
    frame();
    // The sharer receives the full text built around the score, not the bare "420". The host still
    // remembers it as the last shared text.
    EXPECT_EQ(shared, std::vector<std::string>{GlobalPlatform::shareText("420")});
    EXPECT_EQ(host.form(), Form::None);
    EXPECT_TRUE(clipboard.empty());
    EXPECT_EQ(host.lastShared(), shared.front());
}

// --- Every form takes the input ---

class HostFormsEach : public HostFormsTest, public ::testing::WithParamInterface<Form> {};

TEST_P(HostFormsEach, TakesEveryTouchWhileItShows) {
    tap(awayFromButtons());
    // Proves that the game hears touches when nothing covers it. Without this step, a count that
    // stays still under the form would mean nothing.
    ASSERT_EQ(gameTouches, 1) << "the game does not hear touches at all";
    open(GetParam());
    ASSERT_EQ(host.form(), GetParam());
    tap(awayFromButtons());
    tap({kWidth / 2.0f, kHeight / 2.0f});
    EXPECT_EQ(gameTouches, 1) << "a touch went through the form to the game";
    EXPECT_EQ(host.form(), GetParam()) << "a tap beside the buttons closed the form";
    // Return closes the other forms, but in the exit dialog it confirms quitting, so the dialog is
    // dismissed with Back.
    releaseKey(GetParam() == Form::ExitDialog ? engine::KeyCode::Back : engine::KeyCode::Return);
    EXPECT_EQ(host.form(), Form::None);
    tap(awayFromButtons());
    EXPECT_EQ(gameTouches, 2) << "the game stays cut off after the form closed";
}

TEST_P(HostFormsEach, MovesAlongWhenTheSceneChanges) {
    open(GetParam());
    // Replaces the scene while the form is up. The form's layer hung on the old scene, so the host
    // has to attach it to the new one by the next frame.
    engine::Scene* next = enterScene();
    frame();
    ASSERT_NE(host.screenLayer(), nullptr);
    EXPECT_EQ(host.screenLayer()->getParent(), next);
    // The count is taken after the change of scene, so the check below covers only the tap made on
    // the new one.
    const int before = gameTouches;
    tap(awayFromButtons());
    EXPECT_EQ(gameTouches, before) << "the new scene's game heard a touch under the form";
}

TEST_P(HostFormsEach, ATouchThatOnlyEndsOrOnlyBeginsOnAButtonPressesNothing) {
    open(GetParam());
    // The exit dialog is tried with Quit, so a wrong press would show in quits as well as in the
    // form.
    const Choice choice = GetParam() == Form::ExitDialog ? Choice::Quit : Choice::Close;
    const auto button = host.choicePosition(choice);
    ASSERT_TRUE(button);
    auto& dispatcher = engine::director().eventDispatcher();
    // One swipe runs onto the button and one off it, each passing through the midpoint. A press
    // needs both its beginning and its end on the button, so neither may count.
    for (const auto& [from, to] :
         {std::pair{awayFromButtons(), *button}, std::pair{*button, awayFromButtons()}}) {
        dispatcher.touchBegan(0, from);
        dispatcher.touchMoved(0, (from + to) * 0.5f);
        dispatcher.touchEnded(0, to);
        frame();
        EXPECT_EQ(host.form(), GetParam()) << "a swipe pressed the button";
        EXPECT_EQ(quits, 0);
    }
    // Shows that the position used for the swipes really was the button's, since a tap there does
    // press it.
    tapChoice(choice);
    EXPECT_EQ(host.form(), Form::None) << "a tap on the button still presses it";
}

INSTANTIATE_TEST_SUITE_P(Forms, HostFormsEach,
                         ::testing::Values(Form::Video, Form::FullAdvert, Form::Leaderboards,
                                           Form::Share, Form::ExitDialog));

// --- Leaderboards and sharing ---

TEST_F(HostFormsTest, TheLeaderboardsShowTheBestStarTotalReported) {
    // The best total is neither the first nor the last one reported, so a host that kept either of
    // those would fail: of 6, 31 and 12 only 31 may show.
    GlobalPlatform::reportScore("T_MStars", 6);
    GlobalPlatform::reportScore("T_MStars", 31);
    GlobalPlatform::reportScore("T_MStars", 12);
    GlobalPlatform::showLeaderboards();
    frame();
    ASSERT_EQ(host.form(), Form::Leaderboards);
    const auto texts = textsUnder(host.screenLayer());
    EXPECT_TRUE(contains(texts, "31"));
    EXPECT_FALSE(contains(texts, "12"));
    tapChoice(Choice::Close);
    EXPECT_EQ(host.form(), Form::None);
}

TEST_F(HostFormsTest, TheShareSheetShowsTheTextAndTheLatestPicture) {
    leaveSharePicture("game_cn/erweima.jpg");
    GlobalPlatform::share(-1, "1520");
    frame();
    ASSERT_EQ(host.form(), Form::Share);
    EXPECT_EQ(clipboard, GlobalPlatform::shareText("1520"));
    EXPECT_EQ(shownShareText(), GlobalPlatform::shareText("1520"));
    const auto* picture = dynamic_cast<const engine::Sprite*>(layerChild("picture"));
    ASSERT_NE(picture, nullptr);
    // The two pictures used here differ in width, 480 and 720, so the width tells which file the
    // sheet has loaded.
    EXPECT_EQ(picture->getContentSize().width, 480);
    tapChoice(Choice::Close);
    ASSERT_EQ(host.form(), Form::None);

    // The next share writes another picture under the same name.
    leaveSharePicture("game_en/ZY_label.jpg");
    GlobalPlatform::share(-1, "990");
    frame();
    // Looked up afresh, because the earlier pointer belonged to the sheet that was closed. A
    // picture cached by file name would still be 480 wide here.
    picture = dynamic_cast<const engine::Sprite*>(layerChild("picture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getContentSize().width, 720) << "an old picture was shown";
    EXPECT_EQ(shownShareText(), GlobalPlatform::shareText("990"));
}

TEST_F(HostFormsTest, AShareWithoutAPictureShowsTheText) {
    GlobalPlatform::share(-1, "7");
    frame();
    ASSERT_EQ(host.form(), Form::Share);
    // The writable folder is new for each test, so no picture from another share can be lying
    // there.
    EXPECT_EQ(layerChild("picture"), nullptr);
    EXPECT_EQ(shownShareText(), GlobalPlatform::shareText("7"));
}

// The address is one line, whole and inside the sheet, in either language: wrapped with
// the words it would break in the middle.
TEST_F(HostFormsTest, TheShareAddressIsNeverBrokenMidWord) {
    for (const char* language : {"en", "zh"}) {
        host.setLanguage(language);
        GlobalPlatform::share(-1, "1234567");
        frame();
        const auto* address = dynamic_cast<const engine::Label*>(layerChild("address"));
        ASSERT_NE(address, nullptr) << language;
        EXPECT_TRUE(address->getString().starts_with("https://")) << address->getString();
        EXPECT_EQ(address->getString().find(' '), std::string::npos);
        const engine::Rect box = address->getBoundingBox();
        // Two lines of 24 would reach 48, so a box below that height holds a single line.
        EXPECT_LT(box.size.height, 2 * 24.0f) << "the address takes more than one line";
        // With the screen 720 wide, the address must lie between 360 - 300 = 60 and 360 + 300 =
        // 660.
        EXPECT_GE(box.minX(), kWidth / 2.0f - 300.0f);
        EXPECT_LE(box.maxX(), kWidth / 2.0f + 300.0f);
        // Closed at the end of each pass, so the next language gets a sheet of its own.
        tapChoice(Choice::Close);
    }
}

TEST(HostShareText, SplitsTheAddressFromTheWords) {
    using Split = std::pair<std::string, std::string>;
    EXPECT_EQ(HostStandIn::splitShareText("Beat 12! https://a.example/x?id=1"),
              (Split{"Beat 12!", "https://a.example/x?id=1"}));
    EXPECT_EQ(HostStandIn::splitShareText("see http://a.example then"),
              (Split{"see then", "http://a.example"}));
    EXPECT_EQ(HostStandIn::splitShareText("no address at all"), (Split{"no address at all", ""}));
    EXPECT_EQ(HostStandIn::splitShareText(""), (Split{"", ""}));
}

// --- The exit dialog ---

struct ExitAnswer {
    const char* how;
    std::function<void(HostFormsTest&)> answer;
    int quits;
};

class HostFormsExit : public HostFormsTest, public ::testing::WithParamInterface<ExitAnswer> {};

TEST_P(HostFormsExit, AsksBeforeQuitting) {
    GlobalPlatform::showExit();
    frame();
    ASSERT_EQ(host.form(), Form::ExitDialog);
    EXPECT_EQ(quits, 0);
    GetParam().answer(*this);
    // The quit reaches the handler through the call-back queue, and a Back passed on to the game
    // would reopen the dialog within these frames.
    run(0.1);
    EXPECT_EQ(quits, GetParam().quits);
    EXPECT_EQ(host.form(), Form::None) << "the dialog stayed, or the game's Back reopened it";
    EXPECT_FALSE(host.exitDialogOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HostFormsExit,
    ::testing::Values(
        ExitAnswer{"Stay", [](HostFormsTest& t) { t.tapChoice(Choice::Stay); }, 0},
        ExitAnswer{"Quit", [](HostFormsTest& t) { t.tapChoice(Choice::Quit); }, 1},
        ExitAnswer{"BackKey", [](HostFormsTest& t) { t.releaseKey(engine::KeyCode::Back); }, 0},
        ExitAnswer{"ReturnKey", [](HostFormsTest& t) { t.releaseKey(engine::KeyCode::Return); },
                   1}),
    [](const auto& info) { return std::string(info.param.how); });

// --- How they look ---

struct LookCase {
    Form form;
    const char* name;
    const char* language;
};

class HostFormsLook : public HostFormsTest, public ::testing::WithParamInterface<LookCase> {
protected:
    // The pixels lie row by row from the top, so the index is y * width + x: for (20, 20) in a
    // picture 720 wide that is 20 * 720 + 20 = 14420.
    engine::Color4B pixel(const engine::Image& image, int x, int yFromTop) const {
        return engine::unpackArgb(
            image.argb[static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(image.width) +
                       static_cast<std::size_t>(x)]);
    }
};

// The video and advert hide the game; the sheets dim it, and the game still shows through
// above them. Pictures are saved to $ORCHARD_HOST_SHOTS when it is set.
TEST_P(HostFormsLook, CoversOrDimsTheGame) {
    const LookCase& c = GetParam();
    host.setLanguage(c.language);
    auto renderer = engine::Renderer::createOffscreen(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    // From here on the director draws into this renderer, so the form must be opened and run
    // afterwards for the picture to hold it.
    engine::director().setFrameTarget(renderer.get());
    open(c.form);
    run(1.2);  // a countdown one second on
    ASSERT_EQ(host.form(), c.form);
    const engine::Image shot = renderer->readPixels();
    ASSERT_EQ(shot.width, kWidth);
    // A point near the top left corner, outside the sheets, where only the form's backdrop lies
    // over the game.
    const engine::Color4B top = pixel(shot, 20, 20);
    const bool covering = c.form == Form::Video || c.form == Form::FullAdvert;
    // The game layer's red is 250. A covering form must bring it below 60, while a dimming one
    // must land strictly between 60 and 250; a half-transparent black, for example, would give
    // about 125.
    if (covering) {
        EXPECT_LT(top.r, 60) << "the game shows through the " << c.name;
    } else {
        EXPECT_GT(top.r, 60) << "the " << c.name << " hides the game";
        EXPECT_LT(top.r, 250) << "the " << c.name << " does not dim the game";
    }
    if (const char* shots = std::getenv("ORCHARD_HOST_SHOTS")) {
        // The language is part of the name, so the two runs of a form do not overwrite each other:
        // the share sheet in Chinese becomes host-share-zh.png.
        const std::string file = std::string(shots) + "/host-" + c.name + "-" + c.language + ".png";
        EXPECT_TRUE(renderer->saveLastFrame(file)) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HostFormsLook,
    ::testing::Values(LookCase{Form::Video, "video", "en"}, LookCase{Form::Video, "video", "zh"},
                      LookCase{Form::FullAdvert, "advert", "en"},
                      LookCase{Form::FullAdvert, "advert", "zh"},
                      LookCase{Form::Leaderboards, "leaderboards", "en"},
                      LookCase{Form::Leaderboards, "leaderboards", "zh"},
                      LookCase{Form::Share, "share", "en"}, LookCase{Form::Share, "share", "zh"},
                      LookCase{Form::ExitDialog, "exit", "en"},
                      LookCase{Form::ExitDialog, "exit", "zh"}),
    [](const auto& info) { return std::string(info.param.name) + "_" + info.param.language; });

}  // namespace
