/*
 * Draws nodes into offscreen targets and checks the result by reading the target back, by loading
 * saved files and by showing the target's texture through a sprite. Drawing happens between begin
 * or beginWithClear and end, and the pixels are looked at after end. Nodes are placed with y up
 * while images have row 0 at the top, so expected rows are written as height minus y. Pixels read
 * from the target are premultiplied, whereas PNG files and the texture's getPixel give straight
 * colours, which is why the same drawing has different expected values.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Scene.h"
#include "engine/draw/LabelAtlas.h"
#include "engine/draw/RenderTexture.h"
#include "engine/draw/Sprite.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color4B;
using engine::ImageFormat;
using engine::RenderTexture;
using engine::Sprite;
using engine::Texture;

using drawtest::kBlue;
using drawtest::kClear;
using drawtest::kGreen;
using drawtest::kRed;
using drawtest::kWhite;

// Brings whatever format the decoder returns to ARGB, so that one pixel reader serves PNG and JPEG
// alike. Returns null when the file cannot be loaded; callers then print IMG_GetError.
engine::SurfacePtr loadFile(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        return nullptr;
    }
    engine::SurfacePtr argb = engine::convertToArgb(loaded);
    // The decoder's surface is a plain pointer that nothing else frees; the converted one is owned
    // by its SurfacePtr.
    SDL_FreeSurface(loaded);
    return argb;
}

class RenderTextureTest : public drawtest::DrawTest {
protected:
    // A 64 × 48 target: quadrant picture on the left, a half-transparent red square on
    // the right, transparent elsewhere.
    RenderTexture* drawnTarget() {
        // The target belongs to the autorelease pool. The tests using this helper draw no frame
        // afterwards; one that does must hold the target in a RefPtr.
        RenderTexture* target = RenderTexture::create(64, 48);
        EXPECT_NE(target, nullptr);
        // Cleared to full transparency, so whatever is not drawn on must read back as zero.
        target->beginWithClear(0, 0, 0, 0);
        auto* picture =
            Sprite::createWithTexture(Texture::createWithSurface(drawtest::quadrants(20, 20)));
        picture->setPosition(12, 24);
        target->drawNode(picture);
        auto* veil =
            Sprite::createWithTexture(Texture::createWithSurface(drawtest::solid(10, 10, kRed)));
        veil->setOpacity(128);
        // The square is 10 units wide and centred here, so it spans x 45 to 55 and y 19 to 29,
        // clear of the picture, and blends only with the empty target.
        veil->setPosition(50, 24);
        target->drawNode(veil);
        target->end();
        return target;
    }
};

TEST_F(RenderTextureTest, DrawnNodesLandInTheTargetsOwnCoordinates) {
    RenderTexture* target = drawnTarget();
    const engine::Image pixels = target->readPixels();
    // Stops here on a wrong size, before the fixed positions below are used as indices.
    ASSERT_EQ(pixels.width, 64);
    ASSERT_EQ(pixels.height, 48);
    // Target y is up from its bottom edge: the picture spans x 2..22, y 14..34.
    EXPECT_COLOUR_NEAR(pixels.at(7, 48 - 30), kRed, 0);
    // Heights 30 and 18 lie either side of the picture's centre at y 24, and columns 7 and 17
    // either side of x 12, so each check hits a different quadrant. A flipped picture would swap
    // the colours.
    EXPECT_COLOUR_NEAR(pixels.at(17, 48 - 30), kGreen, 0);
    EXPECT_COLOUR_NEAR(pixels.at(7, 48 - 18), kBlue, 0);
    EXPECT_COLOUR_NEAR(pixels.at(17, 48 - 18), kWhite, 0);
    EXPECT_COLOUR_NEAR(pixels.at(30, 5), kClear, 0);
    // Blended onto nothing: half the colour, half the alpha.
    EXPECT_COLOUR_NEAR(pixels.at(50, 24), Color4B(128, 0, 0, 128), 2);
}

TEST_F(RenderTextureTest, SavedPngReadsBackWithTheSamePixels) {
    RenderTexture* target = drawnTarget();
    ASSERT_TRUE(target->saveToFile("picture.png", ImageFormat::PNG));
    const std::string path = engine::files().writableFolder() + "picture.png";
    // The relative name given to saveToFile must end up in the writable folder, and pathFor must
    // name that same place.
    EXPECT_EQ(RenderTexture::pathFor("picture.png"), path);
    engine::SurfacePtr file = loadFile(path);
    ASSERT_NE(file, nullptr) << IMG_GetError();
    const engine::Image drawn = target->readPixels();
    ASSERT_EQ(file->w, drawn.width);
    ASSERT_EQ(file->h, drawn.height);
    // Mismatches are counted and reported once; a check per pixel could print 3072 failures for a
    // single fault.
    int differences = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const Color4B want = drawn.at(x, y);
            // Multiplied by alpha again before comparing, which also makes the colour stored under
            // a clear pixel irrelevant. Adding 127 rounds the whole-number division to nearest:
            // 255 at alpha 128 gives 32767 / 255, so 128.
            Color4B got = engine::surfacePixel(file.get(), x, y);
            // The file holds straight colours; the target premultiplied ones.
            got = {static_cast<std::uint8_t>((got.r * got.a + 127) / 255),
                   static_cast<std::uint8_t>((got.g * got.a + 127) / 255),
                   static_cast<std::uint8_t>((got.b * got.a + 127) / 255), got.a};
            differences += drawtest::sameColour(got, want, 1) ? 0 : 1;
        }
    }
    EXPECT_EQ(differences, 0);
    // The half-transparent square is stored as red at half alpha, not darkened.
    EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 50, 24), Color4B(255, 0, 0, 128), 2);
}

TEST_F(RenderTextureTest, JpegIsWrittenAndReadable) {
    RenderTexture* target = drawnTarget();
    ASSERT_TRUE(target->saveToFile("share.jpg", ImageFormat::JPEG));
    const std::string path = engine::files().writableFolder() + "share.jpg";
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    engine::SurfacePtr file = loadFile(path);
    ASSERT_NE(file, nullptr) << IMG_GetError();
    EXPECT_EQ(file->w, 64);
    EXPECT_EQ(file->h, 48);
    // JPEG has no alpha: what was transparent reads black, the rest keeps its colour.
    EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 5, 48 - 32), kRed, 24);
    EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 18, 48 - 17), kWhite, 24);
    EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 35, 5), Color4B(0, 0, 0, 255), 16);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // The loader recognises a picture by its contents, so a PNG saved under a .jpg name would pass
    // the checks above. The start marker FF D8, followed by the FF of the next marker, shows that
    // JPEG was really written.
    unsigned char magic[3] = {};
    EXPECT_EQ(std::fread(magic, 1, 3, in), 3u);
    std::fclose(in);
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
    EXPECT_EQ(magic[2], 0xFF);
}

TEST_F(RenderTextureTest, RunningSceneDrawnIntoAWindowSizedTarget) {
    auto* picture =
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::quadrants(60, 60)));
    // The 60 unit picture spans x 570 to 630 and y 1170 to 1230, near the top of the scene, so a
    // missing flip would put it near the bottom of the file.
    picture->setPosition(600, 1200);
    scene()->addChild(picture);
    const engine::Size win = engine::director().getWinSize();
    RenderTexture* target =
        RenderTexture::create(static_cast<int>(win.width), static_cast<int>(win.height));
    ASSERT_NE(target, nullptr);
    target->beginWithClear(0, 0, 0, 0);
    // Draws the running scene, so the picture added above is not passed to the target itself.
    target->drawScene();
    target->end();
    ASSERT_TRUE(target->saveToFile("screen.png", ImageFormat::PNG));
    engine::SurfacePtr file = loadFile(RenderTexture::pathFor("screen.png"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->w, 720);
    EXPECT_EQ(file->h, 1280);
    // Left of the centre and above it, which is the red quadrant; the next check takes the
    // opposite one, right and below.
    EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 585, 1280 - 1215), kRed, 0);
    EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 615, 1280 - 1185), kWhite, 0);
    // The transparent clear survives where the scene has no node, so the scene brings no backdrop
    // of its own.
    EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 100, 100), kClear, 0);
}

TEST_F(RenderTextureTest, NumberLabelOnAPictureComposedAtTheTargetsScale) {
    // A background filling the target from its lower left, with a number label child
    // scaled to 0.8 and centred on a point of the background.
    writePicture("digits.png", drawtest::paint(100, 20, [](int x, int) {
                                   // Ten cells of 10 pixels each, with only the cell for digit 4
                                   // in green; picking a neighbouring cell would show blue.
                                   return x / 10 == 4 ? kGreen : kBlue;
                               }).get());
    auto* background =
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::solid(120, 80, kWhite)));
    // Centred at half its size, so it fills the target exactly and its own coordinates match the
    // target's.
    background->setPosition(60, 40);
    auto* label = engine::LabelAtlas::create("44", "digits.png", 10, 20, '0');
    // Two cells of 10 × 20 make a 20 × 20 label, and 0.8 of that is 16 × 16.
    label->setScale(0.8f);
    label->setPosition(60, 60);
    background->addChild(label);
    // Width and height are in units; the last argument multiplies only the pixel count, so the
    // nodes keep their positions.
    RenderTexture* target = RenderTexture::create(120, 80, 2.0f);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getPixelsWide(), 240);
    EXPECT_EQ(target->getPixelsHigh(), 160);
    target->beginWithClear(0, 0, 0, 0);
    target->drawNode(background);
    target->end();
    const engine::Image pixels = target->readPixels();
    // The label is 16 × 16 units at (52..68, 52..68); at 2 pixels per unit.
    EXPECT_COLOUR_NEAR(pixels.at(120, 160 - 120), kGreen, 0);
    // Pixel 100 is unit 50, just left of the label's edge at 52. A label drawn without its 0.8
    // scale would start at 50 and turn this pixel green.
    EXPECT_COLOUR_NEAR(pixels.at(100, 160 - 120), kWhite, 0);
    // The lower left and upper right corners show that the background is enlarged along with the
    // target and leaves no gap.
    EXPECT_COLOUR_NEAR(pixels.at(2, 158), kWhite, 0);
    EXPECT_COLOUR_NEAR(pixels.at(238, 2), kWhite, 0);
}

TEST_F(RenderTextureTest, TargetShowsThroughASpriteAndFollowsLaterPasses) {
    // Kept across frames, which drain the autorelease pool.
    const engine::RefPtr<RenderTexture> target = RenderTexture::create(40, 40);
    target->beginWithClear(0, 1, 0, 1);
    target->end();
    // The sprite takes the target's texture once, here, and is not touched again when the target
    // is redrawn.
    auto* sprite = Sprite::createWithTexture(target->getTexture());
    sprite->setPosition(100, 100);
    scene()->addChild(sprite);
    EXPECT_COLOUR_NEAR(at(frame(), 100, 100), kGreen, 0);

    // Opened without a clear. The blue square is as large as the target and covers all the green
    // of the first pass.
    target->begin();
    auto* square =
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::solid(40, 40, kBlue)));
    square->setPosition(20, 20);
    target->drawNode(square);
    target->end();
    // The second pass drew into the same texture object; a new one would leave the sprite showing
    // the old green.
    EXPECT_EQ(target->getTexture(), sprite->getTexture());
    EXPECT_COLOUR_NEAR(at(frame(), 100, 100), kBlue, 0);
}

TEST_F(RenderTextureTest, ClearColourIsWhatTheTargetShowsAndSaves) {
    struct Case {
        float r, g, b, a;
        Color4B straight;  // the colour as files and sprites see it
    };
    // Components go from 0..1 to bytes, rounded: 0.4 gives 102, 0.5 gives 128 and 0.25 gives 64.
    // In the last two cases straight and premultiplied colours differ, so mixing them up shows.
    const Case cases[] = {
        {0, 0, 0, 0, kClear},
        {0, 1, 0, 1, kGreen},
        {0.4f, 0.4f, 0.4f, 0.5f, {102, 102, 102, 128}},
        {1, 0.2f, 0, 0.25f, {255, 51, 0, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(drawtest::show(c.straight));
        RenderTexture* target = RenderTexture::create(8, 8);
        ASSERT_NE(target, nullptr);
        target->beginWithClear(c.r, c.g, c.b, c.a);
        target->end();
        // The texture is not asked for the colour of a fully clear pixel; the saved file below
        // still covers that case.
        if (c.straight.a > 0) {
            EXPECT_COLOUR_NEAR(target->getTexture()->getPixel(4, 4), c.straight, 2);
        }
        // The same name is used in each round, so saving also has to replace the file from the
        // round before.
        ASSERT_TRUE(target->saveToFile("cleared.png", ImageFormat::PNG));
        engine::SurfacePtr file = loadFile(RenderTexture::pathFor("cleared.png"));
        ASSERT_NE(file, nullptr);
        EXPECT_COLOUR_NEAR(engine::surfacePixel(file.get(), 4, 4), c.straight, 2);
    }
    // Half-transparent white drawn over half-transparent grey, shown through a sprite.
    RenderTexture* target = RenderTexture::create(8, 8);
    target->beginWithClear(0.4f, 0.4f, 0.4f, 0.5f);
    auto* veil =
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::solid(8, 8, kWhite)));
    veil->setOpacity(128);
    veil->setPosition(4, 4);
    target->drawNode(veil);
    target->end();
    // Alpha 0.5 + 0.5·0.5 = 0.75; colour (1·0.5 + 0.4·0.5·0.5) / 0.75 = 0.8.
    EXPECT_COLOUR_NEAR(target->getTexture()->getPixel(4, 4), Color4B(204, 204, 204, 191), 3);
}

TEST_F(RenderTextureTest, UnusableSizesAndUnwritablePathsAreRefusedWithALogLine) {
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, -5), nullptr);
    EXPECT_EQ(RenderTexture::create(100000, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, 10, 0.0f), nullptr);
    // One line for each refused call, so a refusal that stays silent fails here even though it
    // returned null.
    EXPECT_EQ(logLinesContaining("render target not made"), 4u);

    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(
        target->saveToFile((folder_ / "missing-folder" / "x.png").string(), ImageFormat::PNG));
    EXPECT_FALSE(target->saveToFile("", ImageFormat::JPEG));
    EXPECT_EQ(logLinesContaining("render target not saved"), 2u);
    // Drawing outside a pass does nothing.
    target->drawNode(
        Sprite::createWithTexture(Texture::createWithSurface(drawtest::solid(8, 8, kRed))));
    // This target has had no pass at all, so it must read as clear, and the red sprite must not
    // appear.
    EXPECT_COLOUR_NEAR(target->readPixels().at(4, 4), kClear, 0);
    // The canvas exists only while a pass is open, so code that draws through it directly has to
    // begin one first.
    EXPECT_EQ(target->getCanvas(), nullptr);
}

}  // namespace
