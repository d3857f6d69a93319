/*
 * Turns layout JSON into a tree of widgets in two passes. Checker reads the text into a LayoutSpec
 * and throws LayoutError at the first fault; Builder then creates the nodes from that description.
 * Building starts only after the whole text has passed, so a bad layout creates no nodes and loads
 * no atlases. Builder relies on the checks, dereferencing required fields and narrowing numbers
 * without testing again, so a rule loosened in Checker needs a matching change in Builder. Missing
 * pictures are not errors: they are logged while building. findLayoutError runs the first pass
 * alone.
 */
#include "engine/ui/LayoutReader.h"

#include <json/value.h>

#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/store/FileLookup.h"
#include "engine/store/JsonReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"

namespace engine::ui {
namespace {

constexpr std::string_view kTag = "ui";
// The bound toNumber puts on a value before narrowing it to float. Near 1000000 a float still
// moves in steps of 0.0625, so coordinates keep a fraction of a unit over the whole range.
constexpr double kMaxMagnitude = 1.0e6;
// Far above the nesting kMaxLayoutDepth needs (two levels a node); the parser stops there.
constexpr int kParserStackLimit = 256;

// ---- The checked description of a layout ------------------------------------------------

enum class Kind { Node, Panel, ImageView, Button, TextAtlas, LoadingBar, PageView, Text, Sprite };

struct KindName {
    Kind kind;
    std::string_view name;
};
// Read both ways: Checker::kind looks up a name to get the enum value, and nameOf goes back for
// messages. A new kind needs a row here before a layout can use it, as well as a case in
// takesField and in Builder::create.
constexpr KindName kKinds[] = {
    {Kind::Node, "Node"},         {Kind::Panel, "Panel"},         {Kind::ImageView, "ImageView"},
    {Kind::Button, "Button"},     {Kind::TextAtlas, "TextAtlas"}, {Kind::LoadingBar, "LoadingBar"},
    {Kind::PageView, "PageView"}, {Kind::Text, "Text"},           {Kind::Sprite, "Sprite"},
};

std::string_view nameOf(Kind kind) {
    for (const KindName& entry : kKinds) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "?";
}

// A picture the layout names but nobody has looked up yet. The type decides where Builder searches
// for the name: Frame means the sprite-frame cache, File means the files.
struct PictureSpec {
    std::string name;
    TextureResType type = TextureResType::File;
    std::string path;  // of the field, for log lines
};

// Every part may be left out, so a title can give just a font, and even an empty object is
// accepted. Builder applies only the parts that were written, except that a missing text counts as
// empty.
struct TitleSpec {
    std::optional<std::string> text;
    std::optional<std::string> font;
    std::optional<float> fontSize;
    std::optional<Color3B> color;
};

// One node after checking, with the fields of all kinds side by side. An empty optional means the
// field was not written. Builder then skips the setter, so the widget keeps its own value, or puts
// in a default where a call needs one. Which optionals can be filled depends on the kind, through
// takesField.
struct NodeSpec {
    Kind kind = Kind::Node;
    std::string path;

    std::optional<std::string> name;
    std::optional<int> tag;
    std::optional<Vec2> position;
    std::optional<Vec2> anchor;
    std::optional<Size> size;
    std::optional<Vec2> scale;
    std::optional<float> rotation;
    std::optional<int> opacity;
    std::optional<Color3B> color;
    std::optional<bool> visible;
    std::optional<int> zOrder;

    std::optional<bool> touchEnabled;
    std::optional<bool> enabled;
    std::optional<bool> bright;
    std::optional<bool> swallowTouches;
    std::optional<bool> sizeFromContent;

    std::optional<PictureSpec> picture;
    std::optional<PictureSpec> normal;
    std::optional<PictureSpec> pressed;
    std::optional<PictureSpec> disabled;
    std::optional<TitleSpec> title;

    std::optional<std::string> text;
    std::optional<PictureSpec> charMap;
    std::optional<int> itemWidth;
    std::optional<int> itemHeight;
    std::optional<std::string> startChar;

    std::optional<float> percent;
    std::optional<LoadingBar::Direction> direction;

    std::optional<std::string> font;
    std::optional<float> fontSize;
    std::optional<Color3B> textColor;

    std::optional<Color3B> backgroundColor;
    std::optional<int> backgroundOpacity;

    // Kept in file order, which is the order they are added in. NodeSpec is still incomplete at
    // this point; std::vector allows that since C++17, while a std::optional<NodeSpec> member
    // would not compile.
    std::vector<NodeSpec> children;
};

// The result of the first pass and the whole input of the second. The atlas names are in the order
// listed, and Builder loads them in that order before it creates the root.
struct LayoutSpec {
    std::vector<std::string> atlases;
    NodeSpec root;
};

// ---- Reading and checking ---------------------------------------------------------------

// Thrown inside the reader only; the entry points turn it into a log line or a message.
struct LayoutError {
    std::string message;
};

// Marked noreturn because it always throws, which lets a function such as kind end in a call to it
// without returning a value. An empty path stands for the document or the root node, and the
// message then goes out without a prefix.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw LayoutError{path.empty() ? what : path + ": " + what};
}

// Which fields each kind takes, beyond those every node takes.
bool takesField(Kind kind, std::string_view field) {
    // Built on the first call and shared by later ones; the views stay valid because they point at
    // string literals. It contains \"children\", so even a Sprite may have nodes below it.
    static const std::set<std::string_view> common = {
        "type",    "name",  "tag",     "position", "anchor",   "scale",  "rotation",
        "opacity", "color", "visible", "zOrder",   "children", "comment"};
    if (common.count(field) != 0) {
        return true;
    }
    // A Sprite is the one kind that is not a widget. The touch and state fields are set through
    // Widget in Builder::node, so they are refused here instead of being dropped there.
    const bool widget = kind != Kind::Sprite;
    if (widget && (field == "touchEnabled" || field == "enabled" || field == "bright" ||
                   field == "swallowTouches")) {
        return true;
    }
    // There is no default case, so a compiler with switch warnings on can point out a Kind that
    // was added but not handled. A field not listed for its kind gives false: \"size\" passes for
    // a Panel but not for a Text.
    switch (kind) {
        case Kind::Node:
        case Kind::PageView:
            return field == "size";
        case Kind::Panel:
            return field == "size" || field == "picture" || field == "backgroundColor" ||
                   field == "backgroundOpacity";
        case Kind::ImageView:
            return field == "size" || field == "sizeFromContent" || field == "picture";
        case Kind::Button:
            return field == "size" || field == "sizeFromContent" || field == "normal" ||
                   field == "pressed" || field == "disabled" || field == "title";
        case Kind::TextAtlas:
            return field == "text" || field == "charMap" || field == "itemWidth" ||
                   field == "itemHeight" || field == "startChar";
        case Kind::LoadingBar:
            return field == "size" || field == "sizeFromContent" || field == "picture" ||
                   field == "percent" || field == "direction";
        case Kind::Text:
            return field == "text" || field == "font" || field == "fontSize" ||
                   field == "textColor";
        case Kind::Sprite:
            return field == "picture";
    }
    return false;
}

// Reads one layout. nodes_ is not reset between reads, so each text needs a new Checker, which
// errorOf provides. The small static helpers each turn one JSON value into a C++ value or call
// fail with the field's path, so what they return is already within its limits. toNumber alone
// reports a bad value by returning nothing.
class Checker {
public:
    LayoutSpec read(std::string_view text) {
        Json::Value root;
        parse(text, root);
        if (!root.isObject()) {
            fail("", "the top level must be an object (the root node)");
        }
        // An empty optional is unequal to every string, so a format that yields no string fails by
        // this same test.
        if (json::toString(root["format"]) != kLayoutFormat) {
            fail("format", "expected \"" + std::string(kLayoutFormat) + "\"");
        }
        LayoutSpec layout;
        // The list may be left out, and no atlas is loaded then. Only the names are checked here;
        // whether the files exist comes out while building.
        if (const Json::Value* list = json::member(root, "atlases")) {
            const Json::Value& atlases = *list;
            if (!atlases.isArray()) {
                fail("atlases", "expected an array of atlas file names");
            }
            for (Json::ArrayIndex i = 0; i < atlases.size(); ++i) {
                layout.atlases.push_back(nonEmptyString(atlases[i], json::path("atlases", i)));
            }
        }
        // The top-level object is itself the root node, with two extra fields. Passing true is
        // what lets \"format\" and \"atlases\" through the field test in node.
        layout.root = node(root, "", 0, true);
        // The entry points return a Widget, which a Sprite is not. Refusing it here means
        // Builder's cast of the root does not lose a node that was created.
        if (layout.root.kind == Kind::Sprite) {
            fail("type", "the root must be a widget, not a Sprite");
        }
        return layout;
    }

private:
    static void parse(std::string_view text, Json::Value& root) {
        json::Fault fault;
        // The size and nesting limits act inside the parser, before there is a tree to walk. A
        // fault found there belongs to the text and not to a field, so it is passed on with an
        // empty path.
        std::optional<Json::Value> parsed =
            json::parse(text, {kMaxLayoutBytes, kParserStackLimit, true}, fault);
        if (!parsed) {
            fail("", fault.message());
        }
        root = std::move(*parsed);
    }

    // Reads one node and, through its children, everything below it. The kind comes first, then
    // fields foreign to it are refused, then those present are converted. The conversions do not
    // ask which kind they serve, so this order is what keeps another kind's field out of the spec.
    // The root has depth 0.
    NodeSpec node(const Json::Value& value, const std::string& path, int depth, bool isRoot) {
        if (!value.isObject()) {
            fail(path, "expected a node object");
        }
        // Counts over the whole tree, root included, and before any children are read, so a layout
        // that is too big stops at the first node past the limit. Exactly kMaxLayoutNodes nodes
        // pass.
        if (++nodes_ > kMaxLayoutNodes) {
            fail(path, "more than " + std::to_string(kMaxLayoutNodes) + " nodes");
        }
        NodeSpec spec;
        spec.path = path;
        // The value is const, so jsoncpp answers a missing member with null and adds nothing. The
        // helper reports that null as a missing type.
        spec.kind = kind(value["type"], json::path(path, "type"));
        // Turns a misspelt field into an error, where it would otherwise be ignored without a
        // word. The two root-only fields get a longer message: on a Panel further down it reads
        // \"not a field of Panel nodes below the root\".
        for (const std::string& field : value.getMemberNames()) {
            const bool rootOnly = field == "format" || field == "atlases";
            if ((rootOnly && !isRoot) || (!rootOnly && !takesField(spec.kind, field))) {
                fail(json::path(path, field), "not a field of " + std::string(nameOf(spec.kind)) +
                                                  (rootOnly ? " nodes below the root" : ""));
            }
        }
        auto field = [&](std::string_view name) { return json::member(value, name); };
        auto at = [&](std::string_view name) { return json::path(path, name); };

        // Checked to be a string and then dropped; Builder never sees it.
        if (auto* v = field("comment")) {
            string(*v, at("comment"));
        }
        if (auto* v = field("name")) {
            spec.name = string(*v, at("name"));
        }
        if (auto* v = field("tag")) {
            // The full range of a 32-bit int. The lower end is written as a subtraction because
            // 2147483648 does not fit such an int, so putting a minus before it would not give an
            // int constant.
            spec.tag = integer(*v, at("tag"), -2147483647 - 1, 2147483647);
        }
        if (auto* v = field("position")) {
            spec.position = pair(*v, at("position"));
        }
        if (auto* v = field("anchor")) {
            spec.anchor = pair(*v, at("anchor"));
        }
        if (auto* v = field("size")) {
            const Vec2 size = pair(*v, at("size"));
            // The pair helper accepts negative numbers, which a position or an anchor may have, so
            // the sign has to be tested here. A width or height of 0 passes.
            if (size.x < 0.0f || size.y < 0.0f) {
                fail(at("size"), "expected an array of 2 numbers not below 0");
            }
            spec.size = Size(size.x, size.y);
        }
        if (auto* v = field("scale")) {
            // One number scales both axes: 2 becomes (2, 2), while [2, 3] keeps them apart. A
            // value that is not numeric goes to pair, whose message then names both accepted
            // forms.
            spec.scale = v->isNumeric() ? Vec2(number(*v, at("scale")), number(*v, at("scale")))
                                        : pair(*v, at("scale"), "a number or ");
        }
        if (auto* v = field("rotation")) {
            spec.rotation = number(*v, at("rotation"));
        }
        if (auto* v = field("opacity")) {
            spec.opacity = integer(*v, at("opacity"), 0, 255);
        }
        if (auto* v = field("color")) {
            spec.color = color(*v, at("color"));
        }
        if (auto* v = field("visible")) {
            spec.visible = boolean(*v, at("visible"));
        }
        if (auto* v = field("zOrder")) {
            spec.zOrder = integer(*v, at("zOrder"), -1000000, 1000000);
        }
        if (auto* v = field("touchEnabled")) {
            spec.touchEnabled = boolean(*v, at("touchEnabled"));
        }
        if (auto* v = field("enabled")) {
            spec.enabled = boolean(*v, at("enabled"));
        }
        if (auto* v = field("bright")) {
            spec.bright = boolean(*v, at("bright"));
        }
        if (auto* v = field("swallowTouches")) {
            spec.swallowTouches = boolean(*v, at("swallowTouches"));
        }
        if (auto* v = field("sizeFromContent")) {
            spec.sizeFromContent = boolean(*v, at("sizeFromContent"));
        }
        if (auto* v = field("picture")) {
            spec.picture = picture(*v, at("picture"));
        }
        if (auto* v = field("normal")) {
            spec.normal = picture(*v, at("normal"));
        }
        if (auto* v = field("pressed")) {
            spec.pressed = picture(*v, at("pressed"));
        }
        if (auto* v = field("disabled")) {
            spec.disabled = picture(*v, at("disabled"));
        }
        if (auto* v = field("title")) {
            spec.title = title(*v, at("title"));
        }
        if (auto* v = field("text")) {
            spec.text = string(*v, at("text"));
        }
        if (auto* v = field("charMap")) {
            // The field is a bare file name, not an object with \"frame\" or \"file\", so the type
            // is fixed. The path is kept for the log line written when the image is missing.
            spec.charMap =
                PictureSpec{nonEmptyString(*v, at("charMap")), TextureResType::File, at("charMap")};
        }
        if (auto* v = field("itemWidth")) {
            spec.itemWidth = integer(*v, at("itemWidth"), 1, 4096);
        }
        if (auto* v = field("itemHeight")) {
            spec.itemHeight = integer(*v, at("itemHeight"), 1, 4096);
        }
        if (auto* v = field("startChar")) {
            const std::optional<std::string> startChar = json::toString(*v);
            // The size counts bytes, so \"0\" passes, while a letter that takes two bytes in UTF-8
            // does not.
            if (!startChar || startChar->size() != 1) {
                fail(at("startChar"), "expected a string of one character");
            }
            spec.startChar = *startChar;
        }
        if (auto* v = field("percent")) {
            spec.percent = number(*v, at("percent"));
            // Both ends are allowed. A value of 150 gets through number and is refused here, while
            // a string is already refused there with the wider message.
            if (*spec.percent < 0.0f || *spec.percent > 100.0f) {
                fail(at("percent"), "expected a number from 0 to 100");
            }
        }
        if (auto* v = field("direction")) {
            const std::string direction = string(*v, at("direction"));
            if (direction != "left" && direction != "right") {
                fail(at("direction"), "expected \"left\" or \"right\"");
            }
            spec.direction =
                direction == "left" ? LoadingBar::Direction::Left : LoadingBar::Direction::Right;
        }
        if (auto* v = field("font")) {
            spec.font = string(*v, at("font"));
        }
        if (auto* v = field("fontSize")) {
            spec.fontSize = fontSize(*v, at("fontSize"));
        }
        if (auto* v = field("textColor")) {
            spec.textColor = color(*v, at("textColor"));
        }
        if (auto* v = field("backgroundColor")) {
            spec.backgroundColor = color(*v, at("backgroundColor"));
        }
        if (auto* v = field("backgroundOpacity")) {
            spec.backgroundOpacity = integer(*v, at("backgroundOpacity"), 0, 255);
        }
        // Builder::create dereferences these three without a test, so a missing one has to stop
        // here. The text and the start character may be left out; they get defaults there.
        if (spec.kind == Kind::TextAtlas &&
            (!spec.charMap || !spec.itemWidth || !spec.itemHeight)) {
            fail(path, "a TextAtlas needs \"charMap\", \"itemWidth\" and \"itemHeight\"");
        }
        if (auto* v = field("children")) {
            const std::string childrenPath = at("children");
            if (!v->isArray()) {
                fail(childrenPath, "expected an array of nodes");
            }
            // The root is at depth 0, so the deepest node allowed is at depth kMaxLayoutDepth.
            // Were the limit 3, a node at depth 3 could hold an empty array but no child. This
            // also bounds the recursion here and in Builder::node.
            if (v->size() > 0 && depth + 1 > kMaxLayoutDepth) {
                fail(childrenPath,
                     "children nested deeper than " + std::to_string(kMaxLayoutDepth) + " levels");
            }
            for (Json::ArrayIndex i = 0; i < v->size(); ++i) {
                const std::string childPath = json::path(childrenPath, i);
                NodeSpec child = node((*v)[i], childPath, depth + 1, false);
                // Builder casts each page to Widget without a test, so a Sprite must not get that
                // far. The child has been read in full by now, so a fault inside it is reported
                // before this one.
                if (spec.kind == Kind::PageView && child.kind == Kind::Sprite) {
                    fail(json::path(childPath, "type"), "a page of a PageView must be a widget");
                }
                spec.children.push_back(std::move(child));
            }
        }
        return spec;
    }

    // An explicit null is treated like a missing type. Names must match the table exactly,
    // capitals included: \"panel\" is unknown.
    static Kind kind(const Json::Value& value, const std::string& path) {
        if (value.isNull()) {
            fail(path, "missing; every node needs a type");
        }
        const std::string name = string(value, path);
        for (const KindName& entry : kKinds) {
            if (entry.name == name) {
                return entry.kind;
            }
        }
        fail(path, "unknown node type \"" + name + "\"");
    }

    // Accepts the empty string, which is a valid name, text or font here. Names of atlases and
    // pictures go through nonEmptyString instead.
    static std::string string(const Json::Value& value, const std::string& path) {
        std::optional<std::string> text = json::toString(value);
        if (!text) {
            fail(path, "expected a string");
        }
        return std::move(*text);
    }

    static std::string nonEmptyString(const Json::Value& value, const std::string& path) {
        std::optional<std::string> text = json::toString(value);
        if (!text || text->empty()) {
            fail(path, "expected a non-empty string");
        }
        return std::move(*text);
    }

    static bool boolean(const Json::Value& value, const std::string& path) {
        const std::optional<bool> flag = json::toBool(value);
        if (!flag) {
            fail(path, "expected true or false");
        }
        return *flag;
    }

    // The bound is tested on the double, so the value is well inside float's range when it is
    // narrowed. It returns nothing on a bad value and does not fail itself, which lets number,
    // pair and fontSize each word their own message.
    static std::optional<float> toNumber(const Json::Value& value) {
        const std::optional<double> number = json::toNumber(value);
        if (!number || std::fabs(*number) > kMaxMagnitude) {
            return std::nullopt;
        }
        return static_cast<float>(*number);
    }

    static float number(const Json::Value& value, const std::string& path) {
        const std::optional<float> number = toNumber(value);
        if (!number) {
            fail(path, "expected a number from -1000000 to 1000000");
        }
        return *number;
    }

    // Both bounds are allowed. Builder counts on them: an opacity held to 0 to 255 here is later
    // cast to one byte without loss.
    static int integer(const Json::Value& value, const std::string& path, int low, int high) {
        const std::optional<int> number = json::toInt(value);
        if (!number || *number < low || *number > high) {
            fail(path,
                 "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
        }
        return *number;
    }

    static Vec2 pair(const Json::Value& value, const std::string& path,
                     const std::string& alternative = "") {
        // The first element is read only from an array of two, and the second only if the first
        // was good, so nothing else is ever indexed. Testing y alone is then enough: when it is
        // set, x is set too.
        const std::optional<float> x =
            value.isArray() && value.size() == 2 ? toNumber(value[0]) : std::nullopt;
        const std::optional<float> y = x ? toNumber(value[1]) : std::nullopt;
        if (!y) {
            fail(path, "expected " + alternative + "an array of 2 numbers");
        }
        return {*x, *y};
    }

    static Color3B color(const Json::Value& value, const std::string& path) {
        std::uint8_t channels[3] = {};
        const bool three = value.isArray() && value.size() == 3;
        for (Json::ArrayIndex i = 0; i < 3; ++i) {
            // With the wrong shape the channel stays empty, so the first round fails and the value
            // is not indexed. [255, 128, 0] passes; [255, 128] and [256, 0, 0] fail with the same
            // message.
            const std::optional<int> channel = three ? json::toInt(value[i]) : std::optional<int>();
            if (!channel || *channel < 0 || *channel > 255) {
                fail(path, "expected an array of 3 integers from 0 to 255");
            }
            channels[i] = static_cast<std::uint8_t>(*channel);
        }
        return {channels[0], channels[1], channels[2]};
    }

    static float fontSize(const Json::Value& value, const std::string& path) {
        const std::optional<float> size = toNumber(value);
        // Open at the bottom and closed at the top: 0 fails, 0.5 and 512 pass.
        if (!size || *size <= 0.0f || *size > 512.0f) {
            fail(path, "expected a number above 0 and at most 512");
        }
        return *size;
    }

    static PictureSpec picture(const Json::Value& value, const std::string& path) {
        // Exactly one key is allowed, so an object with both a frame and a file is refused, with
        // no silent choice between them. After this test, a picture that is not a frame must be a
        // file.
        const bool oneKey = value.isObject() && value.size() == 1 &&
                            (value.isMember("frame") || value.isMember("file"));
        if (!oneKey) {
            fail(path, "expected {\"frame\": name} or {\"file\": name}");
        }
        const bool frame = value.isMember("frame");
        const char* key = frame ? "frame" : "file";
        return {nonEmptyString(value[key], json::path(path, key)),
                frame ? TextureResType::Frame : TextureResType::File, path};
    }

    static TitleSpec title(const Json::Value& value, const std::string& path) {
        if (!value.isObject()) {
            fail(path, "expected an object with \"text\", \"font\", \"fontSize\", \"color\"");
        }
        TitleSpec spec;
        // Walks the names that are present instead of asking for the known ones, so an unknown
        // field ends up in the last branch and is refused.
        for (const std::string& field : value.getMemberNames()) {
            const std::string at = json::path(path, field);
            if (field == "text") {
                spec.text = string(value[field], at);
            } else if (field == "font") {
                spec.font = string(value[field], at);
            } else if (field == "fontSize") {
                spec.fontSize = fontSize(value[field], at);
            } else if (field == "color") {
                spec.color = color(value[field], at);
            } else {
                fail(at, "not a field of a button title");
            }
        }
        return spec;
    }

    std::size_t nodes_ = 0;
};

// ---- Building ---------------------------------------------------------------------------

class Builder {
public:
    explicit Builder(const std::string& file) : file_(file) {}

    Widget* build(const LayoutSpec& layout) {
        // Has to come before the nodes: available looks frames up in the cache that this loop
        // fills, and would report them missing otherwise.
        for (const std::string& atlas : layout.atlases) {
            // A missing atlas is reported by the cache; its frames are then reported
            // missing where they are used.
            spriteFrames().addSpriteFramesWithFile(atlas);
        }
        // Null when the root could not be created. The Checker has already refused a Sprite as
        // root, so the cast itself finds a widget.
        return dynamic_cast<Widget*>(node(layout.root));
    }

private:
    // Whether the picture can be shown; if not, says so once and the widget goes without.
    bool available(const PictureSpec& picture) {
        // Frames are looked up in the cache and files through the file lookup. Callers load the
        // picture only on true. The warning is written per use, so two nodes naming the same
        // missing picture give two lines.
        const bool found = picture.type == TextureResType::Frame
                               ? spriteFrames().findSpriteFrame(picture.name) != nullptr
                               : files().exists(picture.name);
        if (!found) {
            log(LogLevel::Warning, kTag,
                file_ + ": " + picture.path + ": " +
                    (picture.type == TextureResType::Frame ? "no sprite frame \""
                                                           : "no picture file \"") +
                    picture.name + "\"; shown without it");
        }
        return found;
    }

    std::string nameIfAvailable(const std::optional<PictureSpec>& picture) {
        return picture && available(*picture) ? picture->name : std::string();
    }

    static TextureResType typeOf(const std::optional<PictureSpec>& picture) {
        return picture ? picture->type : TextureResType::File;
    }

    // Makes the object for one node and applies what belongs to its kind alone; node() adds the
    // shared properties afterwards. Gives null when creation fails, and then the whole subtree is
    // left out.
    Node* create(const NodeSpec& spec) {
        switch (spec.kind) {
            case Kind::Node: {
                // A group, placed by its corner like the nodes it stands for.
                Widget* group = Widget::create();
                if (group != nullptr) {
                    group->setAnchorPoint({0.0f, 0.0f});
                }
                return group;
            }
            case Kind::Panel: {
                Panel* panel = Panel::create();
                if (panel != nullptr) {
                    // Either field is enough to set a background, and the other is filled in: an
                    // opacity of 128 alone gives white at 128, a colour alone is opaque. With
                    // neither, the panel keeps the background it was created with.
                    if (spec.backgroundColor || spec.backgroundOpacity) {
                        panel->setBackgroundColor(Color4B(
                            spec.backgroundColor.value_or(Color3B::WHITE),
                            static_cast<std::uint8_t>(spec.backgroundOpacity.value_or(255))));
                    }
                    if (spec.picture && available(*spec.picture)) {
                        panel->setBackgroundImage(spec.picture->name, spec.picture->type);
                    }
                }
                return panel;
            }
            case Kind::ImageView: {
                ImageView* view = ImageView::create();
                if (view != nullptr && spec.picture && available(*spec.picture)) {
                    view->loadTexture(spec.picture->name, spec.picture->type);
                }
                return view;
            }
            case Kind::Button: {
                Button* button = Button::create();
                if (button == nullptr) {
                    return nullptr;
                }
                // Each look is loaded only if its picture can be found. A pressed or disabled look
                // left out stays empty, and Button::draw then shades the normal picture for it.
                if (spec.normal && available(*spec.normal)) {
                    button->loadTextureNormal(spec.normal->name, spec.normal->type);
                }
                if (spec.pressed && available(*spec.pressed)) {
                    button->loadTexturePressed(spec.pressed->name, spec.pressed->type);
                }
                if (spec.disabled && available(*spec.disabled)) {
                    button->loadTextureDisabled(spec.disabled->name, spec.disabled->type);
                }
                if (spec.title) {
                    if (spec.title->font) {
                        button->setTitleFontName(*spec.title->font);
                    }
                    if (spec.title->fontSize) {
                        button->setTitleFontSize(*spec.title->fontSize);
                    }
                    if (spec.title->color) {
                        button->setTitleColor(*spec.title->color);
                    }
                    // Called even without a text. If no font, size or colour was given either, the
                    // button still has no label afterwards, because Button::setTitleText makes
                    // none for empty text.
                    button->setTitleText(spec.title->text.value_or(""));
                }
                return button;
            }
            case Kind::TextAtlas: {
                TextAtlas* atlas = TextAtlas::create();
                if (atlas == nullptr) {
                    return nullptr;
                }
                // The strip stays null when the image is missing, yet the text and cell size are
                // still handed over. The dereferences rely on the Checker, which refuses a
                // TextAtlas without these fields.
                Texture* strip =
                    available(*spec.charMap) ? textures().addImage(spec.charMap->name) : nullptr;
                atlas->setProperty(spec.text.value_or(""), strip, *spec.itemWidth, *spec.itemHeight,
                                   spec.startChar.value_or("0"));
                return atlas;
            }
            case Kind::LoadingBar: {
                LoadingBar* bar = LoadingBar::create();
                if (bar == nullptr) {
                    return nullptr;
                }
                if (spec.picture && available(*spec.picture)) {
                    bar->loadTexture(spec.picture->name, spec.picture->type);
                }
                // Both are set even when the layout is silent, so a bar without these fields is
                // full and has direction Left, whatever a new LoadingBar starts with.
                bar->setPercent(spec.percent.value_or(100.0f));
                bar->setDirection(spec.direction.value_or(LoadingBar::Direction::Left));
                return bar;
            }
            case Kind::PageView:
                return PageView::create();
            case Kind::Text: {
                Text* text = Text::create(spec.text.value_or(""), spec.font.value_or(""),
                                          spec.fontSize.value_or(20.0f));
                if (text != nullptr && spec.textColor) {
                    text->setTextColor(Color4B(*spec.textColor, 255));
                }
                return text;
            }
            case Kind::Sprite: {
                Sprite* sprite = Sprite::create();
                if (sprite != nullptr && spec.picture && available(*spec.picture)) {
                    // A Sprite has a separate call for each source, unlike the widgets above,
                    // which take the type as an argument.
                    if (spec.picture->type == TextureResType::Frame) {
                        sprite->setSpriteFrame(spec.picture->name);
                    } else {
                        sprite->setTexture(spec.picture->name);
                    }
                }
                return sprite;
            }
        }
        return nullptr;
    }

    // Creates a node, applies the shared properties, then builds and attaches its children. It
    // calls itself for each child, so a child is complete, its zOrder and own subtree included,
    // before its parent receives it.
    Node* node(const NodeSpec& spec) {
        Node* node = create(spec);
        if (node == nullptr) {
            return nullptr;
        }
        // Null for a Sprite, which skips the block; the Checker has let none of these fields
        // through for it.
        if (auto* widget = dynamic_cast<Widget*>(node)) {
            // A written sizeFromContent decides the mode by itself. A size alone implies a fixed
            // size, because a widget that follows its content would not keep the one given. The
            // mode is chosen before the size is set.
            if (spec.sizeFromContent) {
                widget->ignoreContentAdaptWithSize(*spec.sizeFromContent);
            } else if (spec.size) {
                widget->ignoreContentAdaptWithSize(false);
            }
            if (spec.size) {
                widget->setContentSize(*spec.size);
            }
            if (spec.touchEnabled) {
                widget->setTouchEnabled(*spec.touchEnabled);
            }
            if (spec.swallowTouches) {
                widget->setSwallowTouches(*spec.swallowTouches);
            }
            if (spec.enabled) {
                widget->setEnabled(*spec.enabled);
            }
            // Applied after enabled, so when a layout gives both, the bright value is the last one
            // set.
            if (spec.bright) {
                widget->setBright(*spec.bright);
            }
        }
        if (spec.name) {
            node->setName(*spec.name);
        }
        if (spec.tag) {
            node->setTag(*spec.tag);
        }
        // Without the field no call is made, so the anchor chosen in create stays: a group of kind
        // Node keeps its corner at (0, 0).
        if (spec.anchor) {
            node->setAnchorPoint(*spec.anchor);
        }
        if (spec.position) {
            node->setPosition(*spec.position);
        }
        if (spec.scale) {
            node->setScale(spec.scale->x, spec.scale->y);
        }
        if (spec.rotation) {
            node->setRotation(*spec.rotation);
        }
        if (spec.opacity) {
            node->setOpacity(static_cast<std::uint8_t>(*spec.opacity));
        }
        if (spec.color) {
            node->setColor(*spec.color);
        }
        if (spec.visible) {
            node->setVisible(*spec.visible);
        }
        if (spec.zOrder) {
            node->setLocalZOrder(*spec.zOrder);
        }
        // Pages are added through addPage and not addChild, so the exact type is needed. The kind
        // is proof enough for the cast, since create makes a PageView for it.
        auto* pageView = spec.kind == Kind::PageView ? static_cast<PageView*>(node) : nullptr;
        for (const NodeSpec& childSpec : spec.children) {
            Node* child = this->node(childSpec);
            // A child that could not be created is skipped with everything below it; its siblings
            // are still built.
            if (child == nullptr) {
                continue;
            }
            if (pageView != nullptr) {
                pageView->addPage(static_cast<Widget*>(child));
            } else {
                node->addChild(child);
            }
        }
        return node;
    }

    // A reference, not a copy, so the string has to outlive the Builder. loadLayoutFromText uses
    // the Builder within a single expression, while its own argument is still alive.
    const std::string& file_;
};

// Runs the first pass and turns its exceptions into text. An empty result means success, and spec
// is filled only then. LayoutError is not derived from std::exception, so it needs a handler of
// its own.
std::string errorOf(std::string_view text, std::optional<LayoutSpec>& spec) {
    try {
        spec = Checker().read(text);
        return {};
    } catch (const LayoutError& error) {
        return error.message;
    } catch (const std::exception& error) {
        // jsoncpp throws on access it does not expect; every access above is checked first,
        // so this is a last line of defence.
        return std::string("cannot be read: ") + error.what();
    }
}

}  // namespace

// Checks the text without building anything. Pictures and atlases are not looked up, so a layout
// that passes can still log missing ones when it is loaded.
std::string findLayoutError(std::string_view text) {
    std::optional<LayoutSpec> spec;
    return errorOf(text, spec);
}

Widget* loadLayoutFromText(std::string_view text, const std::string& nameForLog) {
    std::optional<LayoutSpec> spec;
    const std::string error = errorOf(text, spec);
    // Nothing has been created at this point, so a refused layout leaves no half-built tree
    // behind. The name serves only as the prefix of log lines.
    if (!error.empty() || !spec) {
        log(LogLevel::Error, kTag, nameForLog + ": " + error);
        return nullptr;
    }
    return Builder(nameForLog).build(*spec);
}

Widget* loadLayout(const std::string& name) {
    // Tested apart from the read so that a missing file gets its own log line. The name finds the
    // file and also marks later messages about its content.
    if (!files().exists(name)) {
        log(LogLevel::Error, kTag, name + ": layout file not found");
        return nullptr;
    }
    const auto text = files().readText(name, kMaxLayoutBytes);
    if (!text) {
        return nullptr;  // the lookup has said why
    }
    return loadLayoutFromText(*text, name);
}

}  // namespace engine::ui
