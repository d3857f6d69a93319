/*
 * Checks loading pictures as textures, loading JSON atlases as named sprite frames, and drawing
 * sprites made from those frames. The fixture writes a small sheet first, because an atlas names
 * its texture by file and is rejected if that picture cannot be loaded. A good atlas must yield
 * frames that share one texture; a bad one must leave nothing behind and say why in the log. The
 * tests read results through the shared frame and texture caches, the captured log lines and the
 * pixels of a rendered frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color4B;
using engine::Rect;
using engine::Sprite;

using drawtest::kBlack;
using drawtest::kGreen;
using drawtest::kRed;

// A 128 × 64 sheet: a red 40 × 60 frame at the left, a green 80 × 30 one at the right.
class AtlasTest : public drawtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // The colour depends on x alone, so both bands run the full 64 rows and the frames cut
        // their rectangles out of them. Columns 40 to 47 stay black, which keeps the two colours
        // apart.
        writePicture("sheet.png", drawtest::paint(128, 64, [](int x, int) {
                                      return x < 40 ? kRed : x >= 48 ? kGreen : kBlack;
                                  }).get());
    }

public:
    // Both arguments are pasted in as raw JSON, so a texture name must bring its own quotes. That
    // lets a case pass 7 to get a number where a string belongs. Public because the case table
    // calls it from outside the class.
    static std::string atlas(const std::string& frames,
                             const std::string& texture = "\"sheet.png\"") {
        return R"({"format": "orchard-atlas-1", "texture": )" + texture + R"(, "frames": )" +
               frames + "}";
    }

protected:
    // Both rectangles fit the 128 × 64 sheet: the tall one ends at row 2 + 60 = 62, and the wide
    // one ends at column 48 + 80 = 128, exactly on the edge, which must be accepted.
    static std::string goodFrames() {
        return R"({"tall.png": {"x": 0, "y": 2, "width": 40, "height": 60},
                   "wide.png": {"x": 48, "y": 0, "width": 80, "height": 30}})";
    }
};

TEST_F(AtlasTest, FramesOfAGoodAtlasHaveTheirRectanglesAndTexture) {
    writeFile("good.plist", atlas(goodFrames()));
    ASSERT_TRUE(engine::spriteFrames().addSpriteFramesWithFile("good.plist"));
    EXPECT_TRUE(engine::spriteFrames().isSpriteFramesWithFileLoaded("good.plist"));
    engine::SpriteFrame* tall = engine::spriteFrames().getSpriteFrameByName("tall.png");
    engine::SpriteFrame* wide = engine::spriteFrames().getSpriteFrameByName("wide.png");
    ASSERT_NE(tall, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(tall->getRect(), Rect(0, 2, 40, 60));
    EXPECT_EQ(wide->getRect(), Rect(48, 0, 80, 30));
    EXPECT_EQ(tall->getTexture(), wide->getTexture());
    // Asking for the picture by name must return the very texture the atlas loaded, not a second
    // copy.
    EXPECT_EQ(tall->getTexture(), engine::textures().addImage("sheet.png"));
    EXPECT_TRUE(logLines_.empty());
}

TEST_F(AtlasTest, TheShippedTileAtlasLoadsWithEveryTileFrame) {
    // From here files come from the real asset directory, which the build supplies as a macro, and
    // no longer from what the fixture wrote.
    engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
    engine::files().setSearchPaths({"gameui"});
    ASSERT_TRUE(engine::spriteFrames().addSpriteFramesWithFile("iconList.plist"));
    for (int id = 1; id <= 42; ++id) {
        char name[32];
        // Two digits with a leading zero, so the names run from icon_01.png to icon_42.png.
        std::snprintf(name, sizeof name, "icon_%02d.png", id);
        EXPECT_NE(engine::spriteFrames().findSpriteFrame(name), nullptr) << name;
    }
    for (const char* name : {"icon_ground.png", "icon_hui.png", "icon_over.png"}) {
        EXPECT_NE(engine::spriteFrames().findSpriteFrame(name), nullptr) << name;
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(logLines_.empty()) << logLines_.front();
}

// One malformed atlas: the test name suffix, the whole text of the file, and the words that must
// turn up in the log.
struct BadAtlas {
    const char* name;
    std::string text;
    const char* complaint;  // what the one log line must say
};

// Builds on the atlas fixture so that sheet.png exists for each case, and a rejection is not
// caused by a missing picture unless the case names another one.
class BadAtlasTest : public AtlasTest, public ::testing::WithParamInterface<BadAtlas> {};

TEST_P(BadAtlasTest, IsRejectedWholeWithOneLineNamingFileAndField) {
    const BadAtlas& bad = GetParam();
    writeFile("bad.plist", bad.text);
    EXPECT_FALSE(engine::spriteFrames().addSpriteFramesWithFile("bad.plist"));
    // Matching lines are counted rather than all lines, so other messages may be logged beside the
    // rejection.
    EXPECT_EQ(logLinesContaining("atlas \"bad.plist\" rejected"), 1u)
        << (logLines_.empty() ? "no log" : logLines_.front());
    EXPECT_EQ(logLinesContaining(bad.complaint), 1u)
        << (logLines_.empty() ? "no log" : logLines_.back());
    // Nothing of a rejected file is kept, not even its good frames.
    EXPECT_EQ(engine::spriteFrames().size(), 0u);
    EXPECT_FALSE(engine::spriteFrames().isSpriteFramesWithFileLoaded("bad.plist"));
}

// A valid frame, used where the fault lies elsewhere in the file. Written twice it makes the
// duplicate key case, and placed before a bad frame it shows that good frames already read are
// dropped too.
const std::string kTall = R"("tall.png": {"x": 0, "y": 2, "width": 40, "height": 60})";

// The cases go from the text as a whole, through the top-level fields, down to single frames.
// Beyond broken syntax, a comment after the object and a repeated key also count as invalid JSON,
// and unknown fields are refused rather than ignored. The edge cases miss by one pixel: 100 + 29 =
// 129 against a width of 128, and 60 + 5 = 65 against a height of 64. Names become part of the
// test names, so they must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Draw, BadAtlasTest,
    ::testing::Values(
        BadAtlas{"NotJson", "{\"format\": ", "not valid JSON"},
        BadAtlas{"TrailingComment", AtlasTest::atlas("{" + kTall + "}") + " // note",
                 "not valid JSON"},
        BadAtlas{"DuplicateFrame", AtlasTest::atlas("{" + kTall + ", " + kTall + "}"),
                 "not valid JSON"},
        BadAtlas{"TopLevelArray", "[1, 2]", "top level must be an object"},
        BadAtlas{"NoFormat", R"({"texture": "sheet.png", "frames": {)" + kTall + "}}",
                 "\"format\""},
        BadAtlas{
            "OtherFormat",
            R"({"format": "orchard-atlas-2", "texture": "sheet.png", "frames": {)" + kTall + "}}",
            "\"format\""},
        BadAtlas{
            "UnknownTopField",
            R"({"format": "orchard-atlas-1", "texture": "sheet.png", "scale": 2, "frames": {)" +
                kTall + "}}",
            "field \"scale\""},
        BadAtlas{"TextureNotString", AtlasTest::atlas("{" + kTall + "}", "7"), "\"texture\""},
        BadAtlas{"TextureEmpty", AtlasTest::atlas("{" + kTall + "}", "\"\""), "\"texture\""},
        BadAtlas{"TextureMissing", AtlasTest::atlas("{" + kTall + "}", "\"nowhere.png\""),
                 "\"nowhere.png\" cannot be loaded"},
        BadAtlas{"FramesArray", AtlasTest::atlas("[]"), "\"frames\""},
        BadAtlas{"FramesEmpty", AtlasTest::atlas("{}"), "\"frames\""},
        BadAtlas{"FrameNotObject", AtlasTest::atlas(R"({"a.png": 3})"),
                 "frame \"a.png\" must be an object"},
        BadAtlas{"EmptyFrameName",
                 AtlasTest::atlas(R"({"": {"x": 0, "y": 0, "width": 4, "height": 4}})"),
                 "empty name"},
        BadAtlas{"NegativeX",
                 AtlasTest::atlas(R"({"a.png": {"x": -1, "y": 0, "width": 4, "height": 4}})"),
                 "frame \"a.png\": field \"x\""},
        BadAtlas{"FractionalY",
                 AtlasTest::atlas(R"({"a.png": {"x": 0, "y": 1.5, "width": 4, "height": 4}})"),
                 "frame \"a.png\": field \"y\""},
        BadAtlas{"ZeroWidth",
                 AtlasTest::atlas(R"({"a.png": {"x": 0, "y": 0, "width": 0, "height": 4}})"),
                 "frame \"a.png\": field \"width\""},
        BadAtlas{"HeightText",
                 AtlasTest::atlas(R"({"a.png": {"x": 0, "y": 0, "width": 4, "height": "4"}})"),
                 "frame \"a.png\": field \"height\""},
        BadAtlas{"HeightMissing", AtlasTest::atlas(R"({"a.png": {"x": 0, "y": 0, "width": 4}})"),
                 "frame \"a.png\": field \"height\""},
        BadAtlas{
            "HugeNumber",
            AtlasTest::atlas(R"({"a.png": {"x": 0, "y": 0, "width": 99999999999, "height": 4}})"),
            "frame \"a.png\": field \"width\""},
        BadAtlas{"UnknownFrameField",
                 AtlasTest::atlas(
                     R"({"a.png": {"x": 0, "y": 0, "width": 4, "height": 4, "rotated": true}})"),
                 "frame \"a.png\": field \"rotated\""},
        BadAtlas{"PastRightEdge",
                 AtlasTest::atlas("{" + kTall +
                                  R"(, "b.png": {"x": 100, "y": 0, "width": 29, "height": 4}})"),
                 "frame \"b.png\": rectangle"},
        BadAtlas{"PastBottomEdge",
                 AtlasTest::atlas(R"({"b.png": {"x": 0, "y": 60, "width": 4, "height": 5}})"),
                 "not inside the 128 x 64 texture"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtlasTest, MissingAtlasFileFailsWithTheLookupsLine) {
    EXPECT_FALSE(engine::spriteFrames().addSpriteFramesWithFile("absent.plist"));
    // The file lookup already names the file, so the loader must not add a second line naming it.
    EXPECT_EQ(logLinesContaining("absent.plist"), 1u);
}

// The name is looked up directly, then again through the sprite, and the sprite is drawn; the log
// must still hold a single line about it. The sprite is a real object of zero size, so callers
// need no null check.
TEST_F(AtlasTest, UnknownFrameIsReportedOnceAndGivesAnEmptySprite) {
    EXPECT_EQ(engine::spriteFrames().getSpriteFrameByName("ghost.png"), nullptr);
    Sprite* sprite = Sprite::createWithSpriteFrameName("ghost.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(0, 0));
    scene()->addChild(sprite);
    frame();
    EXPECT_EQ(logLinesContaining("ghost.png"), 1u);
}

TEST_F(AtlasTest, ChangingASpritesFrameKeepsItsPlaceAndTakesTheFramesSize) {
    writeFile("good.plist", atlas(goodFrames()));
    ASSERT_TRUE(engine::spriteFrames().addSpriteFramesWithFile("good.plist"));
    Sprite* sprite = Sprite::createWithSpriteFrameName("tall.png");
    sprite->setPosition(300, 500);
    sprite->setScale(2.0f);
    scene()->addChild(sprite);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(40, 60));
    engine::Image image = frame();
    // At scale 2 the 40 × 60 frame covers 80 × 120 around (300, 500), so its right edge is at x =
    // 340. The samples at 338 and 342 sit two pixels either side of it.
    EXPECT_COLOUR_NEAR(at(image, 300, 500), kRed, 0);
    EXPECT_COLOUR_NEAR(at(image, 300 + 38, 500), kRed, 0);
    EXPECT_COLOUR_NEAR(at(image, 300 + 42, 500), kBlack, 0);

    sprite->setSpriteFrame("wide.png");
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(300, 500));
    EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getContentSize(), engine::Size(80, 30));
    EXPECT_TRUE(sprite->isFrameDisplayed(engine::spriteFrames().findSpriteFrame("wide.png")));
    image = frame();
    // Still centred on the same point, now 160 × 60 on screen.
    EXPECT_COLOUR_NEAR(at(image, 300, 500), kGreen, 0);
    // The new extent is x from 220 to 380 and y from 470 to 530, so 222, 378 and 528 fall just
    // inside.
    EXPECT_COLOUR_NEAR(at(image, 300 - 78, 500), kGreen, 0);
    EXPECT_COLOUR_NEAR(at(image, 300 + 78, 500 + 28), kGreen, 0);
    // Row 532 lay within the old frame, which reached 560, so black here proves that the height
    // shrank as well.
    EXPECT_COLOUR_NEAR(at(image, 300, 500 + 32), kBlack, 0);

    // An unknown frame leaves the sprite as it was.
    sprite->setSpriteFrame("ghost.png");
    EXPECT_EQ(sprite->getContentSize(), engine::Size(80, 30));
}

// The first rectangle ends at 100 + 40 = 140, past the width of 128; the others fail for zero
// width and for having no texture. The last covers the whole sheet, so the bounds include the
// edges.
TEST_F(AtlasTest, FrameRectangleOutsideItsTextureIsRefused) {
    engine::Texture* sheet = engine::textures().addImage("sheet.png");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(engine::SpriteFrame::createWithTexture(sheet, Rect(100, 0, 40, 10)), nullptr);
    EXPECT_EQ(engine::SpriteFrame::createWithTexture(sheet, Rect(0, 0, 0, 10)), nullptr);
    EXPECT_EQ(engine::SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 4, 4)), nullptr);
    EXPECT_NE(engine::SpriteFrame::createWithTexture(sheet, Rect(0, 0, 128, 64)), nullptr);
}

// Needs no sheet, so it starts from the plain drawing fixture.
class TextureTest : public drawtest::DrawTest {};

TEST_F(TextureTest, PngAndJpegPicturesLoadOnceAndKeepTheirPixels) {
    writePicture("a.png", drawtest::quadrants(40, 20).get());
    writePicture("b.jpg", drawtest::solid(30, 10, {200, 40, 40, 255}).get(),
                 engine::ImageFormat::JPEG);
    engine::Texture* png = engine::textures().addImage("a.png");
    engine::Texture* jpeg = engine::textures().addImage("b.jpg");
    ASSERT_NE(png, nullptr);
    ASSERT_NE(jpeg, nullptr);
    // A repeated request must hand back the same object.
    EXPECT_EQ(engine::textures().addImage("a.png"), png);
    EXPECT_EQ(png->getPixelsWide(), 40);
    EXPECT_EQ(png->getPixelsHigh(), 20);
    EXPECT_COLOUR_NEAR(png->getPixel(5, 5), kRed, 0);
    EXPECT_COLOUR_NEAR(png->getPixel(35, 5), kGreen, 0);
    EXPECT_EQ(jpeg->getContentSize(), engine::Size(30, 10));
    // JPEG is lossy, so the colour may drift by up to 8, while the PNG samples above must match
    // exactly.
    EXPECT_COLOUR_NEAR(jpeg->getPixel(15, 5), Color4B(200, 40, 40, 255), 8);
}

TEST_F(TextureTest, MissingOrCorruptPictureGivesNoTextureAndOneLogLine) {
    // The first eight bytes are the genuine PNG signature and the rest is junk, so a check of the
    // signature alone would let this file through.
    writeFile("broken.png", "\x89PNG\r\n\x1a\n this is not really a picture");
    writeFile("empty.jpg", "");
    for (const char* name : {"absent.png", "broken.png", "empty.jpg"}) {
        EXPECT_EQ(engine::textures().addImage(name), nullptr) << name;
        // The second request must fail as the first did, without logging again.
        EXPECT_EQ(engine::textures().addImage(name), nullptr) << name;
        EXPECT_EQ(logLinesContaining(name), 1u) << name;
        // Sprites of it are empty, not missing.
        Sprite* sprite = Sprite::create(name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        scene()->addChild(sprite);
    }
    frame();
    // Three names with one line each: neither creating the sprites nor drawing them may add to the
    // log.
    EXPECT_EQ(logLines_.size(), 3u);
}

}  // namespace
