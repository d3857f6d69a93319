/*
 * Checks that layouts written as JSON text become widget trees, and that faulty ones are refused
 * with one log line. The fixture writes the pictures and the atlas that the layouts name; a test
 * then writes a layout, loads it, and looks widgets up by name or reads the captured log lines.
 * Two sorts of trouble are kept apart: a picture that can't be found is logged but the tree is
 * still built, whereas a fault in the text gives null and builds nothing. One table of faulty
 * layouts feeds both loading from a file and loading from text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Size;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::findChildByName;
using engine::ui::ImageView;
using engine::ui::LoadingBar;
using engine::ui::PageView;
using engine::ui::Panel;
using engine::ui::Text;
using engine::ui::TextAtlas;
using engine::ui::TextureResType;
using engine::ui::Widget;

using drawtest::kGreen;
using drawtest::kRed;

// Pictures and an atlas the layouts below refer to.
class LayoutReaderTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePicture("image.png", drawtest::solid(60, 40, kRed).get());
        writePicture("bar.png", drawtest::solid(200, 20, kGreen).get());
        // Room for ten cells of 10 x 16 side by side, the item size the TextAtlas layouts below
        // give for it.
        writePicture("digits.png", drawtest::solid(100, 16, kRed).get());
        // Red in the left 50 columns and green in the right 50, matching the two 50 x 50 frames
        // that ui.plist cuts from it.
        writePicture("sheet.png", drawtest::paint(100, 50, [](int x, int) {
                                      return x < 50 ? kRed : kGreen;
                                  }).get());
        writeFile("ui.plist", R"({"format": "orchard-atlas-1", "texture": "sheet.png", "frames": {
            "red.png": {"x": 0, "y": 0, "width": 50, "height": 50},
            "green.png": {"x": 50, "y": 0, "width": 50, "height": 50}}})");
    }

    // A root panel holding the given children.
    static std::string withChildren(const std::string& children) {
        // The children are joined in as raw JSON, so the caller supplies the commas between them.
        // Messages then refer to them as children[0], children[1] and so on.
        return R"({"format": "orchard-layout-1", "type": "Panel", "size": [720, 1280],
                   "children": [)" +
               children + "]}";
    }
};

// Several tests share this text, and the first of them checks its exact numbers, so a change here
// has to be matched there. It uses both forms of some fields: scale is a pair on "_music" and one
// number on "LoadingBar_1", and pictures are given by frame as well as by file. The frame names
// are those of ui.plist, listed under "atlases".
const char* const kGoodLayout = R"({
  "format": "orchard-layout-1",
  "comment": "everything a layout can hold",
  "atlases": ["ui.plist"],
  "type": "Panel", "name": "root", "size": [720, 1280],
  "backgroundColor": [32, 42, 54], "backgroundOpacity": 180,
  "children": [
    {"type": "ImageView", "name": "Image_12", "picture": {"file": "image.png"},
     "position": [360, 640], "size": [720, 1280]},
    {"type": "Node", "name": "up", "position": [0, 1200], "size": [720, 80],
     "children": [
       {"type": "Button", "name": "_music", "normal": {"frame": "red.png"},
        "pressed": {"frame": "green.png"}, "position": [100, 40], "tag": 12, "zOrder": 3,
        "scale": [1.5, 2], "rotation": 10, "opacity": 200, "color": [255, 128, 0],
        "title": {"text": "Play", "font": "sans-serif", "fontSize": 30, "color": [0, 0, 0]},
        "children": [
          {"type": "ImageView", "name": "Image_20", "picture": {"frame": "green.png"},
           "visible": false}]},
       {"type": "TextAtlas", "name": "_gold", "charMap": "digits.png", "itemWidth": 10,
        "itemHeight": 16, "startChar": "0", "text": "250", "position": [600, 40]}]},
    {"type": "LoadingBar", "name": "LoadingBar_1", "picture": {"file": "bar.png"},
     "percent": 40, "direction": "right", "scale": 2, "anchor": [1, 0.25]},
    {"type": "PageView", "name": "PageView1", "size": [720, 600], "children": [
       {"type": "Panel", "name": "Panel_guan_1", "size": [720, 600], "children": [
          {"type": "ImageView", "name": "level_1", "picture": {"frame": "red.png"},
           "touchEnabled": true, "swallowTouches": false}]},
       {"type": "Panel", "name": "Panel_guan_2", "size": [720, 600]}]},
    {"type": "Text", "name": "_desc", "text": "Hello", "font": "sans-serif", "fontSize": 24,
     "textColor": [255, 255, 0]},
    {"type": "Sprite", "name": "sprite", "picture": {"file": "image.png"}},
    {"type": "Button", "name": "_vedio", "normal": {"file": "image.png"},
     "disabled": {"file": "bar.png"}, "bright": false, "touchEnabled": false},
    {"type": "Button", "name": "_off", "normal": {"file": "image.png"}, "enabled": false},
    {"type": "ImageView", "name": "fitted", "picture": {"file": "image.png"}, "size": [10, 10],
     "sizeFromContent": true}
  ]
})";

// Loads the layout once and goes through it widget by widget. An ASSERT_NE after a lookup ends the
// test on null, so the lines that follow can use the pointer.
TEST_F(LayoutReaderTest, AGoodLayoutGivesItsTreeWithEveryPropertyApplied) {
    writeFile("Good.csb", kGoodLayout);
    Widget* root = engine::ui::loadLayout("Good.csb");
    ASSERT_NE(root, nullptr);
    // The streamed part is evaluated only when the expectation fails, so front() is reached only
    // when there is a line to show.
    EXPECT_TRUE(logLines_.empty()) << logLines_.front();

    auto* panel = dynamic_cast<Panel*>(root);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getName(), "root");
    EXPECT_EQ(panel->getContentSize(), Size(720, 1280));
    // The layout sets no anchor on the root, so (0, 0) is what a Panel has by default; the plain
    // node "up" is held to the same below.
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0, 0));
    // The three colour channels and backgroundOpacity come back as one colour, with the opacity of
    // 180 as its alpha.
    EXPECT_EQ(panel->getBackgroundColor(), engine::Color4B(32, 42, 54, 180));

    auto* background = findChildByName<ImageView>(root, "Image_12");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getContentSize(), Size(720, 1280));  // stretched to its size
    // Giving a size turns off fitting to the picture; otherwise the 60 x 40 of image.png would
    // win, as it does for "fitted" at the end.
    EXPECT_FALSE(background->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(background->getPosition(), Vec2(360, 640));

    auto* up = findChildByName<Widget>(root, "up");
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(up->getContentSize(), Size(720, 80));

    auto* music = findChildByName<Button>(root, "_music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->getParent(), up);
    EXPECT_EQ(music->getTag(), 12);
    EXPECT_EQ(music->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(music->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(music->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(music->getRotation(), 10.0f);
    EXPECT_EQ(music->getOpacity(), 200);
    EXPECT_EQ(music->getColor(), (engine::Color3B{255, 128, 0}));
    // The content size stays at the 50 x 50 of red.png, as the scale of 1.5 by 2 is not worked
    // into it.
    EXPECT_EQ(music->getContentSize(), Size(50, 50));
    EXPECT_EQ(music->getNormalPicture().type(), TextureResType::Frame);
    EXPECT_EQ(music->getPressedPicture().name(), "green.png");
    // The layout names no disabled picture, and the slot stays empty instead of borrowing one of
    // the other two.
    EXPECT_TRUE(music->getDisabledPicture().empty());
    EXPECT_EQ(music->getTitleText(), "Play");
    // No field asks for touch on this button, so this checks the default of a Button.
    EXPECT_TRUE(music->isTouchEnabled());

    auto* badge = findChildByName<ImageView>(root, "Image_20");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getParent(), music);
    EXPECT_FALSE(badge->isVisible());

    auto* gold = findChildByName<TextAtlas>(root, "_gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->getString(), "250");
    // Three characters of itemWidth 10 make 30, and the height is one itemHeight, 16.
    EXPECT_EQ(gold->getContentSize(), Size(30, 16));
    EXPECT_EQ(gold->getLabel()->getStartChar(), '0');
    EXPECT_NE(gold->getLabel()->getTexture(), nullptr);

    auto* bar = findChildByName<LoadingBar>(root, "LoadingBar_1");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40.0f);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::Right);
    // A single number for scale goes to both axes.
    EXPECT_FLOAT_EQ(bar->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(bar->getScaleY(), 2.0f);
    EXPECT_EQ(bar->getAnchorPoint(), Vec2(1, 0.25f));
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));

    auto* pages = findChildByName<PageView>(root, "PageView1");
    ASSERT_NE(pages, nullptr);
    // The children of a PageView become its pages, in order. Page 1 therefore starts one page
    // width, 720, to the right of page 0.
    ASSERT_EQ(pages->getPageCount(), 2);
    EXPECT_EQ(pages->getPage(0)->getName(), "Panel_guan_1");
    EXPECT_FLOAT_EQ(pages->getPage(1)->getPositionX(), 720.0f);
    auto* level = findChildByName<ImageView>(root, "level_1");
    ASSERT_NE(level, nullptr);
    // Touch is on while swallowing is off, so the two fields have to be applied independently.
    EXPECT_TRUE(level->isTouchEnabled());
    EXPECT_FALSE(level->isSwallowTouches());
    EXPECT_EQ(level->getContentSize(), Size(50, 50));

    auto* desc = findChildByName<Text>(root, "_desc");
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->getString(), "Hello");
    EXPECT_FLOAT_EQ(desc->getFontSize(), 24.0f);
    // textColor has only three channels; the alpha is filled in as 255.
    EXPECT_EQ(desc->getTextColor(), engine::Color4B(255, 255, 0, 255));

    auto* sprite = findChildByName<engine::Sprite>(root, "sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(60, 40));

    auto* video = findChildByName<Button>(root, "_vedio");
    ASSERT_NE(video, nullptr);
    // enabled, bright and touchEnabled are separate states: this button stays enabled although it
    // shows its disabled look and takes no touch. For "_off" there is a link, as enabled false
    // clears bright as well.
    EXPECT_TRUE(video->isEnabled());
    EXPECT_FALSE(video->isBright());
    EXPECT_FALSE(video->isTouchEnabled());
    EXPECT_EQ(video->getLook(), Button::Look::Disabled);
    auto* off = findChildByName<Button>(root, "_off");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(off->isBright());

    auto* fitted = findChildByName<ImageView>(root, "fitted");
    ASSERT_NE(fitted, nullptr);
    // sizeFromContent wins over size: the widget measures 60 x 40 like its picture, while the
    // given 10 x 10 is kept as the custom size.
    EXPECT_EQ(fitted->getContentSize(), Size(60, 40));
    EXPECT_EQ(fitted->getCustomSize(), Size(10, 10));
}

TEST_F(LayoutReaderTest, ALoadedLayoutWorksInTheScene) {
    writeFile("Good.csb", kGoodLayout);
    Widget* root = engine::ui::loadLayout("Good.csb");
    ASSERT_NE(root, nullptr);
    scene()->addChild(root, 40);
    uitest::EventLog log;
    auto* music = findChildByName<Button>(root, "_music");
    log.listen(music);
    // "up" sits at (0, 1200); the button at (100, 40) in it, 75 × 100 once scaled.
    const Vec2 centre = music->convertToWorldSpace({25, 25});
    // The point is the middle of the button's own 50 x 50 space, converted to world space, so the
    // scale, the rotation and the offset of "up" are all accounted for without repeating that sum
    // here.
    tap(centre);
    EXPECT_EQ(log.events, (std::vector<std::string>{"_music.began", "_music.ended"}));
    // The log is read after drawing and stepping a frame, so the check covers complaints from
    // these as well as from loading.
    drawFrames();
    stepFrames(1);
    EXPECT_TRUE(logLines_.empty()) << logLines_.front();
}

TEST_F(LayoutReaderTest, TwoLoadsGiveTwoTrees) {
    writeFile("Good.csb", kGoodLayout);
    Widget* first = engine::ui::loadLayout("Good.csb");
    Widget* second = engine::ui::loadLayout("Good.csb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Different pointers under the same name show that a load builds new widgets and does not hand
    // out those of an earlier load.
    EXPECT_NE(findChildByName(first, "_gold"), findChildByName(second, "_gold"));
}

TEST_F(LayoutReaderTest, ChildrenNestedToTheLimitAreRead) {
    std::string text = R"({"type": "Node", "name": "deepest"})";
    // The innermost node is itself a level, so only kMaxLayoutDepth - 1 wrappers are added. With a
    // limit of 32 that makes 31 wrappers and 32 nested nodes, the deepest allowed below the root;
    // the NestedTooDeep entry goes one further.
    for (int level = 0; level < engine::ui::kMaxLayoutDepth - 1; ++level) {
        text = R"({"type": "Node", "children": [)" + text + "]}";
    }
    writeFile("Deep.csb", withChildren(text));
    Widget* root = engine::ui::loadLayout("Deep.csb");
    ASSERT_NE(root, nullptr);
    int depth = 0;
    // Counts the steps from the innermost node up to the root, so a direct child of the root has
    // depth 1.
    for (engine::Node* node = findChildByName(root, "deepest"); node != root;
         node = node->getParent()) {
        ++depth;
    }
    EXPECT_EQ(depth, engine::ui::kMaxLayoutDepth);
}

TEST_F(LayoutReaderTest, MissingPicturesAreReportedAndTheWidgetsGoWithout) {
    writeFile("Holes.csb", withChildren(R"(
        {"type": "Button", "name": "b", "normal": {"frame": "nothere.png"},
         "pressed": {"file": "image.png"}},
        {"type": "ImageView", "name": "i", "picture": {"file": "gone.png"}},
        {"type": "TextAtlas", "name": "t", "charMap": "nodigits.png", "itemWidth": 10,
         "itemHeight": 16, "text": "12"},
        {"type": "Sprite", "name": "s", "picture": {"frame": "nosprite.png"}})"));
    Widget* root = engine::ui::loadLayout("Holes.csb");
    ASSERT_NE(root, nullptr);
    // One line for each of the four missing pictures. The button's pressed picture exists, so it
    // adds none.
    EXPECT_EQ(logLines_.size(), 4u);
    // A message holds the layout file, then the path to the field, then the name that was not
    // found.
    EXPECT_EQ(logLinesContaining("Holes.csb: children[0].normal: no sprite frame \"nothere.png\""),
              1u);
    EXPECT_EQ(logLinesContaining("Holes.csb: children[1].picture: no picture file \"gone.png\""),
              1u);
    EXPECT_EQ(logLinesContaining("Holes.csb: children[2].charMap: no picture file"), 1u);
    EXPECT_EQ(logLinesContaining("Holes.csb: children[3].picture: no sprite frame"), 1u);

    auto* button = findChildByName<Button>(root, "b");
    ASSERT_NE(button, nullptr);
    // A missing picture empties its own slot only; the pressed picture of the same button is still
    // set.
    EXPECT_TRUE(button->getNormalPicture().empty());
    EXPECT_FALSE(button->getPressedPicture().empty());
    auto* atlas = findChildByName<TextAtlas>(root, "t");
    ASSERT_NE(atlas, nullptr);
    // Two characters of itemWidth 10 make 20, worked out from the layout's numbers, so the strip
    // is not needed for it.
    EXPECT_EQ(atlas->getContentSize(), Size(20, 16));  // keeps its size, draws nothing
    EXPECT_EQ(atlas->getLabel()->getTexture(), nullptr);

    // Widgets left without a picture must also get through drawing and a frame step.
    scene()->addChild(root);
    drawFrames();
    stepFrames(1);
}

TEST_F(LayoutReaderTest, AMissingLayoutFileIsOneLogLine) {
    EXPECT_EQ(engine::ui::loadLayout("Absent.csb"), nullptr);
    // The count is asserted first because the next line indexes the first entry.
    ASSERT_EQ(logLines_.size(), 1u);
    EXPECT_NE(logLines_[0].find("Absent.csb: layout file not found"), std::string::npos);
}

TEST_F(LayoutReaderTest, FindLayoutErrorChecksWithoutLogging) {
    // A sound layout gives back an empty string, while a fault is returned as text to the caller
    // instead of going to the log.
    EXPECT_EQ(engine::ui::findLayoutError(kGoodLayout), "");
    // The range is that of a signed 32-bit integer. No file name is passed in, so the text starts
    // straight at the path of the field.
    EXPECT_EQ(engine::ui::findLayoutError(withChildren(R"({"type": "Node", "tag": "x"})")),
              "children[0].tag: expected an integer from -2147483648 to 2147483647");
    EXPECT_TRUE(logLines_.empty());
}

// ---- Malformed files --------------------------------------------------------------------

struct BadLayout {
    // Used as the file name and as the last part of the test's name, so it must be unique in the
    // table and hold only letters, digits and underscores.
    std::string name;
    // The complete text of the layout, root included, written out or passed on unchanged.
    std::string text;
    std::string complaint;  // what the one log line says after the file name
};

// The argument counts the wrappers, so the result is levels + 1 nodes deep: nested(0) is a lone
// node and nested(1) a node holding one. wrap(nested(32)) thus puts its innermost node 33 levels
// below the root, one past the limit.
std::string nested(int levels) {
    std::string text = R"({"type": "Node"})";
    for (int level = 0; level < levels; ++level) {
        text = R"({"type": "Node", "children": [)" + text + "]}";
    }
    return text;
}

// Puts commas only between nodes, because a stray one would make the text invalid JSON and hide
// the fault wanted here. A count of 0 gives empty text. With kMaxLayoutNodes children the root
// adds one more, which makes 10001 nodes against a limit of 10000.
std::string manyChildren(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + std::string(R"({"type": "Node"})");
    }
    return text;
}

// Does for the table what withChildren does for the fixture's own tests: the table is built
// outside the fixture and can't reach its protected members. The root gets no size here.
std::string wrap(const std::string& children) {
    return R"({"format": "orchard-layout-1", "type": "Panel", "children": [)" + children + "]}";
}

// An entry should carry a single fault, since the tests allow one log line and look for one
// complaint in it. The complaint is searched for as a substring, so it may stop early, as
// ZOrderFraction does at "expected an integer". Paths count from 0: PositionNotAnArray has two
// good nodes first, so its fault is at children[2].
std::vector<BadLayout> badLayouts() {
    // Opens an ImageView object without closing it; an entry using it appends the remaining fields
    // and the final brace.
    const std::string image = R"({"type": "ImageView", )";
    // Some values sit just outside a range, such as the channel of 256, and PositionHuge is valid
    // JSON though 1e300 is far above the largest float, about 3.4e38. The last three entries are
    // sized from the reader's constants, while their complaints spell out 32, 10000 and 4194304,
    // so changing a constant means changing its complaint too. In TooBig the comment alone fills
    // the limit, and the JSON round it takes the text over.
    return {
        {"NotJson", R"({"format": )", "not valid JSON"},
        {"TextAfterTheRoot", wrap("") + " x", "not valid JSON"},
        {"DuplicateField", R"({"format": "orchard-layout-1", "type": "Panel", "type": "Node"})",
         "not valid JSON"},
        {"Comment", "// a layout\n" + wrap(""), "not valid JSON"},
        {"ParserNesting", std::string(100000, '['), "not valid JSON"},
        {"TopLevelArray", "[]", "the top level must be an object"},
        {"MissingFormat", R"({"type": "Panel"})", "format: expected \"orchard-layout-1\""},
        {"OtherFormat", R"({"format": "orchard-layout-2", "type": "Panel"})",
         "format: expected \"orchard-layout-1\""},
        {"RootSprite", R"({"format": "orchard-layout-1", "type": "Sprite"})",
         "type: the root must be a widget, not a Sprite"},
        {"RootWithoutType", R"({"format": "orchard-layout-1"})",
         "type: missing; every node needs a type"},
        {"UnknownType", wrap(R"({"type": "Slider"})"),
         "children[0].type: unknown node type \"Slider\""},
        {"TypeNotAString", wrap(R"({"type": 3})"), "children[0].type: expected a string"},
        {"PositionNotAnArray",
         wrap(R"({"type": "Node"}, {"type": "Node"}, {"type": "Node", "position": "10,20"})"),
         "children[2].position: expected an array of 2 numbers"},
        {"PositionOfOneNumber", wrap(R"({"type": "Node", "position": [1]})"),
         "children[0].position: expected an array of 2 numbers"},
        {"PositionOfStrings", wrap(R"({"type": "Node", "position": ["1", "2"]})"),
         "children[0].position: expected an array of 2 numbers"},
        {"PositionHuge", wrap(R"({"type": "Node", "position": [1e300, 0]})"),
         "children[0].position: expected an array of 2 numbers"},
        {"AnchorOfBooleans", wrap(R"({"type": "Node", "anchor": [true, false]})"),
         "children[0].anchor: expected an array of 2 numbers"},
        {"SizeNegative", wrap(R"({"type": "Node", "size": [-1, 5]})"),
         "children[0].size: expected an array of 2 numbers not below 0"},
        {"ScaleString", wrap(R"({"type": "Node", "scale": "2"})"),
         "children[0].scale: expected a number or an array of 2 numbers"},
        {"RotationString", wrap(R"({"type": "Node", "rotation": "90"})"),
         "children[0].rotation: expected a number"},
        {"OpacityTooHigh", wrap(R"({"type": "Node", "opacity": 300})"),
         "children[0].opacity: expected an integer from 0 to 255"},
        {"OpacityFraction", wrap(R"({"type": "Node", "opacity": 0.5})"),
         "children[0].opacity: expected an integer from 0 to 255"},
        {"ColorOfTwo", wrap(R"({"type": "Node", "color": [1, 2]})"),
         "children[0].color: expected an array of 3 integers from 0 to 255"},
        {"ColorChannelTooHigh", wrap(R"({"type": "Node", "color": [1, 2, 256]})"),
         "children[0].color: expected an array of 3 integers from 0 to 255"},
        {"VisibleString", wrap(R"({"type": "Node", "visible": "yes"})"),
         "children[0].visible: expected true or false"},
        {"NameNumber", wrap(R"({"type": "Node", "name": 5})"),
         "children[0].name: expected a string"},
        {"ZOrderFraction", wrap(R"({"type": "Node", "zOrder": 1.5})"),
         "children[0].zOrder: expected an integer"},
        {"MisspelledField", wrap(image + R"("postion": [1, 2]})"),
         "children[0].postion: not a field of ImageView"},
        {"FieldOfAnotherKind", wrap(R"({"type": "Button", "percent": 5})"),
         "children[0].percent: not a field of Button"},
        {"SizeOfANumberLabel",
         wrap(R"({"type": "TextAtlas", "charMap": "d.png", "itemWidth": 1, "itemHeight": 1,
                  "size": [1, 1]})"),
         "children[0].size: not a field of TextAtlas"},
        {"FormatBelowTheRoot", wrap(image + R"("format": "orchard-layout-1"})"),
         "children[0].format: not a field of ImageView nodes below the root"},
        {"ChildrenNotAnArray", R"({"format": "orchard-layout-1", "type": "Panel",
                                   "children": {"type": "Node"}})",
         "children: expected an array of nodes"},
        {"ChildNotAnObject", wrap(R"({"type": "Node"}, 7)"), "children[1]: expected a node object"},
        {"BadGrandchild",
         wrap(R"({"type": "Node", "children": [{"type": "Node"}, {"type": "Node", "name": []}]})"),
         "children[0].children[1].name: expected a string"},
        {"PictureWithAnEmptyName", wrap(image + R"("picture": {"frame": ""}})"),
         "children[0].picture.frame: expected a non-empty string"},
        {"PictureFromFrameAndFile", wrap(image + R"("picture": {"frame": "a", "file": "b"}})"),
         "children[0].picture: expected {\"frame\": name} or {\"file\": name}"},
        {"PictureAsAString", wrap(image + R"("picture": "a.png"})"),
         "children[0].picture: expected {\"frame\": name} or {\"file\": name}"},
        {"ButtonPictureNumber", wrap(R"({"type": "Button", "normal": {"file": 3}})"),
         "children[0].normal.file: expected a non-empty string"},
        {"NumberLabelWithoutStrip", wrap(R"({"type": "TextAtlas", "itemWidth": 1,
                                              "itemHeight": 1})"),
         "children[0]: a TextAtlas needs \"charMap\", \"itemWidth\" and \"itemHeight\""},
        {"StartCharOfTwo",
         wrap(R"({"type": "TextAtlas", "charMap": "d.png", "itemWidth": 1, "itemHeight": 1,
                  "startChar": "01"})"),
         "children[0].startChar: expected a string of one character"},
        {"ItemWidthZero",
         wrap(R"({"type": "TextAtlas", "charMap": "d.png", "itemWidth": 0, "itemHeight": 1})"),
         "children[0].itemWidth: expected an integer from 1 to 4096"},
        {"DirectionUp", wrap(R"({"type": "LoadingBar", "direction": "up"})"),
         "children[0].direction: expected \"left\" or \"right\""},
        {"PercentAboveHundred", wrap(R"({"type": "LoadingBar", "percent": 120})"),
         "children[0].percent: expected a number from 0 to 100"},
        {"FontSizeZero", wrap(R"({"type": "Text", "fontSize": 0})"),
         "children[0].fontSize: expected a number above 0"},
        {"TitleWithAStrangeField", wrap(R"({"type": "Button", "title": {"size": 3}})"),
         "children[0].title.size: not a field of a button title"},
        {"SpriteAsAPage", wrap(R"({"type": "PageView", "children": [{"type": "Sprite"}]})"),
         "children[0].children[0].type: a page of a PageView must be a widget"},
        {"AtlasesNotAnArray", R"({"format": "orchard-layout-1", "type": "Panel",
                                  "atlases": "ui.plist"})",
         "atlases: expected an array of atlas file names"},
        {"AtlasNameNumber", R"({"format": "orchard-layout-1", "type": "Panel",
                                "atlases": ["ui.plist", 2]})",
         "atlases[1]: expected a non-empty string"},
        {"NestedTooDeep", wrap(nested(engine::ui::kMaxLayoutDepth)),
         "children nested deeper than 32 levels"},
        {"TooManyNodes", wrap(manyChildren(engine::ui::kMaxLayoutNodes)), "more than 10000 nodes"},
        {"TooBig",
         wrap(R"({"type": "Node", "comment": ")" + std::string(engine::ui::kMaxLayoutBytes, 'x') +
              "\"}"),
         "larger than 4194304 bytes"},
    };
}

// Combines the fixture's pictures and log capture with one table entry per test, so each bad
// layout starts with a fresh fixture.
class BadLayoutTest : public LayoutReaderTest, public ::testing::WithParamInterface<BadLayout> {};

TEST_P(BadLayoutTest, IsRejectedWithOneLogLineNamingTheFileAndTheFault) {
    const BadLayout& bad = GetParam();
    const std::string file = bad.name + ".csb";
    writeFile(file, bad.text);
    // Taken after the file is written and right before the load, so the comparison at the end
    // covers the load alone.
    const auto liveBefore = engine::Ref::liveObjects();
    EXPECT_EQ(engine::ui::loadLayout(file), nullptr);
    // A second line would mean that the fault was reported twice or that reading went on past it.
    ASSERT_EQ(logLines_.size(), 1u) << logLines_.front();
    EXPECT_NE(logLines_[0].find(file), std::string::npos) << logLines_[0];
    EXPECT_NE(logLines_[0].find(bad.complaint), std::string::npos) << logLines_[0];
    // Nothing is built from a rejected file.
    EXPECT_EQ(engine::Ref::liveObjects(), liveBefore);
}

// The last argument names each test after its entry. Without it the tests would be numbered by
// position, and inserting an entry would shift the names of those after it.
INSTANTIATE_TEST_SUITE_P(Layouts, BadLayoutTest, ::testing::ValuesIn(badLayouts()),
                         [](const auto& info) { return info.param.name; });

// Runs the same table through loadLayoutFromText, so a text must be refused with the same
// complaint whether or not it comes from a file.
TEST_F(LayoutReaderTest, EveryBadLayoutAlsoFailsFromText) {
    for (const BadLayout& bad : badLayouts()) {
        // One fixture serves the whole loop, so the line left by the entry before has to go or the
        // count of 1 below would fail.
        logLines_.clear();
        // No file of this name is written; the second argument serves as the label in front of the
        // message.
        EXPECT_EQ(engine::ui::loadLayoutFromText(bad.text, "Inline.csb"), nullptr) << bad.name;
        ASSERT_EQ(logLines_.size(), 1u) << bad.name;
        EXPECT_NE(logLines_[0].find("Inline.csb: "), std::string::npos) << logLines_[0];
        EXPECT_NE(logLines_[0].find(bad.complaint), std::string::npos) << logLines_[0];
        // The check that builds nothing has to refuse the same texts, or it would pass layouts
        // that then fail to load.
        EXPECT_NE(engine::ui::findLayoutError(bad.text), "") << bad.name;
    }
}

}  // namespace
