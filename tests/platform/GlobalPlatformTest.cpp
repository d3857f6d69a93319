/*
 * Checks what GlobalPlatform does with each call, using fakes in place of the host, the purchase
 * service and, in some tests, the screen. A table of operations is run through four parameterised
 * tests covering a normal call, a missing method, a method removed between calls and a failing
 * call. Separate tests pin down how answers become yes or no, which defaults apply, the share text
 * and the products behind the packs. The last part examines isIphoneX, first through the engine's
 * own screen and then through fixed sizes. The tests replace process-wide services, so each has to
 * leave them as it found them.
 */
#include "platform/GlobalPlatform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "engine/core/Director.h"
#include "platform/BridgeSettings.h"
#include "platform/PurchaseService.h"
#include "platform/ScreenSource.h"
#include "tests/support/FakeHost.h"

namespace {

using platform::HostResult;
using platform::HostValue;
using testing_support::CapturedLog;
using testing_support::FakeHost;

// Keeps the ids passed to purchase() in call order and ignores everything else, so a test can
// compare the whole sequence of requests.
class RecordingPurchases final : public platform::PurchaseService {
public:
    void initialise() override {}
    void setListener(platform::PurchaseServiceListener*) override {}
    void refreshProducts() override {}
    void purchase(const std::string& productId) override { requested.push_back(productId); }
    void finishPurchase(const std::string&) override {}
    std::vector<std::string> requested;
};

// A host with every bridge method and a purchase service, both installed for the test.
class GlobalPlatformTest : public ::testing::Test {
protected:
    GlobalPlatformTest() { host.addBridgeMethods(); }

    // Declaration order matters here: members are destroyed in reverse, so each scoped install
    // ends before the fake it refers to is gone.
    FakeHost host;
    platform::ScopedHostCalls installHost{host};
    RecordingPurchases purchases;
    platform::ScopedPurchaseService installPurchases{purchases};
    CapturedLog log;
};

// One call into GlobalPlatform and the host call it must produce. The method and signature are the
// host's, in JNI form, and can differ from the operation: showVedioAd has to reach showRewardAd.
struct OperationCase {
    const char* label;
    std::function<void()> run;
    const char* method;
    const char* signature;
    std::vector<HostValue> arguments;
};

// Used both to generate the HostOperation tests and by the test without a host, which counts its
// rows. A new row therefore joins all of those checks.
std::vector<OperationCase> operationCases() {
    const std::string thisGame(BridgeSettings::kThisGameStorePage);
    const std::string partner(BridgeSettings::kPartnerGameStorePage);
    // Rows may share a host method: openURL serves three of them, told apart by the address
    // passed. The share row spells its sentence out, so a change to any of the settings it is
    // joined from shows up here.
    return {
        {"playAd", [] { GlobalPlatform::playAd(true); }, "playAd", "(Z)V", {true}},
        {"playAdFalse", [] { GlobalPlatform::playAd(false); }, "playAd", "(Z)V", {false}},
        {"isZh", [] { GlobalPlatform::isZh(); }, "isZh", "()I", {}},
        {"showLeaderboards",
         [] { GlobalPlatform::showLeaderboards(); },
         "showLeaderboards",
         "()V",
         {}},
        {"reportScore",
         [] { GlobalPlatform::reportScore("T_MStars", 6); },
         "reportScore",
         "(Ljava/lang/String;I)V",
         {std::string("T_MStars"), std::int32_t{6}}},
        {"showVedioAd", [] { GlobalPlatform::showVedioAd(); }, "showRewardAd", "()V", {}},
        {"isVedioAdReady", [] { GlobalPlatform::isVedioAdReady(); }, "isVideoAdLoaded", "()I", {}},
        {"showFullAd", [] { GlobalPlatform::showFullAd(); }, "showFullAd", "()V", {}},
        {"showExit", [] { GlobalPlatform::showExit(); }, "showExit", "()V", {}},
        {"openURL",
         [] { GlobalPlatform::openURL("https://example.org/page"); },
         "openURL",
         "(Ljava/lang/String;)V",
         {std::string("https://example.org/page")}},
        {"openAnotherGameInThisApp",
         [] { GlobalPlatform::openAnotherGameInThisApp(); },
         "openURL",
         "(Ljava/lang/String;)V",
         {partner}},
        {"jumpToCommentArea",
         [] { GlobalPlatform::jumpToCommentArea(); },
         "openURL",
         "(Ljava/lang/String;)V",
         {thisGame}},
        {"share",
         [] { GlobalPlatform::share(-1, "1520"); },
         "share",
         "(Ljava/lang/String;)V",
         {std::string("I just got a high score of 1520 in Orchard Tiles! Can you beat it? "
                      "https://play.google.com/store/apps/details?id=com.quenbrook.orchardtiles")}},
    };
}

// Each TEST_P of this fixture runs once per table row, with a fresh fake host, purchase recorder
// and log each time.
class HostOperation : public GlobalPlatformTest,
                      public ::testing::WithParamInterface<OperationCase> {};

TEST_P(HostOperation, LooksTheMethodUpAndPassesItsArguments) {
    const OperationCase& c = GetParam();
    c.run();
    // The fake records a lookup as name, space, signature, for example "playAd (Z)V". Comparing
    // the whole list also shows that nothing else was looked up.
    ASSERT_EQ(host.lookups(), std::vector<std::string>{std::string(c.method) + " " + c.signature});
    ASSERT_EQ(host.calls().size(), 1U);
    const FakeHost::Call& call = host.calls()[0];
    EXPECT_EQ(call.className, "com/Tarnwick/tools/utils");
    EXPECT_EQ(call.name, c.method);
    EXPECT_EQ(call.signature, c.signature);
    EXPECT_EQ(call.arguments, c.arguments);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(purchases.requested.empty());
}

TEST_P(HostOperation, WithoutItsMethodCallsNothingAndTheHostLayerLogsOnce) {
    const OperationCase& c = GetParam();
    host.removeMethod(c.method, c.signature);
    c.run();
    EXPECT_TRUE(host.calls().empty());
    ASSERT_EQ(log.lines().size(), 1U);
    // The log line must hold the name and signature with nothing between them, as in "playAd(Z)V",
    // unlike the spaced form in lookups().
    EXPECT_NE(log.lines()[0].find(std::string(c.method) + c.signature), std::string::npos)
        << log.lines()[0];
}

TEST_P(HostOperation, LooksTheMethodUpAgainAtEveryCall) {
    const OperationCase& c = GetParam();
    c.run();
    // Removing the method between the two calls makes a cached one visible: there must be two
    // lookups but still only one call.
    host.removeMethod(c.method, c.signature);
    c.run();
    EXPECT_EQ(host.lookups().size(), 2U);
    EXPECT_EQ(host.calls().size(), 1U) << "the second call must not use a remembered method";
}

TEST_P(HostOperation, AHostThatFailsTheCallDoesNotFailTheCaller) {
    const OperationCase& c = GetParam();
    host.failCalls(c.method, c.signature);
    c.run();
    // The failed call still counts as made, which shows that the operation got as far as the host.
    // Returning normally with one log line is the rest of the contract.
    EXPECT_EQ(host.calls().size(), 1U);
    EXPECT_EQ(log.lines().size(), 1U);
}

// The label becomes part of the test name, so it must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Bridge, HostOperation, ::testing::ValuesIn(operationCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The same answer is given to both queries. The two expectations differ only where the answer is
// unusable, because the defaults are opposite: yes for isZh and no for the video.
struct AnswerCase {
    const char* label;
    HostResult answer;
    bool isZh;
    bool videoReady;
};

class HostAnswer : public GlobalPlatformTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HostAnswer, NonZeroIsYesAndNonsenseFallsBackToTheDefault) {
    const AnswerCase& c = GetParam();
    host.answer("isZh", "()I", c.answer);
    host.answer("isVideoAdLoaded", "()I", c.answer);
    EXPECT_EQ(GlobalPlatform::isZh(), c.isZh);
    EXPECT_EQ(GlobalPlatform::isVedioAdReady(), c.videoReady);
}

// Negative numbers count as yes, so a check for "greater than zero" would fail the MinusOne and
// Smallest rows. In the last three rows the content is ignored: a Bool of true still leaves the
// video not ready.
INSTANTIATE_TEST_SUITE_P(
    Answers, HostAnswer,
    ::testing::Values(AnswerCase{"Zero", std::int32_t{0}, false, false},
                      AnswerCase{"One", std::int32_t{1}, true, true},
                      AnswerCase{"Two", std::int32_t{2}, true, true},
                      AnswerCase{"MinusOne", std::int32_t{-1}, true, true},
                      AnswerCase{"Smallest", std::int32_t{INT_MIN}, true, true},
                      AnswerCase{"Largest", std::int32_t{INT_MAX}, true, true},
                      // Answers of the wrong type are nonsense: the defaults apply.
                      AnswerCase{"Text", std::string("1"), true, false},
                      AnswerCase{"Bool", true, true, false},
                      AnswerCase{"Nothing", std::monostate{}, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(GlobalPlatformTest, MissingQueriesGiveTheirDefaults) {
    host.removeMethod("isZh", "()I");
    host.removeMethod("isVideoAdLoaded", "()I");
    EXPECT_TRUE(GlobalPlatform::isZh()) << "no language method: the Chinese resources";
    EXPECT_FALSE(GlobalPlatform::isVedioAdReady()) << "no video method: buttons stay disabled";
    // One line for each missing method, so neither query hides the other's problem.
    EXPECT_EQ(log.lines().size(), 2U);
}

TEST_F(GlobalPlatformTest, FailedQueriesGiveTheirDefaults) {
    // Both answers are the opposite of the default, so the expectations below hold only if a
    // failed call's answer is thrown away.
    host.answer("isZh", "()I", std::int32_t{0});
    host.answer("isVideoAdLoaded", "()I", std::int32_t{1});
    host.failCalls("isZh", "()I");
    host.failCalls("isVideoAdLoaded", "()I");
    EXPECT_TRUE(GlobalPlatform::isZh());
    EXPECT_FALSE(GlobalPlatform::isVedioAdReady());
}

TEST_F(GlobalPlatformTest, WithNoHostAtAllEveryOperationHasItsDefault) {
    // Replaces the fixture's fake with no host at all. The fake stays alive, so its empty lookup
    // list can still be checked at the end.
    platform::installHostCalls(nullptr);
    for (const OperationCase& c : operationCases()) {
        c.run();
    }
    EXPECT_TRUE(GlobalPlatform::isZh());
    EXPECT_FALSE(GlobalPlatform::isVedioAdReady());
    // One line for each row, plus two for the queries made directly above: 13 rows give 15 lines.
    EXPECT_EQ(log.lines().size(), operationCases().size() + 2);
    EXPECT_TRUE(host.lookups().empty());
}

TEST_F(GlobalPlatformTest, ShareSendsTheHighScoreSentenceWhateverTheKind) {
    const std::string expected = GlobalPlatform::shareText("1520");
    EXPECT_EQ(expected, std::string(BridgeSettings::kShareLeadIn) + "1520" +
                            std::string(BridgeSettings::kShareTail) +
                            std::string(BridgeSettings::kThisGameStorePage));
    // The score starts exactly where the lead-in ends, and the same digits do not occur earlier in
    // the sentence.
    EXPECT_EQ(expected.find("1520"), BridgeSettings::kShareLeadIn.size());
    EXPECT_NE(expected.find("high score"), std::string::npos);
    EXPECT_NE(expected.find("Orchard Tiles"), std::string::npos);

    host.answer("isZh", "()I", std::int32_t{1});  // the wording does not follow the language
    for (const std::int32_t kind : {-1, 0, 1, 2, 99, INT_MIN, INT_MAX}) {
        GlobalPlatform::share(kind, "1520");
    }
    // Seven kinds give exactly seven calls. If share asked the host for the language, that query
    // would be counted here too.
    ASSERT_EQ(host.calls().size(), 7U);
    for (const FakeHost::Call& call : host.calls()) {
        EXPECT_EQ(call.arguments, std::vector<HostValue>{expected});
    }
}

TEST_F(GlobalPlatformTest, ShareHandsTheScoreTextOverUnchanged) {
    // These texts would change if the score were parsed and printed again: "0012" would lose its
    // zeros and the empty text could not stay empty.
    for (const std::string score : {"0", "-1", "2147483647", "", "0012"}) {
        const std::string text = GlobalPlatform::shareText(score);
        EXPECT_EQ(text.substr(BridgeSettings::kShareLeadIn.size(), score.size()), score);
        // The sum of the four lengths leaves no room for an added space or a trimmed character.
        EXPECT_EQ(text.size(), BridgeSettings::kShareLeadIn.size() + score.size() +
                                   BridgeSettings::kShareTail.size() +
                                   BridgeSettings::kThisGameStorePage.size());
    }
}

TEST_F(GlobalPlatformTest, TheStorePagesAreWebAddressesOfTwoDifferentGames) {
    EXPECT_TRUE(BridgeSettings::kThisGameStorePage.starts_with("https://"));
    EXPECT_TRUE(BridgeSettings::kPartnerGameStorePage.starts_with("https://"));
    EXPECT_NE(BridgeSettings::kThisGameStorePage, BridgeSettings::kPartnerGameStorePage);
}

TEST_F(GlobalPlatformTest, BuyPurchasesTheProductOfPacksOneToFour) {
    const std::vector<std::string> products = {"com.quenbrook.gold60", "com.quenbrook.gold180",
                                               "com.quenbrook.gold300", "com.quenbrook.gold1280"};
    for (std::int32_t pack = 1; pack <= 4; ++pack) {
        GlobalPlatform::Buy(pack);
    }
    // Compares order and count as well as ids: pack 1 must give the first product, pack 4 the
    // last, each once.
    EXPECT_EQ(purchases.requested, products);
    EXPECT_TRUE(host.lookups().empty()) << "purchases do not go through the host";
}

TEST_F(GlobalPlatformTest, BuyOutsideOneToFourDoesNothing) {
    // Covers both neighbours of the valid range and the extremes of the type. The range has to be
    // tested before any index is worked out, since INT_MIN - 1 would overflow.
    for (const std::int32_t pack : {0, 5, -1, -4, 100, INT_MIN, INT_MAX}) {
        GlobalPlatform::Buy(pack);
        EXPECT_FALSE(GlobalPlatform::productForPack(pack)) << pack;
    }
    EXPECT_TRUE(purchases.requested.empty());
    EXPECT_TRUE(host.lookups().empty());
    // A pack outside the range is dropped silently, unlike a valid pack with no service to buy it
    // from, which is logged.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GlobalPlatformTest, BuyWithoutAPurchaseServiceIsLoggedAndDropped) {
    platform::installPurchaseService(nullptr);
    GlobalPlatform::Buy(2);
    ASSERT_EQ(log.lines().size(), 1U);
    // The log names the product and not the pack number, so the pack must be translated before the
    // missing service is noticed.
    EXPECT_NE(log.lines()[0].find("com.quenbrook.gold180"), std::string::npos);
}

// Each of the three calls must leave no trace in the host, the purchase recorder or the log.
TEST_F(GlobalPlatformTest, LevelNotificationsReachNobody) {
    GlobalPlatform::startLevel("1");
    GlobalPlatform::finishLevel("12");
    GlobalPlatform::failLevel("-3");
    EXPECT_TRUE(host.lookups().empty());
    EXPECT_TRUE(purchases.requested.empty());
    EXPECT_TRUE(log.lines().empty());
}

// isIphoneX: the frame's shape, then the window's width in design units.
struct SurfaceCase {
    const char* label;
    float width;
    float height;
    engine::ResolutionPolicy policy;  // what start-up would choose for it
    bool atLaunch;
    bool afterDesignResolution;
};

// Through the engine's own screen, as the game runs: no source is installed.
class TallScreen : public ::testing::TestWithParam<SurfaceCase> {
protected:
    // The director is shared by the whole process. Resetting it before and after keeps a frame
    // size or design resolution from carrying over between rows and into other tests.
    void SetUp() override { engine::resetDirector(); }
    void TearDown() override { engine::resetDirector(); }
    CapturedLog log;
};

TEST_P(TallScreen, AtLaunchAndAfterTheDesignResolution) {
    const SurfaceCase& c = GetParam();
    engine::ScreenGeometry& screen = engine::director().screen();
    screen.setFrameSize({c.width, c.height});
    // Before a design resolution is set, the frame's own width is what gets compared with 620,
    // which is why the 619.9 wide row is tall only at this point.
    EXPECT_EQ(GlobalPlatform::isIphoneX(), c.atLaunch);
    // From here the width is in design units. With FixedHeight, 1080x2240 becomes 1080 * 1280 /
    // 2240, about 617, which is under 620 and turns the answer to yes.
    screen.setDesignResolution({720, 1280}, c.policy);
    EXPECT_EQ(GlobalPlatform::isIphoneX(), c.afterDesignResolution);
    EXPECT_TRUE(log.lines().empty());
}

using engine::ResolutionPolicy;
// Two rules show through the rows: a height over width above 2.08, or a window narrower than 620.
// 1080x2400 gives 2.22 and is tall by shape under either policy, while 1080x1920 ends up 720 units
// wide and is not.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, TallScreen,
    ::testing::Values(
        SurfaceCase{"Tall1080x2400", 1080, 2400, ResolutionPolicy::FixedWidth, true, true},
        SurfaceCase{"Tall1080x2400FixedHeight", 1080, 2400, ResolutionPolicy::FixedHeight, true,
                    true},
        SurfaceCase{"Usual1080x1920", 1080, 1920, ResolutionPolicy::FixedHeight, false, false},
        // Ratio about 2.074: not tall by shape, but 617 design units wide afterwards.
        SurfaceCase{"Between1080x2240", 1080, 2240, ResolutionPolicy::FixedHeight, false, true},
        // Exactly 2.08 is not above it; one pixel more is.
        SurfaceCase{"Ratio208", 1000, 2080, ResolutionPolicy::FixedWidth, false, false},
        SurfaceCase{"RatioJustAbove208", 1000, 2081, ResolutionPolicy::FixedWidth, true, true},
        // A window 619.9 wide is cut to 619; 620 is not narrow.
        SurfaceCase{"Window619", 619.9F, 1000, ResolutionPolicy::FixedWidth, true, false},
        SurfaceCase{"Window620", 620, 1000, ResolutionPolicy::FixedWidth, false, false},
        SurfaceCase{"Landscape", 1920, 1080, ResolutionPolicy::FixedHeight, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Returns the sizes it was built with, so a row can pair any frame with any window and exercise
// one rule without the other.
struct FixedScreen final : platform::ScreenSource {
    FixedScreen(platform::ScreenSize frameIn, platform::ScreenSize windowIn)
        : frame(frameIn), window(windowIn) {}
    platform::ScreenSize frameSize() const override { return frame; }
    platform::ScreenSize windowSize() const override { return window; }
    platform::ScreenSize frame;
    platform::ScreenSize window;
};

TEST(TallScreenNonsense, BrokenSizesDoNotMakeATallScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Several of these would pass a plain comparison: -2400 / -1080 is about 2.22, 1920 / 0 is
    // infinite, and 0 is less than 620. NaN, infinity and 1e30 cannot be converted to int with a
    // defined result, so sizes have to be checked before the width is cut.
    const std::vector<std::pair<platform::ScreenSize, platform::ScreenSize>> screens = {
        {{0, 0}, {0, 0}},
        {{0, 1920}, {0, 1920}},
        {{-1080, -2400}, {-1080, -2400}},
        {{nan, nan}, {nan, nan}},
        {{1080, inf}, {1080, inf}},
        {{1080, 1920}, {inf, 1280}},
        {{1080, 1920}, {1e30F, 1280}},
    };
    for (const auto& [frame, window] : screens) {
        FixedScreen screen(frame, window);
        // Declared after the screen it refers to, so the install ends first on every pass of the
        // loop.
        platform::ScopedScreenSource install(screen);
        EXPECT_FALSE(GlobalPlatform::isIphoneX()) << frame.width << "x" << frame.height;
    }
}

// Sizes chosen so that the shape rule gives a different answer in single and in double
// precision, and window widths on both sides of the cut.
struct ShapeCase {
    const char* label;
    platform::ScreenSize frame;
    platform::ScreenSize window;
    bool tall;
};

// googletest finds this by argument lookup, so it must stay in the namespace of ShapeCase. Without
// it, a failing row would be printed as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.label;
}

class TallScreenArithmetic : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TallScreenArithmetic, RatioInSinglePrecisionWidthCutTowardsZero) {
    const ShapeCase& c = GetParam();
    FixedScreen screen(c.frame, c.window);
    platform::ScopedScreenSource install(screen);
    EXPECT_EQ(GlobalPlatform::isIphoneX(), c.tall);
}

// The second row repeats the first frame with a 619 wide window, which shows that the width rule
// is enough alone. 619.99 is cut to 619 and is tall, where rounding would give 620. 0.5 is cut to
// 0 and still counts as narrow, so a positive width must be recognised before the cut.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TallScreenArithmetic,
    ::testing::Values(
        // 3102.21997 / 1491.4519 is 2.0800000065 exactly, but 2.07999992 in single precision.
        ShapeCase{"AboveInDoubleOnly", {1491.4519F, 3102.21997F}, {720, 1280}, false},
        ShapeCase{"AboveInDoubleOnlyNarrowWindow", {1491.4519F, 3102.21997F}, {619, 1280}, true},
        ShapeCase{"AboveInSingle", {1000, 2081}, {720, 1280}, true},
        ShapeCase{"Window619Point99", {1080, 1920}, {619.99F, 1280}, true},
        ShapeCase{"WindowHalfAUnit", {1080, 1920}, {0.5F, 1280}, true},
        ShapeCase{"Window620", {1080, 1920}, {620, 1280}, false},
        ShapeCase{"Window620Point5", {1080, 1920}, {620.5F, 1280}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Guards the numbers of the first table row: if they were changed so that both precisions agreed,
// that row would still pass but no longer tell them apart.
TEST(TallScreenArithmetic, TheSinglePrecisionRowReallyDiffersInDouble) {
    const double exact = static_cast<double>(3102.21997F) / static_cast<double>(1491.4519F);
    EXPECT_GT(exact, 2.08);
    // The division is done in float and only its result is widened. Widening the operands first
    // would repeat the calculation above.
    EXPECT_LE(static_cast<double>(3102.21997F / 1491.4519F), 2.08);
}

TEST(TallScreenNonsense, NoTestLeavesItsScreenInstalled) {
    // Installing null hands back the previous source, so this one call both detects a leftover
    // screen and removes it.
    ASSERT_EQ(platform::installScreenSource(nullptr), nullptr) << "a test leaked its screen";
}

}  // namespace
