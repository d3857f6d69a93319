/*
 * Checks the UI widgets through their public calls: sizes, drawing, touches, lookup by name and
 * cloning. The shared fixture writes three solid pictures in SetUp, and the tests load them by
 * bare name and derive their expected numbers from the picture sizes. Frames are stepped without
 * drawing by default, so a test that looks at pixels calls drawFrames() first, and a widget has to
 * be in scene() before it can be drawn or tapped. Some tests also read logLines_, the captured
 * log, to show that an action was silent or complained once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::ImageView;
using engine::ui::LoadingBar;
using engine::ui::Panel;
using engine::ui::Text;
using engine::ui::TextAtlas;
using engine::ui::TextureResType;
using engine::ui::Widget;

using drawtest::kBlack;
using drawtest::kGreen;
using drawtest::kRed;

// The expected sizes below come from these pictures: a 200 × 20 green bar, a 60 × 40 red image and
// a 100 × 16 red strip of digits. Changing one here means reworking the numbers in the tests that
// load it.
class WidgetTest : public uitest::UiTest {
protected:
    void SetUp() override {
        // The base goes first, because it prepares the scratch folder that the pictures are
        // written to.
        UiTest::SetUp();
        writePicture("bar.png", drawtest::solid(200, 20, kGreen).get());
        writePicture("image.png", drawtest::solid(60, 40, kRed).get());
        // Digits 0 to 9, 10 × 16 each.
        writePicture("digits.png", drawtest::solid(100, 16, kRed).get());
    }
};

// ---- Progress bar -----------------------------------------------------------------------

struct PercentCase {
    // Handed to setPercent as it is, even when out of range or not finite.
    float asked;
    // What getPercent must give back afterwards, within 0 to 100.
    float kept;
};

class LoadingBarPercentTest : public WidgetTest,
                              public ::testing::WithParamInterface<PercentCase> {};

TEST_P(LoadingBarPercentTest, ThePercentIsClampedToZeroToHundred) {
    LoadingBar* bar = LoadingBar::create("bar.png");
    bar->setPercent(GetParam().asked);
    EXPECT_FLOAT_EQ(bar->getPercent(), GetParam().kept);
    // The filled width follows the kept percent, not the asked one: 42.5 of a 200 wide picture is
    // 85, and an asked 250 fills just the 200 there are.
    EXPECT_FLOAT_EQ(bar->getFilledRect().size.width, 200.0f * GetParam().kept / 100.0f);
}

// NaN compares false with every number, so an ordinary range check can let it through; it has to
// end as 0. The infinities go to the nearer end of the range.
INSTANTIATE_TEST_SUITE_P(
    Clamping, LoadingBarPercentTest,
    ::testing::Values(PercentCase{-5.0f, 0.0f}, PercentCase{0.0f, 0.0f}, PercentCase{42.5f, 42.5f},
                      PercentCase{100.0f, 100.0f}, PercentCase{250.0f, 100.0f},
                      PercentCase{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                      PercentCase{std::numeric_limits<float>::infinity(), 100.0f},
                      PercentCase{-std::numeric_limits<float>::infinity(), 0.0f}));

// 30 percent of 200 is 60. The default direction starts the filled part at x 0, while Right puts
// it against the far edge, at 200 - 60 = 140.
TEST_F(WidgetTest, ABarFillsFromItsDirectionsEdge) {
    LoadingBar* bar = LoadingBar::create("bar.png", TextureResType::File, 30.0f);
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    EXPECT_EQ(bar->getFilledRect(), Rect(0, 0, 60, 20));
    bar->setDirection(LoadingBar::Direction::Right);
    EXPECT_EQ(bar->getFilledRect(), Rect(140, 0, 60, 20));
}

TEST_F(WidgetTest, ABarDrawsOnlyItsFilledShare) {
    drawFrames();
    LoadingBar* bar = LoadingBar::create("bar.png", TextureResType::File, 25.0f);
    // With the anchor in the corner, the position is where the bar starts, so pixel columns can be
    // worked out by adding to 100.
    bar->setAnchorPoint({0, 0});
    bar->setPosition(100, 100);  // x 100..300, filled to 150
    scene()->addChild(bar);
    engine::Image image = frame();
    // 25 percent of 200 is 50, so the edge lies at x 150. The two probes sit 10 pixels either side
    // of it, and y 110 is the middle of the 20 high bar.
    EXPECT_COLOUR_NEAR(at(image, 140, 110), kGreen, 2);
    EXPECT_COLOUR_NEAR(at(image, 160, 110), kBlack, 2);
    bar->setDirection(LoadingBar::Direction::Right);  // filled from 250
    image = frame();
    EXPECT_COLOUR_NEAR(at(image, 240, 110), kBlack, 2);
    EXPECT_COLOUR_NEAR(at(image, 260, 110), kGreen, 2);
    bar->setPercent(0.0f);
    // x 290 was inside the part filled from the right, 250 to 300, so black here shows that zero
    // percent draws nothing, not even a sliver at the edge.
    EXPECT_COLOUR_NEAR(at(frame(), 290, 110), kBlack, 2);
}

// ---- Image view and sizes ---------------------------------------------------------------

TEST_F(WidgetTest, AnImageViewTakesTheSizeOfItsPictureUnlessGivenOne) {
    ImageView* view = ImageView::create("image.png");
    EXPECT_EQ(view->getContentSize(), Size(60, 40));
    // The picture's size rules while this is on, so it is switched off before a size of the test's
    // own is given.
    view->ignoreContentAdaptWithSize(false);
    view->setContentSize({300, 100});
    EXPECT_EQ(view->getContentSize(), Size(300, 100));
    // "Take the size of its own content".
    view->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(view->getContentSize(), Size(60, 40));
    // The given size is remembered while the picture's own size is in force.
    EXPECT_EQ(view->getCustomSize(), Size(300, 100));
    // An image view ignores touches until it is told otherwise, unlike a button, which the cloning
    // test below taps without enabling anything.
    EXPECT_FALSE(view->isTouchEnabled());
}

TEST_F(WidgetTest, AnImageViewWithTouchesOnReportsThem) {
    ImageView* view = ImageView::create("image.png");
    view->setName("image");
    view->setPosition(100, 100);
    view->setTouchEnabled(true);
    scene()->addChild(view);
    uitest::EventLog log;
    log.listen(view);
    tap({100, 100});
    // tap() presses and releases without a move between, so no "image.moved" may appear.
    EXPECT_EQ(log.events, (std::vector<std::string>{"image.began", "image.ended"}));
}

TEST_F(WidgetTest, AnImageViewShowsAFrameAndAnEmptyNameClearsIt) {
    writeFile("sheet.plist",
              R"({"format": "orchard-atlas-1", "texture": "image.png", "frames": {
                   "part.png": {"x": 10, "y": 5, "width": 20, "height": 30}}})");
    // Fatal on failure, since the view below finds "part.png" only through this sheet.
    ASSERT_TRUE(engine::spriteFrames().addSpriteFramesWithFile("sheet.plist"));
    ImageView* view = ImageView::create("part.png", Widget::TextureResType::Frame);
    EXPECT_EQ(view->getContentSize(), Size(20, 30));
    // The view keeps the whole texture and shows a part of it: the rectangle is the frame's place
    // inside the 60 × 40 picture, while the content size is just the frame's 20 × 30.
    EXPECT_EQ(view->getPicture().rect(), Rect(10, 5, 20, 30));
    view->loadTexture("");
    EXPECT_TRUE(view->getPicture().empty());
    EXPECT_EQ(view->getContentSize(), Size(0, 0));
    EXPECT_TRUE(logLines_.empty());
}

TEST_F(WidgetTest, APanelDrawsItsColourUnderItsChildren) {
    drawFrames();
    Panel* panel = Panel::create();
    panel->setContentSize({200, 200});
    panel->setPosition(100, 100);
    panel->setBackgroundColor({0, 0, 255, 255});
    ImageView* child = ImageView::create("image.png");
    // In the panel's own space, so the child's middle lands at 100 + 100 = 200 on both axes of the
    // scene. It covers x 170 to 230 and y 180 to 220.
    child->setPosition(100, 100);  // the panel's middle
    panel->addChild(child);
    scene()->addChild(panel);
    const engine::Image image = frame();
    // The panel spans 100 to 300. The first probe is inside it but off the child, the second is on
    // the child and shows it drawn above the colour, and the third is 20 pixels past the panel's
    // edge.
    EXPECT_COLOUR_NEAR(at(image, 120, 120), engine::Color4B(0, 0, 255, 255), 2);
    EXPECT_COLOUR_NEAR(at(image, 200, 200), kRed, 2);
    EXPECT_COLOUR_NEAR(at(image, 320, 200), kBlack, 2);
}

// ---- Number labels and text -------------------------------------------------------------

TEST_F(WidgetTest, ANumberLabelIsAsWideAsItsText) {
    // Each glyph is 10 wide, so two digits make 20 and the five set below make 50; the height
    // stays at one glyph's 16.
    TextAtlas* label = TextAtlas::create("80", "digits.png", 10, 16, "0");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(20, 16));
    label->setString("12345");
    EXPECT_EQ(label->getString(), "12345");
    EXPECT_EQ(label->getContentSize(), Size(50, 16));
    EXPECT_EQ(label->getLabel()->getString(), "12345");
}

TEST_F(WidgetTest, ANumberLabelWithoutAGlyphSizeIsNotMade) {
    EXPECT_EQ(TextAtlas::create("1", "digits.png", 0, 16, "0"), nullptr);
    // A zero glyph width is refused with a null result and exactly one log line.
    EXPECT_EQ(logLines_.size(), 1u);
}

TEST_F(WidgetTest, ATextTakesTheSizeOfItsText) {
    Text* text = Text::create("Hello", "sans-serif", 24.0f);
    ASSERT_NE(text, nullptr);
    // The widths depend on the font that answers to the name, so the test compares sizes with each
    // other instead of with fixed numbers.
    const Size one = text->getContentSize();
    EXPECT_GT(one.width, 0.0f);
    EXPECT_GT(one.height, 0.0f);
    text->setString("Hello, hello");
    EXPECT_GT(text->getContentSize().width, one.width);
    EXPECT_EQ(text->getContentSize(), text->getLabel()->getContentSize());
    EXPECT_EQ(text->getFontName(), "sans-serif");
    EXPECT_FLOAT_EQ(text->getFontSize(), 24.0f);
}

// ---- Lookup by name ---------------------------------------------------------------------

// root ─┬─ a ─── deep ─── target ("x")
//       └─ b ("x", a button, later in drawing order)
class LookupTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        root = Panel::create();
        root->setName("root");
        a = Widget::create();
        a->setName("a");
        deep = Widget::create();
        deep->setName("deep");
        target = ImageView::create();
        target->setName("x");
        b = Button::create();
        b->setName("x");
        // The explicit orders 0 and 1 make a's branch come before b, which the lookup tests rely
        // on.
        root->addChild(a, 0);
        root->addChild(b, 1);
        a->addChild(deep);
        deep->addChild(target);
    }
    Panel* root = nullptr;
    Widget* a = nullptr;
    Widget* deep = nullptr;
    ImageView* target = nullptr;
    Button* b = nullptr;
};

TEST_F(LookupTest, FindsNamesAnywhereDepthFirstInDrawingOrder) {
    EXPECT_EQ(engine::ui::findChildByName(root, "deep"), deep);
    // Two nodes are called "x". The search goes to the bottom of a's branch before it turns to b,
    // so the deeper target wins over the shallower button.
    EXPECT_EQ(engine::ui::findChildByName(root, "x"), target);
    // The node the search starts from counts as a match too.
    EXPECT_EQ(engine::ui::findChildByName(root, "root"), root);
    EXPECT_EQ(root->findChildByName("deep"), deep);
    EXPECT_EQ(engine::ui::findChildByName(root, "nobody"), nullptr);
    EXPECT_EQ(engine::ui::findChildByName(nullptr, "x"), nullptr);
    // Drawing order, not insertion order, decides.
    b->setLocalZOrder(-1);
    // At -1 the button comes before a, whose order is 0, so the same name now finds the other
    // node.
    EXPECT_EQ(engine::ui::findChildByName(root, "x"), b);
}

TEST_F(LookupTest, ATypedLookupGivesNothingForAnotherKind) {
    EXPECT_EQ(engine::ui::findChildByName<ImageView>(root, "x"), target);
    // The type is checked on the first node with the name; it does not steer the search. The
    // button b is also called "x", but target is met first and is no Button, so the answer is
    // null.
    EXPECT_EQ(engine::ui::findChildByName<Button>(root, "x"), nullptr);
    EXPECT_EQ(root->findChildByName<Widget>("deep"), deep);
}

// ---- Cloning ----------------------------------------------------------------------------

TEST_F(WidgetTest, ACloneCopiesPropertiesAndEveryChild) {
    // The tree to copy: the panel holds a button, a sprite and a plain node, and the button holds
    // a number label and a star. Nearly every property is set to an unusual value, so that one
    // left at its default in the copy shows up.
    Panel* panel = Panel::create();
    panel->setName("Panel_guan_1");
    panel->setContentSize({720, 1000});
    panel->setBackgroundColor({1, 2, 3, 4});
    panel->setPosition(10, 20);
    panel->setTag(7);
    Button* level = Button::create("image.png", "", "bar.png");
    level->setName("level_1");
    level->setPosition(100, 200);
    level->setScale(1.5f, 0.5f);
    level->setRotation(30.0f);
    level->setOpacity(100);
    level->setColor({10, 20, 30});
    level->setEnabled(false);
    level->setSwallowTouches(false);
    panel->addChild(level, 3);
    TextAtlas* number = TextAtlas::create("17", "digits.png", 10, 16, "0");
    number->setName("_levelNum");
    level->addChild(number);
    ImageView* star = ImageView::create("image.png");
    star->setName("_star");
    star->setVisible(false);
    star->ignoreContentAdaptWithSize(false);
    star->setContentSize({33, 44});
    level->addChild(star, -2);
    auto* sprite = engine::Sprite::create("image.png");
    sprite->setName("sprite");
    sprite->setFlippedX(true);
    panel->addChild(sprite);
    auto* plain = engine::Node::create();
    plain->setName("plain");
    panel->addChild(plain);

    // clone() returns a Widget pointer, whatever the real kind is.
    auto* copy = static_cast<Panel*>(panel->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "Panel_guan_1");
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getPosition(), Vec2(10, 20));
    EXPECT_EQ(copy->getContentSize(), Size(720, 1000));
    EXPECT_EQ(copy->getBackgroundColor(), engine::Color4B(1, 2, 3, 4));
    // Only direct children count: the button, the sprite and the plain node.
    ASSERT_EQ(copy->getChildrenCount(), 3u);

    auto* levelCopy = copy->findChildByName<Button>("level_1");
    ASSERT_NE(levelCopy, nullptr);
    EXPECT_NE(levelCopy, level);
    EXPECT_EQ(levelCopy->getLocalZOrder(), 3);
    EXPECT_EQ(levelCopy->getPosition(), Vec2(100, 200));
    EXPECT_FLOAT_EQ(levelCopy->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(levelCopy->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(levelCopy->getRotation(), 30.0f);
    EXPECT_EQ(levelCopy->getOpacity(), 100);
    EXPECT_EQ(levelCopy->getColor(), (engine::Color3B{10, 20, 30}));
    EXPECT_FALSE(levelCopy->isEnabled());
    // setBright was not called on the original; disabling the button is what dims it, and the copy
    // must be dimmed as well.
    EXPECT_FALSE(levelCopy->isBright());
    EXPECT_FALSE(levelCopy->isSwallowTouches());
    // The copy shares the loaded texture instead of holding a second one.
    EXPECT_EQ(levelCopy->getNormalPicture().texture(), level->getNormalPicture().texture());
    EXPECT_EQ(levelCopy->getDisabledPicture().name(), "bar.png");
    // The size is that of the normal picture, 60 × 40; the scale of 1.5 by 0.5 does not enter into
    // it.
    EXPECT_EQ(levelCopy->getContentSize(), Size(60, 40));

    auto* numberCopy = copy->findChildByName<TextAtlas>("_levelNum");
    ASSERT_NE(numberCopy, nullptr);
    EXPECT_EQ(numberCopy->getString(), "17");
    EXPECT_EQ(numberCopy->getContentSize(), Size(20, 16));
    // The inner label must be a separate object, or a new string in the copy would change the
    // original's digits as well.
    EXPECT_NE(numberCopy->getLabel(), number->getLabel());

    auto* starCopy = copy->findChildByName<ImageView>("_star");
    ASSERT_NE(starCopy, nullptr);
    EXPECT_FALSE(starCopy->isVisible());
    EXPECT_EQ(starCopy->getLocalZOrder(), -2);
    EXPECT_EQ(starCopy->getContentSize(), Size(33, 44));
    // The flag has to travel with the size, since with adapting on the star would go back to its
    // picture's 60 × 40.
    EXPECT_FALSE(starCopy->isIgnoreContentAdaptWithSize());

    auto* spriteCopy = copy->findChildByName<engine::Sprite>("sprite");
    ASSERT_NE(spriteCopy, nullptr);
    EXPECT_EQ(spriteCopy->getTexture(), sprite->getTexture());
    EXPECT_TRUE(spriteCopy->isFlippedX());
    EXPECT_NE(copy->findChildByName("plain"), nullptr);

    // Independent of the original.
    numberCopy->setString("99");
    EXPECT_EQ(number->getString(), "17");
    levelCopy->setPosition(0, 0);
    EXPECT_EQ(level->getPosition(), Vec2(100, 200));
    // Every kind in this tree can be copied, so nothing is logged, unlike with the unknown kind in
    // the last test.
    EXPECT_TRUE(logLines_.empty());
}

TEST_F(WidgetTest, ACloneTakesTouchesOfItsOwnWithTheSameCallBack) {
    Button* button = Button::create("image.png");
    button->setName("original");
    button->setPosition(100, 100);
    std::vector<engine::Ref*> senders;
    button->addTouchEventListener([&](engine::Ref* sender, uitest::TouchEventType type) {
        // One entry per tap: the began event is passed over.
        if (type == uitest::TouchEventType::Ended) {
            senders.push_back(sender);
        }
    });
    auto* copy = static_cast<Button*>(button->clone());
    copy->setPosition(300, 100);
    scene()->addChild(button);
    scene()->addChild(copy);
    tap({300, 100});
    tap({100, 100});
    // The callback is shared, but the sender is whichever button was touched. The entries follow
    // the order of the taps, copy first.
    EXPECT_EQ(senders, (std::vector<engine::Ref*>{copy, button}));
}

TEST_F(WidgetTest, ANodeOfAnUnknownKindIsLeftOutOfACloneWithALogLine) {
    // A kind declared only here, so clone() cannot know how to make another.
    struct Custom : engine::Node {};
    Panel* panel = Panel::create();
    auto* custom = engine::createDefault<Custom>();
    custom->setName("custom");
    panel->addChild(custom);
    panel->addChild(ImageView::create("image.png"));
    Widget* copy = panel->clone();
    ASSERT_NE(copy, nullptr);
    // The unknown node is dropped, yet the copy is still made and keeps the image view beside it.
    EXPECT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_EQ(logLinesContaining("\"custom\""), 1u);
}

}  // namespace
