/*
 * Checks the engine::json reader mostly through three tables: texts that must be refused with a
 * particular fault, texts that must parse right at the limits, and single values read as different
 * types. Each row becomes its own parameterised test. Rows pass through json::parse, which yields
 * either a value or a filled-in Fault; accepted values are written back as compact text, and typed
 * rows go on to the conversion functions. Plain tests at the end cover member lookup and the
 * helpers that build paths and printable text.
 */
#include "engine/store/JsonReader.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;
namespace json = engine::json;
using Kind = json::Fault::Kind;

// Lets a table row state just the limits it is about; a byte order mark is accepted unless the row
// passes false.
json::Limits limits(std::size_t maxBytes, int maxDepth, bool bom = true) {
    return {maxBytes, maxDepth, bom};
}

// Stands above the tables that copy it, because namespace-scope objects in one file are
// initialised in order. Rows using it expect a depth limit of 64 and an accepted byte order mark.
const json::Limits kDefaults{};

// --- Texts that are refused ---------------------------------------------------------------

struct Refused {
    // Becomes part of the gtest name, so it must be unique within the table and hold only letters,
    // digits and underscores.
    const char* label;
    // A std::string and not a char pointer, so that a text with a NUL byte keeps its full length.
    std::string text;
    json::Limits limits;
    Kind kind;
    const char* detail;  // part of the fault's one line
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the struct as raw bytes.
void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.label;
}

// Some rows break several rules to fix which fault wins. The seven brackets of
// TooLargeEvenIfBroken exceed 6 bytes, exceed depth 1 and are never closed, yet size is reported.
// FarTooDeepForTheParser is also unclosed, but depth is reported before syntax. Columns count from
// 1 and may point just past the end: CutShort has five characters and fails at column 6.
const Refused kRefused[] = {
    {"Empty", "", kDefaults, Kind::Syntax, "Line 1, Column 1"},
    {"NotJson", "coins=120\n", kDefaults, Kind::Syntax, "Line 1, Column 1: Syntax error"},
    {"CutShort", "{\"a\":", kDefaults, Kind::Syntax, "Line 1, Column 6: Syntax error"},
    {"ErrorOnALaterLine", "{\n\"a\": 1,\n}", kDefaults, Kind::Syntax, "Line 3, Column 1"},
    {"TrailingGarbage", "{} x", kDefaults, Kind::Syntax, "Line 1, Column 4"},
    {"SecondDocument", "{}{}", kDefaults, Kind::Syntax, "Line 1, Column 3"},
    {"DuplicateKey", "{\"a\":1,\"a\":2}", kDefaults, Kind::Syntax, "Duplicate key: 'a'"},
    {"DuplicateKeyDeepDown", "{\"a\":[{\"b\":1,\"b\":1}]}", kDefaults, Kind::Syntax,
     "Duplicate key: 'b'"},
    {"LineComment", "// note\n{}", kDefaults, Kind::Syntax, "Line 1, Column 1"},
    {"BlockCommentAfter", "{} /* note */", kDefaults, Kind::Syntax, "Line 1, Column 4"},
    {"TrailingComma", "[1,]", kDefaults, Kind::Syntax, "Line 1, Column 4"},
    {"SingleQuotes", "{'a':1}", kDefaults, Kind::Syntax, "Line 1, Column 2"},
    {"NumberAtTheTop", "7", kDefaults, Kind::Syntax, "must be either an array or an object"},
    {"StringAtTheTop", "\"text\"", kDefaults, Kind::Syntax, "must be either an array"},
    {"NaN", "[NaN]", kDefaults, Kind::Syntax, "Line 1, Column 2"},
    {"Infinity", "[Infinity]", kDefaults, Kind::Syntax, "Line 1, Column 2"},
    {"MinusInfinity", "[-Infinity]", kDefaults, Kind::Syntax, "Line 1, Column 2"},
    {"BeyondADouble", "[1e400]", kDefaults, Kind::Syntax, "'1e400' is not a number"},
    {"BelowADouble", "[-1e400]", kDefaults, Kind::Syntax, "'-1e400' is not a number"},
    {"ByteOrderMarkWhenRefused", "\xEF\xBB\xBF{}", limits(100, 4, false), Kind::Syntax,
     "Line 1, Column 1"},
    {"NulByte", "{\"a\"\0:1}"s, kDefaults, Kind::Syntax, "Line 1, Column 5"},
    {"LoneSurrogate", "[\"\\ud800\"]", kDefaults, Kind::Syntax, "surrogate pair"},
    {"OneByteTooLarge", "[1,2,3,4,5]", limits(10, 4), Kind::TooLarge, "larger than 10 bytes"},
    {"TooLargeEvenIfBroken", "[[[[[[[", limits(6, 1), Kind::TooLarge, "larger than 6 bytes"},
    {"OneLevelTooDeep", "[[[[[1]]]]]", limits(100, 4), Kind::TooDeep,
     "nested deeper than 4 levels"},
    {"ObjectsCountAsLevels", "{\"a\":{\"b\":{}}}", limits(100, 2), Kind::TooDeep,
     "nested deeper than 2 levels"},
    {"FarTooDeepForTheParser", std::string(100000, '['), kDefaults, Kind::TooDeep,
     "nested deeper than 64 levels"},
    {"FarTooDeepAndClosed", std::string(100000, '[') + std::string(100000, ']'),
     limits(1 << 20, 256), Kind::TooDeep, "nested deeper than 256 levels"},
};

class JsonRefusedTest : public ::testing::TestWithParam<Refused> {};

TEST_P(JsonRefusedTest, GivesOneLineSayingWhy) {
    const Refused& c = GetParam();
    json::Fault fault;
    const std::optional<Json::Value> value = json::parse(c.text, c.limits, fault);
    EXPECT_FALSE(value.has_value());
    EXPECT_EQ(fault.kind, c.kind) << fault.detail;
    EXPECT_NE(fault.detail.find(c.detail), std::string::npos) << fault.detail;
    const std::string message = fault.message();
    // The one-line message must carry the detail, whatever wording surrounds it.
    EXPECT_NE(message.find(fault.detail), std::string::npos);
    // A text that is too large is turned away for its size alone, so its message must not claim
    // invalid JSON. Syntax and depth faults both carry the prefix.
    EXPECT_EQ(message.starts_with("not valid JSON ("), c.kind != Kind::TooLarge) << message;
    for (const char ch : message) {
        // Bytes from 0x80 up fail either way: they are negative where char is signed, and above
        // 0x7f where it is not.
        ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << "not one printable line: " << message;
    }
    // Some inputs are 100000 bytes or more, so this bound shows that the message does not echo the
    // whole text.
    EXPECT_LT(message.size(), 300u);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Texts that are accepted, right at the limits ------------------------------------------

struct Accepted {
    const char* label;
    std::string text;
    json::Limits limits;
    std::string written;  // the value, written back compactly
};

void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.label;
}

// The limits are inclusive: [1,2,3,45] is exactly 10 bytes under a limit of 10. Brackets inside
// strings must not count as nesting, so those rows allow only the real levels. In
// EscapedQuoteDoesNotEndTheString, taking the escaped quote as the end of the string would count
// four more brackets against a limit of 1.
const Accepted kAccepted[] = {
    {"EmptyObject", "{}", kDefaults, "{}"},
    {"EmptyArray", " [ ] \n", kDefaults, "[]"},
    {"ExactlyTheSizeLimit", "[1,2,3,45]", limits(10, 4), "[1,2,3,45]"},
    {"ExactlyTheDepthLimit", "[[[[1]]]]", limits(100, 4), "[[[[1]]]]"},
    {"BracketsInStringsAreText", "[\"[[[[{{{{\"]", limits(100, 1), "[\"[[[[{{{{\"]"},
    {"EscapedQuoteDoesNotEndTheString", "[\"\\\"[[[[\"]", limits(100, 1), "[\"\\\"[[[[\"]"},
    {"ClosingBracketsInStringsAreText", "[\"]]]]\",[[1]]]", limits(100, 3), "[\"]]]]\",[[1]]]"},
    {"ByteOrderMarkWhenAllowed", "\xEF\xBB\xBF{\"a\":1}", kDefaults, "{\"a\":1}"},
    {"NulByteEscapedInAKey", "{\"a\\u0000b\":1}", kDefaults, "{\"a\\u0000b\":1}"},
};

class JsonAcceptedTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(JsonAcceptedTest, ParsesToTheSameValue) {
    const Accepted& c = GetParam();
    json::Fault fault;
    const std::optional<Json::Value> value = json::parse(c.text, c.limits, fault);
    ASSERT_TRUE(value.has_value()) << fault.detail;
    Json::StreamWriterBuilder writer;
    // An empty indentation makes jsoncpp write everything on one line without spaces, so the
    // result can be compared as text.
    writer["indentation"] = "";
    EXPECT_EQ(Json::writeString(writer, *value), c.written);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonAcceptedTest, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Typed reads ----------------------------------------------------------------------------

struct Typed {
    const char* text;  // one JSON value
    // Expected from toInt in its default mode. In this and the fields below, an empty optional
    // means that the reader must refuse the value.
    std::optional<int> whole;
    // Expected when only integer literals count: 3.0 and 1e2 are whole numbers but are refused
    // here because of how they are written.
    std::optional<int> literal;
    std::optional<double> number;
    std::optional<std::string> string;
    std::optional<bool> boolean;
};

void PrintTo(const Typed& c, std::ostream* os) {
    *os << c.text;
}

// The integer rows sit on both sides of the int range: 2147483647 is read and 2147483648 is not.
// 4294967296 would become 0 if cut to 32 bits, and 2147483647.5 would look valid if its fraction
// were dropped. The string "12" must not turn into a number, nor null into a zero, an empty string
// or false.
const Typed kTyped[] = {
    {"3", 3, 3, 3.0, {}, {}},
    {"-0", 0, 0, 0.0, {}, {}},
    {"-2147483648", INT_MIN, INT_MIN, -2147483648.0, {}, {}},
    {"2147483647", INT_MAX, INT_MAX, 2147483647.0, {}, {}},
    {"2147483648", {}, {}, 2147483648.0, {}, {}},
    {"-2147483649", {}, {}, -2147483649.0, {}, {}},
    {"4294967296", {}, {}, 4294967296.0, {}, {}},
    {"18446744073709551615", {}, {}, 18446744073709551615.0, {}, {}},
    {"18446744073709551616", {}, {}, 18446744073709551616.0, {}, {}},
    {"-9223372036854775809", {}, {}, -9223372036854775809.0, {}, {}},
    {"3.0", 3, {}, 3.0, {}, {}},
    {"1e2", 100, {}, 100.0, {}, {}},
    {"2.5", {}, {}, 2.5, {}, {}},
    {"-0.5", {}, {}, -0.5, {}, {}},
    {"2147483647.5", {}, {}, 2147483647.5, {}, {}},
    {"1e300", {}, {}, 1e300, {}, {}},
    {"true", {}, {}, {}, {}, true},
    {"false", {}, {}, {}, {}, false},
    {"null", {}, {}, {}, {}, {}},
    {"\"12\"", {}, {}, {}, "12", {}},
    {"\"\"", {}, {}, {}, "", {}},
    {"\"a\\u0000b\"", {}, {}, {}, "a\0b"s, {}},
    {"[1]", {}, {}, {}, {}, {}},
    {"{\"a\":1}", {}, {}, {}, {}, {}},
};

class JsonTypedTest : public ::testing::TestWithParam<Typed> {};

TEST_P(JsonTypedTest, ReadsOnlyWhatFitsTheType) {
    const Typed& c = GetParam();
    json::Fault fault;
    const std::optional<Json::Value> root =
        json::parse('[' + std::string(c.text) + "]", kDefaults, fault);
    ASSERT_TRUE(root.has_value()) << fault.detail;
    const Json::Value& value = (*root)[0];
    // Together with the next line this fixes WholeNumbers as the default mode.
    EXPECT_EQ(json::toInt(value), c.whole);
    EXPECT_EQ(json::toInt(value, json::Integers::WholeNumbers), c.whole);
    EXPECT_EQ(json::toInt(value, json::Integers::IntegerLiterals), c.literal);
    EXPECT_EQ(json::toNumber(value), c.number);
    EXPECT_EQ(json::toString(value), c.string);
    EXPECT_EQ(json::toBool(value), c.boolean);
}

// No name generator here: the JSON texts are not valid test names, so gtest numbers the rows.
INSTANTIATE_TEST_SUITE_P(Values, JsonTypedTest, ::testing::ValuesIn(kTyped));

TEST(JsonReader, MemberFindsOnlyWhatIsThereAndAddsNothing) {
    json::Fault fault;
    const std::optional<Json::Value> root =
        json::parse("{\"a\":1,\"a\\u0000b\":2,\"\":3,\"list\":[4]}", kDefaults, fault);
    ASSERT_TRUE(root.has_value()) << fault.detail;
    ASSERT_NE(json::member(*root, "a"), nullptr);
    EXPECT_EQ(json::member(*root, "a")->asInt(), 1);
    // The key is three bytes long. Cut at its NUL it would find "a" and give 1 instead of 2.
    ASSERT_NE(json::member(*root, "a\0b"s), nullptr) << "a key must not be cut at its NUL";
    EXPECT_EQ(json::member(*root, "a\0b"s)->asInt(), 2);
    ASSERT_NE(json::member(*root, ""), nullptr);
    EXPECT_EQ(json::member(*root, "")->asInt(), 3);
    EXPECT_EQ(json::member(*root, "b"), nullptr);
    // Two bytes, a and NUL, match no key; a comparison that stopped at the NUL would wrongly find
    // "a".
    EXPECT_EQ(json::member(*root, "a\0"s), nullptr);
    // Not objects: nothing to find, and no throw.
    EXPECT_EQ(json::member((*root)["list"], "a"), nullptr);
    EXPECT_EQ(json::member(Json::Value(7), "a"), nullptr);
    EXPECT_EQ(json::member(Json::Value(), "a"), nullptr);
    // The text has four members. jsoncpp's non-const operator[] inserts a null for a missing key,
    // which would show up in this count.
    EXPECT_EQ(root->size(), 4u) << "looking must not add members";
}

TEST(JsonReader, PathsAndPrintableText) {
    // An empty parent adds no leading dot. Names are joined with a dot and indexes with brackets,
    // and the result can serve as the parent of the next step.
    EXPECT_EQ(json::path("", "format"), "format");
    EXPECT_EQ(json::path("mapSize", "x"), "mapSize.x");
    EXPECT_EQ(json::path("armatures[0].bones", 3), "armatures[0].bones[3]");
    EXPECT_EQ(json::path(json::path("mapdata", 3), 2), "mapdata[3][2]");
    EXPECT_EQ(json::path("", 0), "[0]");
    // The newline, the NUL and the byte 0xff each become one question mark, so the length is kept.
    EXPECT_EQ(json::printable("a\nb\0c\xff"s), "a?b?c?");
    // The limit counts the characters kept, and the dots come on top: six characters cut to 3 give
    // a result of six. A text of exactly three is left whole.
    EXPECT_EQ(json::printable("abcdef", 3), "abc...");
    EXPECT_EQ(json::printable("abc", 3), "abc");
}

}  // namespace
