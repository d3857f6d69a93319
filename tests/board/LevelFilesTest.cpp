/*
 * Checks how layout and catalogue text becomes data and what is logged when it is refused. The
 * first tests hand text straight to the parsers, later ones go through files set up by a fixture,
 * and the last feeds a catalogue to GameBoard. The path under test runs from catalogue to stage
 * name to layout to board. A LogCapture is created before the calls it watches, because a refused
 * file has to leave exactly one log line and a good one none.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/GameBoard.h"
#include "board/LevelFiles.h"
#include "engine/store/FileLookup.h"
#include "tests/board/BoardTestSupport.h"
#include "tests/board/LevelFolderFixture.h"

namespace {

using boardtest::LogCapture;

using boardtest::kGoodLayout;

// The name says 7x6 while the layout is 3 by 2: the size comes from the text. Two rows times two
// layers make the four rows of mapdata, and the five non-zero codes are the five tiles.
TEST(LevelFilesTest, ReadsALayout) {
    LogCapture log;
    const std::optional<MapLayout> layout = parseMapLayout("7x6_0_1.json", kGoodLayout);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->cols, 3);
    EXPECT_EQ(layout->rows, 2);
    EXPECT_EQ(layout->layers, 2);
    EXPECT_EQ(layout->xGravityLine, 4);
    EXPECT_EQ(layout->yGravityLine, -2);
    EXPECT_EQ(layout->mapdata,
              (std::vector<std::vector<int>>{{1, 0, 2}, {0, 3, 0}, {0, 4, 0}, {5, 0, 0}}));
    EXPECT_EQ(layout->tileCount(), 5) << "an odd count loads; the validator refuses it";
    EXPECT_TRUE(log.lines.empty());
}

TEST(LevelFilesTest, MissingDepthMeansThreeLayersAndMissingGravityLinesAreZero) {
    // The text opens with a UTF-8 byte order mark, which has to be skipped, and writes one code as
    // 1.0, which counts as the integer 1. Without z, layers is 0 and the single row is played
    // three times: 1 x 3 = 3 stacked rows and 2 x 3 = 6 tiles.
    const auto layout = parseMapLayout(
        "a.json", "\xEF\xBB\xBF{\"mapSize\":{\"x\":2,\"y\":1},\"mapdata\":[[1,1.0]]}");
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->layers, 0);
    EXPECT_EQ(layout->stackedRows(), 3);
    EXPECT_EQ(layout->tileCount(), 6);
    EXPECT_EQ(layout->xGravityLine, 0);
    EXPECT_EQ(layout->yGravityLine, 0);
}

// A bad text and the complaint it must cause, for layouts and catalogues alike. text is a
// std::string so that a case can hold a zero byte or be built up to a megabyte. fault is matched
// as a substring, so a case can state just the part that sets it apart.
struct BadFile {
    const char* name;
    std::string text;
    const char* fault;  // part of the one log line
};

std::ostream& operator<<(std::ostream& out, const BadFile& c) {
    return out << c.name;
}

// Joins the parts unchecked, so a case can spoil one of them and leave the rest valid. extra lands
// right behind mapdata and has to bring its own leading comma.
std::string layoutText(const std::string& size, const std::string& data,
                       const std::string& extra = "") {
    return "{\"mapSize\":" + size + ",\"mapdata\":" + data + extra + "}";
}

// This size and kRows4 fit together: 2 rows x 2 layers ask for four rows of three codes. A case
// that spoils one can keep the other.
const std::string kSize322 = R"({"x":3,"y":2,"z":2})";
const std::string kRows4 = "[[1,1,0],[0,0,0],[0,1,0],[0,1,0]]";

// Some cases fix the order of the checks. x_too_big also has a row that is too short, and
// z_too_big has no rows at all, yet the size range is the fault to be named. too_many_stacked_rows
// passes both ranges and fails on the product, 21 x 5 = 105.
std::vector<BadFile> badLayouts() {
    // cut_short expects column 12 because its text ends after 11 characters. nul_byte passes the
    // length 14, since a string made from the literal alone would stop at the zero byte. too_large
    // puts blanks before a valid layout, so nothing but its size is wrong.
    return {
        {"empty_text", "", "not valid JSON"},
        {"cut_short", "{\"mapSize\":", "not valid JSON (Line 1, Column 12: Syntax error"},
        {"trailing_text", layoutText(kSize322, kRows4) + " x", "not valid JSON"},
        {"comment", "// layout\n" + layoutText(kSize322, kRows4), "not valid JSON"},
        {"duplicate_key", "{\"mapSize\":" + kSize322 + ",\"mapSize\":" + kSize322 + "}",
         "not valid JSON"},
        {"nul_byte", std::string("{\"mapSize\"\0:1}", 14), "not valid JSON"},
        {"deep_nesting",
         "{\"mapdata\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "not valid JSON (nested deeper than 16 levels)"},
        {"too_large", std::string(kMaxLevelFileBytes, ' ') + layoutText(kSize322, kRows4),
         "larger than 1048576 bytes"},
        {"top_level_array", "[1, 2]", "the top level is not an object"},
        {"top_level_string", "\"7x6\"", "not valid JSON"},
        {"size_not_object", layoutText("[3,2,2]", kRows4), "\"mapSize\" is not an object"},
        {"x_string", layoutText(R"({"x":"3","y":2,"z":2})", kRows4),
         "mapSize.x is not a 32-bit integer"},
        {"x_fraction", layoutText(R"({"x":2.5,"y":2,"z":2})", kRows4),
         "mapSize.x is not a 32-bit integer"},
        {"y_too_big_for_int", layoutText(R"({"x":3,"y":4294967296,"z":2})", kRows4),
         "mapSize.y is not a 32-bit integer"},
        {"z_huge", layoutText(R"({"x":3,"y":2,"z":1e300})", kRows4),
         "mapSize.z is not a 32-bit integer"},
        {"z_null", layoutText(R"({"x":3,"y":2,"z":null})", kRows4),
         "mapSize.z is not a 32-bit integer"},
        {"z_bool", layoutText(R"({"x":3,"y":2,"z":true})", kRows4),
         "mapSize.z is not a 32-bit integer"},
        {"no_size", "{\"mapdata\":" + kRows4 + "}", "mapSize.x is 0, must be 1..15"},
        {"x_too_big", layoutText(R"({"x":16,"y":1,"z":1})", "[[1]]"),
         "mapSize.x is 16, must be 1..15"},
        {"x_negative", layoutText(R"({"x":-3,"y":1,"z":1})", "[[1]]"), "mapSize.x is -3"},
        {"y_zero", layoutText(R"({"x":3,"y":0,"z":1})", "[]"), "mapSize.y is 0, must be 1..24"},
        {"y_too_big", layoutText(R"({"x":1,"y":25,"z":1})", "[]"),
         "mapSize.y is 25, must be 1..24"},
        {"z_too_big", layoutText(R"({"x":1,"y":1,"z":10})", "[]"), "mapSize.z is 10, must be 0..9"},
        {"z_negative", layoutText(R"({"x":1,"y":1,"z":-1})", "[]"),
         "mapSize.z is -1, must be 0..9"},
        {"too_many_stacked_rows", layoutText(R"({"x":1,"y":21,"z":5})", "[]"),
         "mapSize.z x mapSize.y is 105 rows, more than 100"},
        {"rows_missing", layoutText(kSize322, "[[1,1,0],[0,0,0],[0,1,0]]"),
         "\"mapdata\" has 3 rows, mapSize asks for 4"},
        {"no_rows", "{\"mapSize\":" + kSize322 + "}", "\"mapdata\" has 0 rows, mapSize asks for 4"},
        {"one_layer_file_with_layer_rows", layoutText(R"({"x":3,"y":2})", kRows4),
         "\"mapdata\" has 4 rows, mapSize asks for 2"},
        {"row_too_long", layoutText(kSize322, "[[1,1,0],[0,0,0,0],[0,1,0],[0,1,0]]"),
         "mapdata[1] has 4 codes, mapSize.x is 3"},
        {"row_too_short", layoutText(kSize322, "[[1,1,0],[0,0,0],[0,1],[0,1,0]]"),
         "mapdata[2] has 2 codes, mapSize.x is 3"},
        {"rows_not_array", layoutText(kSize322, "{\"0\":[1,1,0]}"), "\"mapdata\" is not an array"},
        {"row_not_array", layoutText(kSize322, "[[1,1,0],7,[0,1,0],[0,1,0]]"),
         "mapdata[1] is not an array of codes"},
        {"code_string", layoutText(kSize322, "[[1,1,\"0\"],[0,0,0],[0,1,0],[0,1,0]]"),
         "mapdata[0][2] is not a 32-bit integer"},
        {"code_out_of_range", layoutText(kSize322, "[[1,1,0],[0,0,0],[0,1,0],[0,1,-2147483649]]"),
         "mapdata[3][2] is not a 32-bit integer"},
        {"code_nested", layoutText(kSize322, "[[1,[1],0],[0,0,0],[0,1,0],[0,1,0]]"),
         "mapdata[0][1] is not a 32-bit integer"},
        {"gravity_line_string", layoutText(kSize322, kRows4, ",\"xGravityLine\":\"4\""),
         "xGravityLine is not a 32-bit integer"},
        {"no_tile", layoutText(kSize322, "[[0,0,0],[0,0,0],[0,0,0],[0,0,0]]"),
         "no tile on the board"},
    };
}

class BadLayoutTest : public ::testing::TestWithParam<BadFile> {};

// The line has to name the file, the fault and the consequence. It must also stay a single line
// under 400 characters, however long or odd the text was, so that a bad file cannot flood the log.
TEST_P(BadLayoutTest, RejectedWithOneLogLine) {
    LogCapture log;
    EXPECT_FALSE(parseMapLayout("9x8_0_7.json", GetParam().text).has_value());
    // An ASSERT, because lines[0] is read next and must exist.
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string& line = log.lines[0];
    EXPECT_NE(line.find("9x8_0_7.json: "), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().fault), std::string::npos) << line;
    EXPECT_NE(line.find("the stage cannot be played"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_LT(line.size(), 400u) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLayoutTest, ::testing::ValuesIn(badLayouts()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Catalogue ---

TEST(LevelFilesTest, ReadsACatalogue) {
    LogCapture log;
    const auto levels = parseLevelCatalogue("llk_mode1.txt",
                                            R"({"leveldata":[["7x6_0_1","7x6_0_2"],["9x8_0_1"]]})");
    ASSERT_TRUE(levels.has_value());
    ASSERT_TRUE(levels->isArray());
    EXPECT_EQ(levels->size(), 2u);
    // Levels count from 1 and stages from 0, so (1, 1) is the second name in the first inner array
    // and (2, 0) the first name in the second.
    EXPECT_EQ(stageLayoutName(*levels, 1, 0), "7x6_0_1");
    EXPECT_EQ(stageLayoutName(*levels, 1, 1), "7x6_0_2");
    EXPECT_EQ(stageLayoutName(*levels, 2, 0), "9x8_0_1");
    // These lie past each end: level 0, level 3 of two, stage 2 where level 1 has two, stage 1
    // where level 2 has one, and negative numbers. The answer is an empty string, without a log
    // line.
    for (auto [level, stage] : {std::pair{0, 0}, {3, 0}, {1, 2}, {2, 1}, {1, -1}, {-5, 0}}) {
        EXPECT_EQ(stageLayoutName(*levels, level, stage), "") << level << "," << stage;
    }
    EXPECT_EQ(stageLayoutName(Json::Value(), 1, 0), "");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(levelCatalogueFileName(1), "llk_mode1.txt");
    EXPECT_EQ(levelCatalogueFileName(12), "llk_mode12.txt");
}

// Indices in a fault count from 0, so leveldata[1] is level 2 to stageLayoutName. One bad entry
// refuses the whole catalogue: in stage_number a valid name stands next to the 7 and is lost with
// it. too_large is one byte over the limit.
std::vector<BadFile> badCatalogues() {
    return {
        {"empty_text", "", "not valid JSON"},
        {"not_json", "leveldata: 7x6", "not valid JSON"},
        {"too_large", std::string(kMaxLevelFileBytes + 1, ' '), "larger than 1048576 bytes"},
        {"deep_nesting", std::string(5000, '[') + std::string(5000, ']'),
         "not valid JSON (nested deeper than 16 levels)"},
        {"top_level_array", R"([["7x6_0_1"]])", "the top level is not an object"},
        {"no_leveldata", R"({"levels":[["7x6_0_1"]]})", "no \"leveldata\""},
        {"leveldata_object", R"({"leveldata":{"1":["7x6_0_1"]}})", "\"leveldata\" is not an array"},
        {"no_level", R"({"leveldata":[]})", "\"leveldata\" holds no level"},
        {"level_not_array", R"({"leveldata":[["a"],"7x6_0_1"]})",
         "leveldata[1] is not an array of layout names"},
        {"level_without_stage", R"({"leveldata":[["a"],[]]})", "leveldata[1] holds no stage"},
        {"stage_number", R"({"leveldata":[["a",7]]})", "leveldata[0][1] is not a string"},
        {"stage_empty", R"({"leveldata":[[""]]})",
         "leveldata[0][0] \"\" is not a plain layout name"},
        {"stage_path", R"({"leveldata":[["../secret"]]})", "is not a plain layout name"},
        {"stage_slash", R"({"leveldata":[["data/7x6"]]})", "is not a plain layout name"},
    };
}

class BadCatalogueTest : public ::testing::TestWithParam<BadFile> {};

// The same demands as for a layout, except that the stated consequence covers the whole catalogue
// and not a single stage.
TEST_P(BadCatalogueTest, RejectedWithOneLogLine) {
    LogCapture log;
    EXPECT_FALSE(parseLevelCatalogue("llk_mode1.txt", GetParam().text).has_value());
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string& line = log.lines[0];
    EXPECT_NE(line.find("llk_mode1.txt: "), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().fault), std::string::npos) << line;
    EXPECT_NE(line.find("no levels loaded"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCatalogueTest, ::testing::ValuesIn(badCatalogues()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelFilesTest, PlainLayoutNames) {
    for (const char* name : {"7x6_0_25", "a", "level-2.b", "X9"}) {
        EXPECT_TRUE(isPlainLayoutName(name)) << name;
    }
    // A dot may stand inside a name but not at its start, which rules out hidden files and the
    // parent folder. Separators, blanks and bytes outside ASCII are refused too, because the name
    // becomes part of a file name.
    for (const char* name : {"", ".hidden", "..", "a/b", "a\\b", "a b", "a\nb", "\xC3\xA9"}) {
        EXPECT_FALSE(isPlainLayoutName(name)) << name;
    }
    // Each character here is allowed, so the name is refused for its length alone.
    EXPECT_FALSE(isPlainLayoutName(std::string(101, 'a')));
}

// --- Through the engine's file lookup ---

using boardtest::LevelFileLookupTest;

TEST_F(LevelFileLookupTest, LoadsThroughTheSearchPaths) {
    LogCapture log;
    const auto levels = loadLevelCatalogue(1);
    ASSERT_TRUE(levels.has_value());
    EXPECT_EQ(stageLayoutName(*levels, 1, 0), "7x6_0_1");
    // The catalogue holds names without the extension; the loader adds .json, as the log lines in
    // the next test show.
    const auto layout = loadMapLayout(stageLayoutName(*levels, 1, 0));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->cols, 3);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LevelFileLookupTest, EachMissingOrBadFileGivesOneLogLineNamingIt) {
    struct Case {
        const char* what;
        bool loaded;
        const char* file;
    };
    // The loads are stored as callables so that each runs inside the loop under its own
    // LogCapture. The empty name is what stageLayoutName returns for a stage that does not exist;
    // with the extension added, the log shows it as .json.
    std::vector<std::pair<Case, std::function<bool()>>> cases = {
        {{"missing catalogue", false, "llk_mode2.txt"},
         [] { return loadLevelCatalogue(2).has_value(); }},
        {{"empty catalogue", false, "llk_mode3.txt"},
         [] { return loadLevelCatalogue(3).has_value(); }},
        {{"missing layout", false, "9x8_0_1.json"},
         [] { return loadMapLayout("9x8_0_1").has_value(); }},
        {{"broken layout", false, "broken.json"},
         [] { return loadMapLayout("broken").has_value(); }},
        {{"stage past the catalogue", false, ".json"},
         [] { return loadMapLayout("").has_value(); }},
        {{"path in the name", false, "../data/7x6_0_1"},
         [] { return loadMapLayout("../data/7x6_0_1").has_value(); }},
    };
    for (auto& [c, load] : cases) {
        LogCapture log;
        EXPECT_EQ(load(), c.loaded) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_NE(log.lines[0].find(c.file), std::string::npos) << c.what << ": " << log.lines[0];
    }
}

TEST_F(LevelFileLookupTest, BoardBuildsEachStageOfTheCatalogue) {
    // Level 1 has a good stage followed by a broken one; level 2 has the good stage again, to
    // return to after the failures.
    write("llk_mode4.txt", R"({"leveldata":[["7x6_0_1","broken"],["7x6_0_1"]]})");
    const auto levels = loadLevelCatalogue(4);
    ASSERT_TRUE(levels.has_value());
    auto board = std::make_unique<GameBoard>();
    StageInputs inputs;
    inputs.gameLevel = 1;
    // initData takes the level from inputs but the stage from the board's own stageIndex, so both
    // have to be set before each call.
    board->stageIndex = 0;
    EXPECT_TRUE(board->initData(*levels, inputs));
    EXPECT_EQ(board->mapCols, 3);
    EXPECT_EQ(board->stageTiles, 5);
    struct Case {
        int level, stage;
        const char* file;
    };
    // stageIndex counts from 0 and the message from 1, so index 2 in level 1 is reported as stage
    // 3.
    for (const Case c : {Case{1, 1, "broken.json"}, Case{1, 2, "level 1 has no stage 3"},
                         Case{3, 0, "level 3 has no stage 1"}}) {
        // A selection is put in place before each failing call; otherwise the check for (-1000,
        // -1000) could pass on a value left from earlier.
        board->selectedPoint = {1, 1};
        LogCapture log;
        inputs.gameLevel = c.level;
        board->stageIndex = c.stage;
        EXPECT_FALSE(board->initData(*levels, inputs)) << c.level << "," << c.stage;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.file), std::string::npos) << log.lines[0];
        EXPECT_EQ(board->cellCount(), 0) << "nothing of the previous stage is left to play";
        EXPECT_EQ(board->stageTiles, 0);
        EXPECT_EQ(board->selectedPoint, (GridPoint{-1000, -1000}));
    }
    // After three failed calls the same board must still be able to build a good stage.
    inputs.gameLevel = 2;
    board->stageIndex = 0;
    EXPECT_TRUE(board->initData(*levels, inputs));
    // The board goes before the pool is drained, so that anything its destructor leaves in the
    // pool is released as well and does not outlive the test.
    board.reset();
    engine::drainAutoreleasePool();
}

}  // namespace
