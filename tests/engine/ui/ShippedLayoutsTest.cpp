/*
 * Checks the shipped layout files against tables of what the screens expect, once for each
 * language folder. One table lists the widgets of each layout; the tests load the file, look each
 * widget up by name and test its class and size, using the captured log to notice complaints.
 * Other tests load pictures by name, measure digit strips and compare drawn frames with a blank
 * one. The last fills the play scene's numbers to full length and compares their boxes with the
 * screen, their neighbours and each other. A layout added to the assets needs a row in the table,
 * or the first test fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextAtlas.h"
#include "tests/engine/ui/UiTestSupport.h"

// The layouts shipped under assets/, read as the game reads them: the game's search paths
// ending in one language folder, so a picture missing from either folder is caught.
namespace {

using engine::ui::Widget;

// The class a looked-up widget must have. Widget accepts every class and is for names where only
// presence matters.
enum class Kind { Button, ImageView, TextAtlas, LoadingBar, PageView, Panel, Widget };

// Used in failure messages. The switch has no default label, so a compiler can warn when a new
// Kind is left out; the last return serves values outside the enum.
const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Button:
            return "button";
        case Kind::ImageView:
            return "image view";
        case Kind::TextAtlas:
            return "number-atlas label";
        case Kind::LoadingBar:
            return "progress bar";
        case Kind::PageView:
            return "page view";
        case Kind::Panel:
            return "panel";
        case Kind::Widget:
            return "widget";
    }
    return "?";
}

// The casts also accept subclasses of the class asked for. A null pointer fails for each kind
// except Widget, which is why the caller rejects null before asking.
bool isKind(const Widget* widget, Kind kind) {
    switch (kind) {
        case Kind::Button:
            return dynamic_cast<const engine::ui::Button*>(widget) != nullptr;
        case Kind::ImageView:
            return dynamic_cast<const engine::ui::ImageView*>(widget) != nullptr;
        case Kind::TextAtlas:
            return dynamic_cast<const engine::ui::TextAtlas*>(widget) != nullptr;
        case Kind::LoadingBar:
            return dynamic_cast<const engine::ui::LoadingBar*>(widget) != nullptr;
        case Kind::PageView:
            return dynamic_cast<const engine::ui::PageView*>(widget) != nullptr;
        case Kind::Panel:
            return dynamic_cast<const engine::ui::Panel*>(widget) != nullptr;
        case Kind::Widget:
            return true;
    }
    return false;
}

// Kinds whose look is a picture: an empty size means the picture was not found.
bool showsPicture(Kind kind) {
    // TextAtlas is left out because its size depends on its text; the layout test gives such a
    // label digits before measuring it.
    return kind == Kind::Button || kind == Kind::ImageView || kind == Kind::LoadingBar;
}

// One expected widget. The parent matters where a name occurs more than once in a layout: Image_20
// sits under three different buttons of the play screen, and a search from the root could not tell
// them apart.
struct Lookup {
    std::string name;
    Kind kind;
    // Where to look: "" for anywhere below the root, else the name of the parent to search.
    std::string inside;
};

// The file is a bare name without a folder, because it is both loaded through the search paths and
// compared with the file names found under the assets.
struct ShippedLayout {
    const char* file;
    std::vector<Lookup> widgets;
};

// Eight fixed rows plus three for each of the 20 level slots, 68 in all.
std::vector<Lookup> chooserWidgets() {
    std::vector<Lookup> widgets = {
        {"PageView1", Kind::PageView, ""}, {"Panel_guan_1", Kind::Panel, "PageView1"},
        {"_dian1", Kind::ImageView, ""},   {"_bg", Kind::ImageView, ""},
        {"Image_1", Kind::ImageView, ""},  {"Image_2", Kind::ImageView, ""},
        {"_type", Kind::ImageView, ""},    {"_back", Kind::Button, ""},
    };
    for (int slot = 1; slot <= 20; ++slot) {
        // Slot 7, for example, expects level_7 inside Panel_guan_1, then _levelNum and _star
        // inside level_7. Without the parent, each slot's lookup could be met by the same first
        // match.
        const std::string button = "level_" + std::to_string(slot);
        widgets.push_back({button, Kind::ImageView, "Panel_guan_1"});
        widgets.push_back({"_levelNum", Kind::TextAtlas, button});
        widgets.push_back({"_star", Kind::ImageView, button});
    }
    return widgets;
}

// Shared by lianliankan_over.csb and win.csb, so a widget added here is demanded of both.
std::vector<Lookup> resultWidgets() {
    return {
        {"_next", Kind::Button, ""},      {"_refresh", Kind::Button, ""},
        {"_menu", Kind::Button, ""},      {"_share", Kind::Button, ""},
        {"_range", Kind::Button, ""},     {"_desc", Kind::ImageView, ""},
        {"_score", Kind::TextAtlas, ""},  {"_level", Kind::TextAtlas, ""},
        {"_best", Kind::TextAtlas, ""},   {"star1_0", Kind::ImageView, ""},
        {"star1_1", Kind::ImageView, ""}, {"star1_2", Kind::ImageView, ""},
    };
}

// Built on the first call and kept for the rest of the run, so the tests can hold references into
// it. Order does not matter, as each layout is loaded and checked on its own.
const std::vector<ShippedLayout>& shippedLayouts() {
    static const std::vector<ShippedLayout> layouts = {
        {"lianliankan_begin.csb",
         {{"_mode1", Kind::Button, ""},
          {"_music", Kind::Button, ""},
          {"_voice", Kind::Button, ""},
          {"_rate", Kind::Button, ""},
          {"_gold", Kind::TextAtlas, ""},
          {"Image_left", Kind::ImageView, ""},
          {"Image_12", Kind::ImageView, ""},
          {"Image_15", Kind::ImageView, ""},
          {"Image_1", Kind::ImageView, ""},
          {"Image_2", Kind::ImageView, ""}}},
        {"lianliankan_choose.csb", chooserWidgets()},
        {"lianliankan_game.csb",
         {{"LoadingBar_1", Kind::LoadingBar, ""}, {"_score", Kind::TextAtlas, ""},
          {"AtlasLabel_lj", Kind::TextAtlas, ""}, {"_level", Kind::TextAtlas, ""},
          {"_pause", Kind::Button, ""},           {"_refresh", Kind::Button, ""},
          {"Image_20", Kind::Widget, "_refresh"}, {"_bomb", Kind::Button, ""},
          {"Image_20", Kind::Widget, "_bomb"},    {"_mirror", Kind::Button, ""},
          {"Image_20", Kind::Widget, "_mirror"},  {"_money", Kind::Button, ""},
          {"_refreshNum", Kind::TextAtlas, ""},   {"_mirrorNum", Kind::TextAtlas, ""},
          {"_bombNum", Kind::TextAtlas, ""},      {"_gold", Kind::TextAtlas, ""},
          {"_refreshMoney", Kind::TextAtlas, ""}, {"_bombMoney", Kind::TextAtlas, ""},
          {"_mirrorMoney", Kind::TextAtlas, ""},  {"up", Kind::Widget, ""},
          {"bottom", Kind::Widget, ""},           {"Image_3", Kind::ImageView, ""}}},
        {"lianliankan_pause.csb",
         {{"_bg", Kind::ImageView, ""},
          {"_play", Kind::Button, ""},
          {"_close", Kind::Button, ""},
          {"_menu", Kind::Button, ""},
          {"_refresh", Kind::Button, ""},
          {"_share", Kind::Button, ""},
          {"_music", Kind::Button, ""},
          {"_sound", Kind::Button, ""},
          {"_title", Kind::Widget, ""},
          {"_descr", Kind::Widget, ""}}},
        {"lianliankan_over.csb", resultWidgets()},
        {"win.csb", resultWidgets()},
        {"lianliankan_buy.csb",
         {{"_bg", Kind::ImageView, ""},
          {"_bg2", Kind::ImageView, ""},
          {"_title", Kind::Widget, ""},
          {"_buyDesc", Kind::ImageView, ""},
          {"_close", Kind::Button, ""},
          {"_close_0", Kind::Button, ""},
          {"_money1", Kind::Button, ""},
          {"_money2", Kind::Button, ""},
          {"_money3", Kind::Button, ""},
          {"_money4", Kind::Button, ""},
          {"_money5", Kind::Widget, ""},
          {"_vedio", Kind::Button, ""}}},
        {"lianliankan_ads.csb",
         {{"_bg", Kind::ImageView, ""}, {"_sure", Kind::Button, ""}, {"_close", Kind::Button, ""}}},
        {"desc.csb", {{"Image_1", Kind::ImageView, ""}, {"_close", Kind::Button, ""}}},
        {"lianliankan_rate.csb", {{"_yes", Kind::Button, ""}, {"_no", Kind::Button, ""}}},
        {"lianliankan_sign.csb",
         {{"_bg", Kind::ImageView, ""},
          {"_title", Kind::Widget, ""},
          {"_money", Kind::Widget, ""},
          {"Image_4", Kind::Widget, ""},
          {"AtlasLabel_mon", Kind::TextAtlas, ""},
          {"_sure", Kind::Button, ""},
          {"_vedio", Kind::Button, ""}}},
    };
    return layouts;
}

// Pictures the screens set by name at run time, beside those the layouts name.
const std::vector<std::string> kPictureFiles = {
    "KS_groundX.jpg", "KS_yy_n.png",  "KS_yy_c.png",    "KS_yyno_n.png", "KS_yyno_c.png",
    "KS_yx_n.png",    "KS_yx_c.png",  "KS_yxno_n.png",  "KS_yxno_c.png", "JS_yyN.png",
    "JS_yyC.png",     "JS_yynoN.png", "JS_yynoC.png",   "JS_yxN.png",    "JS_yxC.png",
    "JS_yxnoN.png",   "JS_yxnoC.png", "stage.png",      "stage_sz.png",  "hongxian.png",
    "ZY_labelX.jpg",  "erweima.jpg",  "yx_FSnumber.png"};
// Frames the chooser sets from the atlas its layout loads.
const std::vector<std::string> kChooserFrames = {"GK_normal.png", "GK_suo.png", "GKbutton_xz.png",
                                                 "GK_X1.png",     "GK_X2.png",  "GK_X3.png",
                                                 "MS_fy01.png",   "MS_fy02.png"};

// The play scene's heads-up display with every number at its longest, placed as the play
// scene places it on each screen shape: the layout centred on the visible area, the top and
// bottom bars moved towards the screen's edges.
struct ScreenShape {
    // Appears in failure traces and in the names of saved pictures.
    const char* name;
    float visibleHeight;  // design units at the fixed width of 720
    // The three moves are added to the y positions of the nodes up, bottom and _score, after the
    // whole layout has been centred; a positive value moves a node up.
    float upMove;
    float bottomMove;
    float scoreMove;
};

// Half the layout height of 1280 that the loading test insists on; a layout of another height
// would be centred wrongly.
constexpr float kHalfLayout = 640.0f;
// A 1080 by 2340 screen scaled to a width of 720 is 2340 * 720 / 1080 = 1560 high. Its top bar
// then moves by 780 - 640 - 3 = 137 and its bottom bar by -140 + 80 = -60.
const ScreenShape kScreenShapes[] = {
    {"720x1280", 1280.0f, 35.0f, 25.0f, 0.0f},
    {"1080x2340", 1560.0f, 1560.0f / 2 - kHalfLayout - 3.0f, -(1560.0f / 2 - kHalfLayout) + 80.0f,
     -3.0f},
};

// One number of the display, with the room it has to fit into.
struct HudNumber {
    const char* label;
    // Where the label and the pictures named below are looked up: "" for the whole layout.
    const char* scope;
    // The longest length to allow for; the label is filled with this many eights.
    int digits;
    // Pictures the number must keep clear of.
    std::vector<std::string> clearOf;
    // The picture the number sits on and must stay wholly inside, or "".
    std::string within;
};

struct Language {
    const char* folder;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Language. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.folder;
}

class ShippedLayoutsTest : public uitest::UiTest, public ::testing::WithParamInterface<Language> {
protected:
    // The base class goes first, so the roots and search paths given here are the ones in force
    // when a test body starts. Only the folder under test is on the path, so the other language
    // cannot fill a gap.
    void SetUp() override {
        UiTest::SetUp();
        engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
        engine::files().setSearchPaths(
            {"data", "gameui", "sound", "effect", "new_ui", GetParam().folder});
    }

    // Reports a failed load but does not end the test, so callers have to check for null
    // themselves.
    Widget* load(const std::string& file) {
        Widget* root = engine::ui::loadLayout(file);
        EXPECT_NE(root, nullptr) << file;
        return root;
    }

    // For looking at: the HUD as placed, over the tall screen's own background where the
    // play scene puts one, at design scale on a screen of the shape's height.
    void saveHudShot(Widget* root, const ScreenShape& shape, const std::string& file) {
        std::unique_ptr<engine::Renderer> renderer =
            engine::Renderer::createOffscreen(720, static_cast<int>(shape.visibleHeight));
        ASSERT_NE(renderer, nullptr);
        // The frame has the design width of 720, so fixing the width gives a scale of 1 and lets
        // the visible height follow the frame, 1280 or 1560.
        engine::director().screen().setFrameSize({720.0f, shape.visibleHeight});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedWidth);
        engine::director().setFrameTarget(renderer.get());
        scene()->removeAllChildren();
        // Applies to the 1560 shape only. The layout's own Image_3 is hidden, and the taller
        // picture goes in at order 39, just beneath the layout at 40.
        if (shape.visibleHeight > 1280.0f) {
            if (engine::Node* picture = engine::ui::findNodeByName(root, "Image_3")) {
                picture->setVisible(false);
            }
            auto* background = engine::ui::ImageView::create("KS_groundX.jpg");
            ASSERT_NE(background, nullptr);
            background->setPosition({360.0f, shape.visibleHeight / 2});
            scene()->addChild(background, 39);
        }
        scene()->addChild(root, 40);
        runFrames(1);
        EXPECT_TRUE(renderer->saveLastFrame(file)) << file;
        scene()->removeAllChildren();
        // The renderer belongs to this function, so the director must let go of it before the
        // function returns and destroys it.
        engine::director().setFrameTarget(nullptr);
        engine::director().screen().setFrameSize({720, 1280});
        engine::director().screen().setDesignResolution({720, 1280},
                                                        engine::ResolutionPolicy::FixedHeight);
    }

    // Joins the captured lines for failure messages, so that a failed check shows what was logged.
    std::string logText() const {
        std::string text;
        for (const std::string& line : logLines_) {
            text += line + "\n";
        }
        return text;
    }
};

TEST_P(ShippedLayoutsTest, EveryShippedLayoutIsListedHere) {
    // A new layout under assets/ without its table row would go unchecked.
    std::vector<std::string> unlisted;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(ORCHARD_ASSET_DIR))) {
        if (entry.path().extension() != ".csb") {
            continue;
        }
        // Compares names without their folders, so a layout counts as listed wherever it lies
        // under the assets. The opposite case, a row whose file is gone, shows up when the layout
        // is loaded.
        const std::string file = entry.path().filename().string();
        bool listed = false;
        for (const ShippedLayout& layout : shippedLayouts()) {
            listed = listed || file == layout.file;
        }
        if (!listed) {
            unlisted.push_back(entry.path().string());
        }
    }
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(unlisted.empty()) << unlisted.front();
}

TEST_P(ShippedLayoutsTest, LoadsWithoutComplaintAndHoldsTheWidgetsTheScreensLookUp) {
    for (const ShippedLayout& layout : shippedLayouts()) {
        SCOPED_TRACE(layout.file);
        // Lines from the previous layout must go first, or its complaints would be blamed on this
        // one.
        logLines_.clear();
        Widget* root = load(layout.file);
        if (root == nullptr) {
            // load() has already recorded the failure; going on lets one run report on the other
            // layouts too.
            continue;
        }
        EXPECT_TRUE(logLines_.empty()) << logText();
        // The screens centre the root on the visible area by its size.
        EXPECT_FLOAT_EQ(root->getContentSize().width, 720.0f);
        EXPECT_FLOAT_EQ(root->getContentSize().height, 1280.0f);
        for (const Lookup& lookup : layout.widgets) {
            // Names the row in failure messages, for example "_star in level_7".
            SCOPED_TRACE(lookup.name + (lookup.inside.empty() ? "" : " in " + lookup.inside));
            const Widget* scope = root;
            if (!lookup.inside.empty()) {
                // The parent is itself searched for from the root, so a row can name a parent at a
                // deeper level.
                scope = engine::ui::findChildByName<Widget>(root, lookup.inside);
                ASSERT_NE(scope, nullptr);
            }
            auto* widget = engine::ui::findChildByName<Widget>(scope, lookup.name);
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(isKind(widget, lookup.kind)) << "expected a " << nameOf(lookup.kind);
            if (showsPicture(lookup.kind)) {
                EXPECT_GT(widget->getContentSize().width, 0.0f);
                EXPECT_GT(widget->getContentSize().height, 0.0f);
            }
            if (lookup.kind == Kind::TextAtlas) {
                // A label whose strip is missing measures nothing.
                auto* label = dynamic_cast<engine::ui::TextAtlas*>(widget);
                label->setString("1234567890");
                EXPECT_GT(label->getContentSize().width, 0.0f);
            }
        }
    }
}

TEST_P(ShippedLayoutsTest, PicturesTheScreensSetByNameExist) {
    for (const std::string& file : kPictureFiles) {
        logLines_.clear();
        auto* picture = engine::ui::ImageView::create(file);
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->getContentSize().width, 0.0f) << file;
        EXPECT_TRUE(logLines_.empty()) << file << "\n" << logText();
    }
    // Loading the layout brings in the atlas that holds the chooser's frames, so it must come
    // before the loop, which asks for frames by name and not for files.
    ASSERT_NE(load("lianliankan_choose.csb"), nullptr);
    for (const std::string& frame : kChooserFrames) {
        logLines_.clear();
        auto* picture = engine::ui::ImageView::create(frame, engine::ui::TextureResType::Frame);
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->getContentSize().width, 0.0f) << frame;
        EXPECT_TRUE(logLines_.empty()) << frame << "\n" << logText();
    }
}

// The glyph sizes stand here as separate numbers, so a redrawn strip of another size fails. Ten
// glyphs side by side make the strips 390 by 52 and 420 by 58.
TEST_P(ShippedLayoutsTest, DigitStripsHoldTenGlyphsOfTheSizesTheCodePasses) {
    struct Strip {
        const char* file;
        float glyphWidth;
        float glyphHeight;
    };
    for (const Strip& strip : {Strip{"yx_FSnumber.png", 39, 52}, Strip{"stage_sz.png", 42, 58}}) {
        auto* picture = engine::ui::ImageView::create(strip.file);
        ASSERT_NE(picture, nullptr);
        EXPECT_FLOAT_EQ(picture->getContentSize().width, strip.glyphWidth * 10) << strip.file;
        EXPECT_FLOAT_EQ(picture->getContentSize().height, strip.glyphHeight) << strip.file;
    }
}

TEST_P(ShippedLayoutsTest, DrawsEveryLayoutOverMostOfTheScreen) {
    // Set ORCHARD_LAYOUT_SHOTS to a folder to keep the frames for looking at.
    const char* shots = std::getenv("ORCHARD_LAYOUT_SHOTS");
    drawFrames();
    // The empty scene serves as the reference: a pixel counts as drawn when it differs from the
    // same pixel here, whatever the background colour is.
    const engine::Image blank = frame();
    ASSERT_FALSE(blank.empty());
    for (const ShippedLayout& layout : shippedLayouts()) {
        SCOPED_TRACE(layout.file);
        Widget* root = load(layout.file);
        ASSERT_NE(root, nullptr);
        // Clears the previous layout away, so that its pixels are not counted for this one.
        scene()->removeAllChildren();
        scene()->addChild(root, 40);
        const engine::Image image = frame();
        ASSERT_FALSE(image.empty());
        // The loop below reads both images with one index, so their sizes must agree.
        ASSERT_EQ(image.argb.size(), blank.argb.size());
        int drawn = 0;
        for (std::size_t i = 0; i < image.argb.size(); ++i) {
            drawn += image.argb[i] != blank.argb[i] ? 1 : 0;
        }
        // Full-screen layouts cover it all; the panels at least a tenth.
        EXPECT_GT(drawn, static_cast<int>(image.argb.size() / 10));
        if (shots != nullptr) {
            // For win.csb in English the file is called ui-win-game_en.png; the folder in the name
            // keeps the two languages from overwriting each other.
            const std::string stem = std::filesystem::path(layout.file).stem().string();
            renderer_->saveLastFrame(std::string(shots) + "/ui-" + stem + "-" + GetParam().folder +
                                     ".png");
        }
    }
}

// Both the neighbours and the enclosing picture are looked up within the row's scope. That is how
// three rows can all name Image_20 and each mean the one on its own button.
const std::vector<HudNumber>& hudNumbers() {
    // Prices are two digits today; three leave room for a dearer prop.
    static const std::vector<HudNumber> numbers = {
        {"_level", "", 3, {"_pause", "Image_level", "Image_score"}, ""},
        {"_score", "", 8, {"Image_score", "Image_level", "_money", "_pause"}, ""},
        {"_gold", "_money", 7, {"Image_coin", "Image_plus"}, "_money"},
        {"AtlasLabel_lj", "", 3, {"Image_combo", "Image_bar", "Image_clock"}, ""},
        {"_refreshNum", "_refresh", 3, {}, "Image_20"},
        {"_bombNum", "_bomb", 3, {}, "Image_20"},
        {"_mirrorNum", "_mirror", 3, {}, "Image_20"},
        {"_refreshMoney", "_refresh", 3, {"Image_coin"}, "Image_price"},
        {"_bombMoney", "_bomb", 3, {"Image_coin"}, "Image_price"},
        {"_mirrorMoney", "_mirror", 3, {"Image_coin"}, "Image_price"},
    };
    return numbers;
}

// Words beside the numbers, whose width differs with the language.
const char* const kHudWords[] = {"Image_level", "Image_score", "Image_combo"};

// Distances in design units: the first is kept from each screen edge, the second between a number
// and its neighbours.
constexpr float kScreenMargin = 12.0f;
constexpr float kNeighbourGap = 2.0f;

// Turns a node's own box into world coordinates, so boxes of nodes with different parents can be
// compared. The moves made to the root and the bars are included, so call it after placing them.
engine::Rect screenBox(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
}

// Writes the lower-left and upper-right corners for failure messages.
std::string show(const engine::Rect& r) {
    return '[' + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) + " .. " +
           std::to_string(r.maxX()) + ", " + std::to_string(r.maxY()) + "]";
}

// True when the boxes are at least the gap apart on one axis, whatever they do on the other. With
// a gap of 2, a box ending at x 100 is clear of one starting at 102; one starting at 101 must be
// clear vertically instead.
bool apart(const engine::Rect& a, const engine::Rect& b, float gap) {
    return a.maxX() + gap <= b.minX() || b.maxX() + gap <= a.minX() || a.maxY() + gap <= b.minY() ||
           b.maxY() + gap <= a.minY();
}

// Edges may coincide: a box exactly as large as the outer one still counts as inside.
bool inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
           inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

// The assertion returns from this helper only, which is why it has to be void; the test then
// carries on with the failure recorded.
void moveY(engine::Node* node, float dy) {
    ASSERT_NE(node, nullptr);
    node->setPositionY(node->getPositionY() + dy);
}

TEST_P(ShippedLayoutsTest, HudNumbersAtTheirLongestFitOnEveryScreenShape) {
    // Goes through std::string to compare the text; comparing the two pointers would not do that.
    const bool chinese = std::string(GetParam().folder) == "game_cn";
    for (const ScreenShape& shape : kScreenShapes) {
        SCOPED_TRACE(shape.name);
        // Loaded afresh for each shape, because the moves below are added to the current positions
        // and would otherwise pile up.
        Widget* root = load("lianliankan_game.csb");
        ASSERT_NE(root, nullptr);
        // Centres the layout on the visible height: y is 640 - 640 = 0 on the short screen and 780
        // - 640 = 140 on the tall one.
        root->setPosition(0, shape.visibleHeight / 2 - kHalfLayout);
        moveY(engine::ui::findNodeByName(root, "up"), shape.upMove);
        moveY(engine::ui::findNodeByName(root, "bottom"), shape.bottomMove);
        moveY(engine::ui::findNodeByName(root, "_score"), shape.scoreMove);
        if (chinese) {
            // The play scene nudges the level number to sit under the narrower word.
            auto* level = engine::ui::findNodeByName(root, "_level");
            ASSERT_NE(level, nullptr);
            level->setPositionX(level->getPositionX() + 3.0f);
        }
        // The arguments are origin and size, so the margin is taken off twice: the area is 696
        // wide and 1256 or 1536 high.
        const engine::Rect screen{kScreenMargin, kScreenMargin, 720.0f - 2 * kScreenMargin,
                                  shape.visibleHeight - 2 * kScreenMargin};

        std::vector<std::pair<std::string, engine::Rect>> labels;
        for (const HudNumber& number : hudNumbers()) {
            SCOPED_TRACE(number.label);
            const engine::Node* scope = root;
            if (*number.scope != '\0') {
                scope = engine::ui::findNodeByName(root, number.scope);
                ASSERT_NE(scope, nullptr);
            }
            auto* label = engine::ui::findChildByName<engine::ui::TextAtlas>(scope, number.label);
            ASSERT_NE(label, nullptr);
            // The text must be set before the box is taken, because the label's size follows from
            // it.
            label->setString(std::string(static_cast<std::size_t>(number.digits), '8'));
            const engine::Rect box = screenBox(label);
            EXPECT_TRUE(inside(box, screen)) << show(box) << " on " << show(screen);
            for (const std::string& name : number.clearOf) {
                const engine::Node* neighbour = engine::ui::findNodeByName(scope, name);
                ASSERT_NE(neighbour, nullptr) << name;
                EXPECT_TRUE(apart(box, screenBox(neighbour), kNeighbourGap))
                    << show(box) << " runs into " << name << " " << show(screenBox(neighbour));
            }
            if (!number.within.empty()) {
                const engine::Node* plate = engine::ui::findNodeByName(scope, number.within);
                ASSERT_NE(plate, nullptr) << number.within;
                EXPECT_TRUE(inside(box, screenBox(plate)))
                    << show(box) << " sticks out of " << number.within << " "
                    << show(screenBox(plate));
            }
            // Checks against the labels measured so far. Each label is added only after this loop,
            // so it is never compared with itself and each pair is compared once.
            for (const auto& [other, otherBox] : labels) {
                EXPECT_TRUE(apart(box, otherBox, kNeighbourGap))
                    << show(box) << " runs into " << other << " " << show(otherBox);
            }
            labels.emplace_back(number.label, box);
        }
        // The word pictures change with the language, so a wider one could leave the screen; their
        // distance from the numbers is covered by the neighbour lists above.
        for (const char* word : kHudWords) {
            const engine::Node* picture = engine::ui::findNodeByName(root, word);
            ASSERT_NE(picture, nullptr) << word;
            EXPECT_TRUE(inside(screenBox(picture), screen))
                << word << " " << show(screenBox(picture));
        }
        // Comes last for each shape, because saving puts the root into the scene and then empties
        // the scene, after which the root should no longer be used.
        if (const char* shots = std::getenv("ORCHARD_LAYOUT_SHOTS")) {
            saveHudShot(
                root, shape,
                std::string(shots) + "/hud-" + shape.name + "-" + GetParam().folder + ".png");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedLayoutsTest,
                         ::testing::Values(Language{"game_en"}, Language{"game_cn"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             // Used as the suffix of each test's name, so folder names must be
                             // unique and consist of letters, digits and underscores.
                             return std::string(info.param.folder);
                         });

}  // namespace
