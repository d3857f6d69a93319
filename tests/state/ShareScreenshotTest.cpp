// The share picture: which names are written, the picture each host language gets, and
// the call-back one drawn frame later.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Image.h"
#include "engine/draw/PictureProbe.h"
#include "engine/draw/Texture.h"
#include "tests/state/StateTestSupport.h"

namespace {

using testing_support::CapturedLog;

// A file that cannot be opened reads as an empty vector, which written() takes to mean that no
// picture was saved.
std::vector<unsigned char> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A screen of the given frame under the game's fixed-height policy, its running scene
// on a manual clock, the writable folder the test's own.
class ShareScreenshotTest : public state_test::StateTest {
protected:
    // The writable folder belongs to the shared file system object, not to the fixture, so the
    // destructor sets it back to empty for the tests that follow.
    ShareScreenshotTest() { engine::files().setWritableFolder(folder().string()); }
    ~ShareScreenshotTest() override { engine::files().setWritableFolder(""); }

    // Starts from a fresh director, so no scene or clock of an earlier test is left in it. The
    // fixed-height policy keeps 1280 units of height and lets the frame's shape decide the width.
    // The one loop run here comes before any save, so the frames a test counts are those it runs
    // itself.
    void startScreen(float frameWidth, float frameHeight) {
        engine::resetDirector();
        engine::director().setClock(&clock_);
        engine::director().screen().setFrameSize({frameWidth, frameHeight});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
        scene_ = engine::Scene::create();
        engine::director().runWithScene(scene_);
        engine::director().mainLoop();
    }

    void runFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock_.advance(engine::ManualClock::kFrame);
            engine::director().mainLoop();
        }
    }

    // The card needs both steps: the host's answer selects the Chinese picture, and game_cn is the
    // folder that holds erweima.jpg. The signature "()I" promises an int, hence the std::int32_t.
    void speakChinese() {
        host.answer("isZh", "()I", std::int32_t{1});
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "new_ui", "game_cn"});
    }

    // Saves `name` and counts the call-backs, with the path each one got.
    void save(const std::string& name) {
        GameManage::saveScreenshot(name,
                                   [this](const std::string& path) { paths.push_back(path); });
    }

    // Empty when the file is missing or has no bytes. It probes the header alone, which is enough
    // for the kind and the size; use decoded() to look at pixels.
    std::optional<engine::PictureHeader> written(const std::string& name) const {
        const std::vector<unsigned char> bytes = readBytes(folder() / name);
        std::string error;
        return bytes.empty() ? std::nullopt : engine::probePicture(bytes, error);
    }

    // A failed decode is reported here but does not stop the test, so callers check the pointer
    // before they read pixels from it.
    engine::SurfacePtr decoded(const std::filesystem::path& path) const {
        const std::vector<unsigned char> bytes = readBytes(path);
        std::string error;
        engine::SurfacePtr surface = engine::decodeImage(bytes.data(), bytes.size(), error);
        EXPECT_TRUE(surface) << path << ": " << error;
        return surface;
    }

    engine::Scene* scene() const { return scene_; }

    std::vector<std::string> paths;

private:
    engine::ManualClock clock_;
    engine::Scene* scene_ = nullptr;
};

struct NameCase {
    const char* name;
    std::optional<engine::PictureKind> kind;  // none: refused
};

class ShareScreenshotNames : public ShareScreenshotTest,
                             public ::testing::WithParamInterface<NameCase> {};

TEST_P(ShareScreenshotNames, OnlyPngAndJpgEndingsAreWritten) {
    startScreen(720, 1280);
    const NameCase& c = GetParam();
    CapturedLog log;
    save(c.name);
    // More frames than a call-back needs, so one made for a refused name would have arrived by
    // now.
    runFrames(3);
    if (!c.kind) {
        EXPECT_EQ(log.lines().size(), 1U) << "one line says why nothing was written";
        EXPECT_TRUE(paths.empty()) << "a refused name still called back";
        // Looks through the whole folder instead of for c.name, so a picture written under a
        // changed name is found too. The settings file is the one entry allowed.
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            EXPECT_EQ(entry.path().filename(), "settings.json") << "wrote " << entry.path();
        }
        return;
    }
    EXPECT_TRUE(log.lines().empty());
    const auto header = written(c.name);
    ASSERT_TRUE(header) << c.name << " was not written as a picture";
    EXPECT_EQ(header->kind, *c.kind);
    // The call-back gets the full path of the picture, not the bare name that was passed in, and
    // gets it once.
    EXPECT_EQ(paths, std::vector<std::string>{engine::files().writableFolder() + c.name});
}

// The ending is what follows the last dot and its case matters: "share.v2.png" passes, while
// "share.png.txt" counts as txt and "share.PNG" is refused. A name without a dot, the empty one
// included, has no ending to accept.
INSTANTIATE_TEST_SUITE_P(
    Names, ShareScreenshotNames,
    ::testing::Values(NameCase{"share.jpg", engine::PictureKind::JPEG},
                      NameCase{"share.png", engine::PictureKind::PNG},
                      NameCase{"share.v2.png", engine::PictureKind::PNG},  // the last dot counts
                      NameCase{"share", std::nullopt}, NameCase{"share.jpeg", std::nullopt},
                      NameCase{"share.PNG", std::nullopt}, NameCase{"share.bmp", std::nullopt},
                      NameCase{"share.png.txt", std::nullopt}, NameCase{"", std::nullopt}));

TEST_F(ShareScreenshotTest, TheCallBackComesOnceAfterTheNextDrawnFrame) {
    startScreen(720, 1280);
    save("share.jpg");
    EXPECT_TRUE(paths.empty()) << "called back before a frame was drawn";
    EXPECT_TRUE(written("share.jpg")) << "the picture is written at the request";
    runFrames(1);
    EXPECT_EQ(paths.size(), 1U);
    // Five more frames would show a call-back that stayed scheduled after its first run.
    runFrames(5);
    EXPECT_EQ(paths.size(), 1U);
}

struct ScreenCase {
    float frameWidth;
    float frameHeight;
    int pictureWidth;  // the window in design units, cut to whole units
};

class ShareScreenshotScreens : public ShareScreenshotTest,
                               public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ShareScreenshotScreens, AnEnglishHostSharesTheWholeScreen) {
    const ScreenCase& c = GetParam();
    startScreen(c.frameWidth, c.frameHeight);
    // The lower half of the screen red, the upper half left empty.
    scene()->addChild(engine::LayerColor::create({220, 30, 30, 255}, 720, 640));
    for (const char* name : {"share.png", "share.jpg"}) {
        save(name);
        const auto header = written(name);
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->width, c.pictureWidth) << name;
        EXPECT_EQ(header->height, 1280) << name;
    }
    // Pixels are checked in the PNG, since JPEG is lossy and has no alpha to show the empty half.
    const engine::SurfacePtr picture = decoded(folder() / "share.png");
    ASSERT_TRUE(picture);
    // The layer fills design units 0 to 640 counted from the bottom, but surface rows count from
    // the top, so red is expected at row 1270 and nothing at row 10. A picture written upside down
    // fails both checks. Column 10 lies inside even the narrowest case, 576.
    const engine::Color4B low = engine::surfacePixel(picture.get(), 10, 1270);
    EXPECT_EQ(low.r, 220);
    EXPECT_EQ(low.a, 255);
    EXPECT_EQ(engine::surfacePixel(picture.get(), 10, 10).a, 0) << "not cleared to transparent";
}

// The width is 1280 x frame width / frame height: 1080 by 2400 gives 576, and 1080 by 1920 has the
// same shape as 720 by 1280, so both give 720.
INSTANTIATE_TEST_SUITE_P(Frames, ShareScreenshotScreens,
                         ::testing::Values(ScreenCase{720, 1280, 720}, ScreenCase{1080, 1920, 720},
                                           ScreenCase{1080, 2400, 576},
                                           ScreenCase{1080, 2240, 617}));  // 617.14 units

TEST_F(ShareScreenshotTest, AChineseHostSharesTheCardWithTheScore) {
    // On this frame the whole screen would be 576 by 1280, so the 480 by 704 expected below can
    // only be the card.
    startScreen(1080, 2400);
    speakChinese();
    GameManage::TotalScore = 1520;
    for (const char* name : {"share.jpg", "share.png"}) {
        save(name);
        const auto header = written(name);
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->width, 480) << name;
        EXPECT_EQ(header->height, 704) << name;
    }
    // Away from the score the card is the shipped picture as it is.
    const engine::SurfacePtr card = decoded(folder() / "share.png");
    const engine::SurfacePtr shipped =
        decoded(std::filesystem::path(ORCHARD_ASSET_DIR) / "game_cn" / "erweima.jpg");
    ASSERT_TRUE(card && shipped);
    // The points lie inside 480 by 704, near the bottom left, in the middle and towards the right
    // edge. A difference of 2 per channel is allowed for rounding while the card is drawn.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 700}, {240, 400}, {470, 150}}) {
        const engine::Color4B a = engine::surfacePixel(card.get(), x, y);
        const engine::Color4B b = engine::surfacePixel(shipped.get(), x, y);
        EXPECT_NEAR(a.r, b.r, 2) << x << "," << y;
        EXPECT_NEAR(a.g, b.g, 2) << x << "," << y;
        EXPECT_NEAR(a.b, b.b, 2) << x << "," << y;
    }
}

TEST_F(ShareScreenshotTest, TheCardShowsTheBestScoreWhenTheLevelScoredNothing) {
    startScreen(720, 1280);
    speakChinese();
    GameManage::gameLevel = 4;
    // Saved for the same level as gameLevel, because the best score that stands in for a total of
    // 0 is that of the current level.
    GameManage::saveHighScore(4, 1520);
    GameManage::TotalScore = 0;
    save("best.png");
    GameManage::TotalScore = 1520;
    save("total.png");
    // One point more must change the picture. Without this case the two equal pictures would also
    // pass if no score were drawn at all.
    GameManage::TotalScore = 1521;
    save("other.png");
    // Packs each pixel into one number so that whole pictures compare with ==. A picture that
    // failed to decode gives an empty list, and the check on best keeps two empty lists from
    // passing as equal.
    const auto pixels = [this](const char* name) {
        const engine::SurfacePtr picture = decoded(folder() / name);
        std::vector<std::uint32_t> all;
        for (int y = 0; picture && y < picture->h; ++y) {
            for (int x = 0; x < picture->w; ++x) {
                const engine::Color4B c = engine::surfacePixel(picture.get(), x, y);
                // Red is widened before the shift because 128 or more moved up by 24 bits does not
                // fit in a signed int; the other channels stay below that bit.
                all.push_back(static_cast<std::uint32_t>(c.r) << 24 | c.g << 16 | c.b << 8 | c.a);
            }
        }
        return all;
    };
    const auto best = pixels("best.png");
    ASSERT_FALSE(best.empty());
    EXPECT_EQ(best, pixels("total.png"));
    EXPECT_NE(best, pixels("other.png")) << "the score is not on the card";
}

TEST_F(ShareScreenshotTest, AMissingCardStillGivesTheScoreAndTheCallBack) {
    startScreen(720, 1280);
    speakChinese();
    // Has to follow speakChinese, which sets the full list of folders; the host still answers as
    // Chinese afterwards.
    engine::files().setSearchPaths({"gameui"});  // the digits, but no card
    GameManage::TotalScore = 90;
    CapturedLog log;
    save("share.png");
    runFrames(1);
    EXPECT_EQ(log.lines().size(), 1U) << "the missing card is named once";
    const auto header = written("share.png");
    ASSERT_TRUE(header);
    // The picture keeps the card's width even with no card loaded to take it from.
    EXPECT_EQ(header->width, 480);
    EXPECT_EQ(paths.size(), 1U);
}

}  // namespace
