/*
 * Checks text drawing in two ways: labels cut from a picture strip of glyphs, and labels rendered
 * from system fonts. The tests build a label, add it to the running scene, draw a frame and read
 * pixels back. Strip glyphs have known solid colours, so single pixels are compared exactly, while
 * font shapes vary between systems, so those tests count pixels of a colour inside a box and use
 * loose bounds. Scene y runs upwards and image rows run downwards, so boxes away from the middle
 * of the frame are written as 1280 - y.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/draw/FontLibrary.h"
#include "engine/draw/Label.h"
#include "engine/draw/LabelAtlas.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace {

using engine::Color4B;
using engine::Label;
using engine::LabelAtlas;

using drawtest::kBlack;

// Glyph i of the test strip is a solid colour no other glyph has.
Color4B glyphColour(int i) {
    // Glyph 0 is (20, 230, 40) and glyph 9 is (227, 50, 160). The red value fits a byte only up to
    // i = 10, since 11 would give 273.
    return {static_cast<std::uint8_t>(20 + i * 23), static_cast<std::uint8_t>(230 - i * 20),
            static_cast<std::uint8_t>(i % 2 == 0 ? 40 : 160), 255};
}

// Puts the strip in the scratch folder before each test, so labels can find it by its bare name
// through the search path.
class LabelAtlasTest : public drawtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // Ten 10 × 14 glyphs, "0" to "9", in one row.
        writePicture("digits.png", drawtest::paint(100, 14, [](int x, int) {
                                       // Column x belongs to glyph x / 10, so x = 37 is painted in
                                       // the colour of glyph 3. The painted surface is a temporary
                                       // that lives until writePicture has returned, which is long
                                       // enough to save it.
                                       return glyphColour(x / 10);
                                   }).get());
    }
};

TEST_F(LabelAtlasTest, EachCharacterShowsItsGlyphInItsOwnPlace) {
    LabelAtlas* label = LabelAtlas::create("3071", "digits.png", 10, 14, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), engine::Size(40, 14));
    label->setPosition(200, 300);
    scene()->addChild(label);
    engine::Image image = frame();
    // Centred: the label spans x 180..220, one glyph per 10 units.
    const int digits[] = {3, 0, 7, 1};
    for (int k = 0; k < 4; ++k) {
        // Samples the middle of each glyph: 185, 195, 205 and 215. The tolerance can be 0 because
        // the glyphs are solid and are drawn at their own size.
        EXPECT_COLOUR_NEAR(at(image, 185.0f + 10.0f * k, 300), glyphColour(digits[k]), 0) << k;
    }
    // Two units outside either end of the label, where the background must show.
    EXPECT_COLOUR_NEAR(at(image, 178, 300), kBlack, 0);
    EXPECT_COLOUR_NEAR(at(image, 222, 300), kBlack, 0);

    label->setString("95");
    EXPECT_EQ(label->getString(), "95");
    // Two characters of 10 units each. The content size is the unscaled one, so the scale set next
    // does not enter into it.
    EXPECT_EQ(label->getContentSize(), engine::Size(20, 14));
    label->setScale(2.0f);
    image = frame();
    // Now 40 units wide at scale 2: x 180..220, 20 per glyph.
    EXPECT_COLOUR_NEAR(at(image, 190, 300), glyphColour(9), 0);
    EXPECT_COLOUR_NEAR(at(image, 210, 300), glyphColour(5), 0);
}

TEST_F(LabelAtlasTest, CharactersOutsideTheStripKeepTheirPlaceBlank) {
    // "/" is just before "0", ":" just after "9".
    LabelAtlas* label = LabelAtlas::create("/1:", "digits.png", 10, 14, std::string("0"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), engine::Size(30, 14));
    // The codes of "/" and ":" give the indexes -1 and 10, outside the strip's 0 to 9. Their
    // rectangles are empty, yet each still takes 10 units of the label's width, hence 30 in all.
    EXPECT_EQ(label->glyphRect('/').size.width, 0.0f);
    EXPECT_EQ(label->glyphRect(':').size.width, 0.0f);
    EXPECT_EQ(label->glyphRect('9'), engine::Rect(90, 0, 10, 14));
    label->setPosition(100, 100);
    scene()->addChild(label);
    const engine::Image image = frame();
    // The label spans x 85..115, so the blank places are centred on 90 and 110 and the "1" on 100.
    // Were blanks dropped, the "1" would still be at 100, which is why the width is checked too.
    EXPECT_COLOUR_NEAR(at(image, 90, 100), kBlack, 0);
    EXPECT_COLOUR_NEAR(at(image, 100, 100), glyphColour(1), 0);
    EXPECT_COLOUR_NEAR(at(image, 110, 100), kBlack, 0);
}

TEST_F(LabelAtlasTest, StripOfSeveralRowsIsReadRowByRow) {
    // Five glyphs per row: "5" is the first glyph of the second row.
    writePicture("grid.png", drawtest::paint(50, 28, [](int x, int y) {
                                 return glyphColour(x / 10 + (y / 14) * 5);
                             }).get());
    LabelAtlas* label = LabelAtlas::create("5", "grid.png", 10, 14, '0');
    ASSERT_NE(label, nullptr);
    // With 50 / 10 = 5 glyphs per row, index 5 is column 0 of row 1, so its rectangle starts at y
    // = 14.
    EXPECT_EQ(label->glyphRect('5'), engine::Rect(0, 14, 10, 14));
    label->setPosition(50, 50);
    scene()->addChild(label);
    EXPECT_COLOUR_NEAR(at(frame(), 50, 50), glyphColour(5), 0);
}

TEST_F(LabelAtlasTest, MissingStripOrBadGlyphSizeDoesNotCrash) {
    LabelAtlas* noStrip = LabelAtlas::create("12", "nowhere.png", 10, 14, '0');
    ASSERT_NE(noStrip, nullptr);
    // The size comes from the text and the glyph size, 2 × 10 by 14, and needs no picture.
    EXPECT_EQ(noStrip->getContentSize(), engine::Size(20, 14));
    scene()->addChild(noStrip);
    frame();
    // One line in all, although the label was both created and drawn.
    EXPECT_EQ(logLinesContaining("nowhere.png"), 1u);
    // A glyph width of 0 is refused with a null label and a log line, unlike a missing strip,
    // which still yields a label.
    EXPECT_EQ(LabelAtlas::create("12", "digits.png", 0, 14, '0'), nullptr);
    EXPECT_EQ(logLinesContaining("not positive"), 1u);
}

// Counts pixels of the frame that are not the black background inside a box.
int drawnPixels(const engine::Image& image, int x0, int y0, int x1, int y1,
                const std::function<bool(Color4B)>& wanted) {
    // What is counted is up to the wanted predicate; notBlack is only one of those passed in.
    int count = 0;
    // The box is in image pixels with rows from the top, and x1 and y1 are not included. It is
    // clipped to the image, so a box reaching outside is allowed and an empty one counts 0.
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            count += wanted(image.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool notBlack(Color4B c) {
    // The margin of 40 lets very faint edge pixels pass as background. Alpha is not looked at.
    return c.r > 40 || c.g > 40 || c.b > 40;
}

class LabelTest : public drawtest::DrawTest {};

TEST_F(LabelTest, LatinTextIsDrawnInItsColourInsideItsBox) {
    Label* label = Label::createWithSystemFont("Purchase Fail", "Helvetica", 80);
    ASSERT_NE(label, nullptr);
    const engine::Size size = label->getContentSize();
    EXPECT_GT(size.width, 300.0f);
    EXPECT_GT(size.height, 60.0f);
    EXPECT_LT(size.height, 140.0f);
    label->setColor({255, 0, 0});
    label->setPosition(360, 640);
    scene()->addChild(label);
    const engine::Image image = frame();
    const int left = static_cast<int>(360 - size.width / 2);
    const int right = static_cast<int>(360 + size.width / 2);
    // The label is centred on y = 640, the middle of the 1280 rows, so the box is the same counted
    // from the top or from the bottom and needs no flip.
    const int top = static_cast<int>(640 - size.height / 2);
    const int bottom = static_cast<int>(640 + size.height / 2);
    const int red = drawnPixels(image, left, top, right, bottom,
                                [](Color4B c) { return c.r > 200 && c.g < 30 && c.b < 30; });
    EXPECT_GT(red, 1000);
    // Two rows of slack allow for rounding the box to whole pixels.
    EXPECT_EQ(drawnPixels(image, 0, 0, 720, top - 2, notBlack), 0);
    EXPECT_EQ(drawnPixels(image, 0, bottom + 2, 720, 1280, notBlack), 0);
}

TEST_F(LabelTest, ChineseTextGetsAFontThatCoversItAndDrawsPixels) {
    const std::string text = "购买失败";
    const std::optional<engine::FontFace> face = engine::findSystemFont("Helvetica", text);
    // The test must stop here if no font was found, because the face is dereferenced next.
    ASSERT_TRUE(face.has_value());
    TTF_Font* font = engine::openFont(*face, 40);
    ASSERT_NE(font, nullptr);
    // Decoding first makes the loop run once per character, 4 times, and not once per byte of the
    // 12.
    for (char32_t c : engine::decodeUtf8(text)) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, c))
            << face->file << " lacks U+" << std::hex << static_cast<unsigned>(c);
    }

    Label* label = Label::createWithSystemFont(text, "Helvetica", 80);
    ASSERT_NE(label, nullptr);
    // Four square-ish ideographs.
    EXPECT_GT(label->getContentSize().width, 4 * 60.0f);
    label->setTextColor({255, 0, 0, 255});
    // The shadow lies only 6 units right of and below the text, so the text hides much of it; that
    // is why far fewer blue pixels than red ones are asked for below.
    label->enableShadow({0, 0, 255, 255}, {6, -6});
    label->setPosition(360, 640);
    scene()->addChild(label);
    const engine::Image image = frame();
    const int red = drawnPixels(image, 0, 0, 720, 1280,
                                [](Color4B c) { return c.r > 200 && c.g < 30 && c.b < 30; });
    const int blue = drawnPixels(image, 0, 0, 720, 1280,
                                 [](Color4B c) { return c.b > 200 && c.r < 30 && c.g < 30; });
    EXPECT_GT(red, 2000);
    EXPECT_GT(blue, 200);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(logLines_.empty()) << logLines_.front();
}

TEST_F(LabelTest, ShadowIsDrawnUnderTheTextAtItsOffset) {
    Label* label = Label::createWithSystemFont("IIII", "sans-serif", 60);
    label->setPosition(360, 640);
    // A shift of 200 is far more than the height of this single line, so text and shadow fall in
    // separate bands and can be counted apart.
    label->enableShadow({0, 0, 255, 255}, {0, -200});
    scene()->addChild(label);
    const float half = label->getContentSize().height / 2;
    engine::Image image = frame();
    auto blue = [](Color4B c) { return c.b > 200 && c.r < 30; };
    auto white = [](Color4B c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    const int textTop = static_cast<int>(640 - half);
    const int textBottom = static_cast<int>(640 + half);
    EXPECT_GT(drawnPixels(image, 0, textTop, 720, textBottom, white), 200);
    // 200 units lower on screen: the shadow alone.
    EXPECT_GT(drawnPixels(image, 0, textTop + 200, 720, textBottom + 200, blue), 200);
    EXPECT_EQ(drawnPixels(image, 0, textTop + 200, 720, textBottom + 200, white), 0);
    label->disableShadow();
    image = frame();
    EXPECT_EQ(drawnPixels(image, 0, textTop + 200, 720, textBottom + 200, blue), 0);
}

TEST_F(LabelTest, RenderedTextIsKeptUntilTheTextChanges) {
    Label* label = Label::createWithSystemFont("12", "sans-serif", 30);
    engine::Texture* first = label->getTexture();
    ASSERT_NE(first, nullptr);
    // The id is copied because the texture may be gone once the text changes. A pointer would
    // prove little, as a new texture could get the old address.
    const std::uint64_t id = first->getId();
    label->setString("12");
    EXPECT_EQ(label->getTexture()->getId(), id);
    label->setString("1234");
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_NE(label->getTexture()->getId(), id);
    EXPECT_GT(label->getContentSize().width, 0.0f);
    label->setString("");
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize(), engine::Size(0, 0));
    // A label without a texture must still get through a drawn frame.
    scene()->addChild(label);
    frame();
}

TEST_F(LabelTest, WidthWrapsTheTextAndAlignsItInTheBox) {
    Label* line = Label::createWithSystemFont("alpha beta gamma", "sans-serif", 30);
    // A height of 0 leaves the box free to grow with the wrapped lines, while the width stays
    // exactly 150 however long the lines turn out.
    Label* wrapped = Label::createWithSystemFont("alpha beta gamma", "sans-serif", 30, {150, 0},
                                                 engine::TextHAlignment::RIGHT);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->getContentSize().width, 150.0f);
    EXPECT_GT(wrapped->getContentSize().height, line->getContentSize().height * 1.8f);

    Label* boxed =
        Label::createWithSystemFont("x", "sans-serif", 30, {300, 200},
                                    engine::TextHAlignment::RIGHT, engine::TextVAlignment::BOTTOM);
    EXPECT_EQ(boxed->getContentSize(), engine::Size(300, 200));
    // With the anchor at the lower left corner, the position is that corner, and the box runs up
    // and right from it.
    boxed->setAnchorPoint({0, 0});
    boxed->setPosition(100, 100);
    scene()->addChild(boxed);
    const engine::Image image = frame();
    // The "x" sits in the lower right corner of the box (x 100..400, y 100..300).
    const int inCorner = drawnPixels(image, 300, 1280 - 160, 400, 1280 - 100, notBlack);
    // Covers x 100..300 and y 160..300 in the scene, the upper left part, where a left or top
    // aligned "x" would leave pixels.
    const int elsewhere = drawnPixels(image, 100, 1280 - 300, 300, 1280 - 160, notBlack);
    EXPECT_GT(inCorner, 20);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(LabelTest, TextIsRenderedAtTheFramesResolution) {
    Label* atDesign = Label::createWithSystemFont("Score 120", "sans-serif", 40);
    const engine::Size designSize = atDesign->getContentSize();
    const int designPixels = atDesign->getTexture()->getPixelsHigh();

    // A 1080 × 1920 frame shows 1.5 pixels per unit.
    engine::director().screen().setFrameSize({1080, 1920});
    auto big = engine::Renderer::createOffscreen(1080, 1920);
    engine::director().setFrameTarget(big.get());
    // Made after the frame size changed, so it is rendered at 1080 / 720 = 1.5 from the start.
    Label* sharp = Label::createWithSystemFont("Score 120", "sans-serif", 40);
    EXPECT_FLOAT_EQ(sharp->getRenderScale(), 1.5f);
    // For example, 48 rows at the design size should become about 72. The slack of 3 absorbs
    // rounding in the font's own sizes.
    EXPECT_NEAR(sharp->getTexture()->getPixelsHigh(), designPixels * 1.5, 3.0);
    // The same size in units, whatever the pixels.
    EXPECT_NEAR(sharp->getContentSize().width, designSize.width, 3.0);
    EXPECT_NEAR(sharp->getContentSize().height, designSize.height, 3.0);

    // A label made before the frame grew is rendered again when next drawn.
    atDesign->setPosition(360, 640);
    scene()->addChild(atDesign);
    runFrames(1);
    EXPECT_FLOAT_EQ(atDesign->getRenderScale(), 1.5f);
    // Read from big, not through frame(), which would read renderer_ and miss this drawing.
    const engine::Image image = big->readPixels();
    const int drawn = drawnPixels(image, 0, 0, 1080, 1920, notBlack);
    EXPECT_GT(drawn, 500);
    // The director was given a bare pointer to big, which is destroyed when this test body ends.
    engine::director().setFrameTarget(renderer_.get());
}

TEST_F(LabelTest, Utf8DecodingReplacesMalformedBytes) {
    // The literal is split because a hex escape takes in every hex digit after it, so the "b"
    // would otherwise join \xFF.
    const std::vector<char32_t> decoded = engine::decodeUtf8(
        "a\xE8\xB4\xAD\xFF"
        "b\xE8");
    // E8 B4 AD is one whole sequence: 0x8000 + 0xD00 + 0x2D = 0x8D2D. FF can never occur in UTF-8,
    // and the last E8 lacks its two following bytes, so each becomes one U+FFFD, and the "b"
    // between them survives.
    const std::vector<char32_t> expected = {U'a', 0x8D2D, 0xFFFD, U'b', 0xFFFD};
    EXPECT_EQ(decoded, expected);
    // Malformed text still makes a label, drawn or not, and never crashes.
    Label* label = Label::createWithSystemFont("bad \xFF\xFE text", "sans-serif", 20);
    ASSERT_NE(label, nullptr);
    scene()->addChild(label);
    frame();
}

}  // namespace
