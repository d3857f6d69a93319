/*
 * Checks the folder validator against level files written on the spot. Each test fills a temporary
 * folder with a catalogue and layouts, runs validateFolder over the folder and then looks through
 * the report's failure lines for words that must, or must not, stand together in one line. The
 * layouts are kept as small as the rule under test allows, so that a bad file breaks one rule and
 * its line can be counted. No file lookup is involved: the validator gets the folder's path
 * directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/LevelValidator.h"

namespace {

using levelcheck::validateFolder;

class LevelValidatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("orchard-validate-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name) << text;
    }
    std::vector<std::string> failures() { return validateFolder(folder_).failures; }

    // The failure lines that mention all the given parts.
    static int matching(const std::vector<std::string>& lines, std::vector<std::string> parts) {
        // The parts may stand in any order, and a line counts once however often it mentions them.
        // A test that expects exactly 1 therefore also fails when the same fault is reported
        // twice.
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
                    return line.find(p) != std::string::npos;
                });
            }));
    }

    std::filesystem::path folder_;
};

// Eight tiles below and four above make twelve, an even count. The upper four stand in columns 1
// and 2 of both rows, over full cells, so none of them floats.
constexpr const char* kGood =
    R"({"mapSize":{"x":4,"y":2,"z":2},"mapdata":[[1,1,1,1],[1,1,1,1],[0,1,1,0],[0,1,1,0]]})";

TEST_F(LevelValidatorTest, GoodFolderPasses) {
    write("llk_mode1.txt", R"({"leveldata":[["a_1","a_2"],["a_1"]]})");
    write("a_1.json", kGood);
    // There is no z here, and the layout must still pass: its two data rows are the two rows of a
    // single layer.
    write("a_2.json", R"({"mapSize":{"x":5,"y":2},"mapdata":[[1,0,1,0,1],[1,0,1,0,1]]})");
    const auto report = validateFolder(folder_);
    EXPECT_TRUE(report.failures.empty()) << ::testing::PrintToString(report.failures);
    EXPECT_EQ(report.catalogues, 1);
    // The catalogue names three layouts in two stages, but a_1 is there twice, so the count is 2.
    EXPECT_EQ(report.layouts, 2);
}

TEST_F(LevelValidatorTest, EachRuleExplainsFileCellAndRule) {
    // Only these four names are in the catalogue. The other layouts written below are named
    // nowhere and still have to be checked.
    write("llk_mode1.txt", R"({"leveldata":[["a_1","gone","odd","floating"]]})");
    write("a_1.json", kGood);
    write("odd.json", R"({"mapSize":{"x":3,"y":1,"z":1},"mapdata":[[1,1,1]]})");
    // Code 3 in column 1 covers sub-columns 3 and 4, half a tile right of a plain tile's 2 and 3.
    // Sub-column 3 rests on column 1 of layer 0, but sub-column 4 belongs to column 2, which is
    // empty.
    write("floating.json", R"({"mapSize":{"x":4,"y":1,"z":2},"mapdata":[[1,1,0,1],[0,3,0,0]]})");
    // The shifted tile in column 1 reaches sub-column 4, where the plain tile in column 2 begins.
    write("overlap.json", R"({"mapSize":{"x":3,"y":1,"z":1},"mapdata":[[0,3,1]]})");
    // Code 2 shifts a tile half a column left, so in column 0 it starts at sub-column -1.
    write("offgrid.json", R"({"mapSize":{"x":3,"y":1,"z":1},"mapdata":[[2,1,0]]})");
    write("code.json", R"({"mapSize":{"x":2,"y":1,"z":1},"mapdata":[[1,7]]})");
    // The widest board fits the screen; twenty full rows fill the band, so the layers above
    // the first rise out of it.
    std::string wide = R"({"mapSize":{"x":15,"y":2,"z":1},"mapdata":[)";
    for (int j = 0; j < 2; ++j) {
        wide += j == 0 ? "[1" : ",[1";
        for (int k = 1; k < 15; ++k) {
            wide += ",1";
        }
        wide += "]";
    }
    write("wide.json", wide + "]}");
    // Twenty rows in each of five layers take 100 data rows, and with 200 tiles the even-count
    // rule stays out of the way.
    std::string tall = R"({"mapSize":{"x":2,"y":20,"z":5},"mapdata":[)";
    for (int j = 0; j < 100; ++j) {
        tall += j == 0 ? "[1,1]" : ",[1,1]";
    }
    write("tall.json", tall + "]}");
    write("broken.json", R"({"mapSize":{"x":"3"}})");
    write("llk_mode2.txt", R"({"leveldata":"a_1"})");

    const std::vector<std::string> lines = failures();
    const std::string all = ::testing::PrintToString(lines);
    EXPECT_EQ(matching(lines, {"a_1.json"}), 0) << all;
    EXPECT_EQ(matching(lines, {"llk_mode1.txt", "leveldata[0][1]", "\"gone\"", "does not exist"}),
              1)
        << all;
    EXPECT_EQ(matching(lines, {"odd.json", "3 tiles", "must be even"}), 1) << all;
    // A bad layout shows up twice: once under its own file name and once at the catalogue entry
    // that names it.
    EXPECT_EQ(matching(lines, {"llk_mode1.txt", "leveldata[0][2]", "fails the checks"}), 1) << all;
    EXPECT_EQ(matching(lines, {"floating.json", "column 1, row 0, layer 1", "floats",
                               "sub-row 0, sub-column 4", "layer 0 below it is open"}),
              1)
        << all;
    // The whole file may give one line only, so a floating tile must not be reported again for
    // another open spot below it.
    EXPECT_EQ(matching(lines, {"floating.json"}), 1) << all;
    EXPECT_EQ(
        matching(lines, {"overlap.json", "column 2, row 0, layer 0", "overlaps", "sub-column 4"}),
        1)
        << all;
    EXPECT_EQ(matching(lines, {"offgrid.json", "column 0, row 0, layer 0", "outside the grid",
                               "sub-row 0, sub-column -1"}),
              1)
        << all;
    EXPECT_EQ(matching(lines, {"code.json", "column 1", "code 7 is not one of 0..5"}), 1) << all;
    // At least one, because several tiles of the top layer may leave the band; the exact number is
    // not part of the rule.
    EXPECT_GE(matching(lines, {"tall.json", "layer 4", "720x1280", "outside the board band"}), 1)
        << all;
    EXPECT_EQ(matching(lines, {"tall.json", "layer 0", "board band"}), 0) << all;
    EXPECT_GE(matching(lines, {"broken.json", "mapSize.x is not a 32-bit integer"}), 1) << all;
    EXPECT_EQ(matching(lines, {"llk_mode2.txt", "\"leveldata\" is not an array"}), 1) << all;
    EXPECT_EQ(matching(lines, {"wide.json"}), 0) << "fifteen columns fit; " << all;
}

TEST_F(LevelValidatorTest, TilesPastTheScreenEdgeFail) {
    // Nine full layers of fifteen columns: on a tall screen the board is as wide as the screen
    // allows, and the shift of nine layers pushes the bottom layer past the left edge and the
    // top layer past the right one.
    std::string rows;
    for (int j = 0; j < 18; ++j) {
        rows += j == 0 ? "[1" : ",[1";
        for (int k = 1; k < 15; ++k) {
            rows += ",1";
        }
        rows += "]";
    }
    write("llk_mode1.txt", R"({"leveldata":[["edge"]]})");
    write("edge.json", R"({"mapSize":{"x":15,"y":2,"z":9},"mapdata":[)" + rows + "]}");
    const std::vector<std::string> lines = failures();
    const std::string all = ::testing::PrintToString(lines);
    // The two cells checked are opposite corners of the stack, one for each edge of the screen.
    EXPECT_EQ(matching(lines, {"edge.json", "column 0, row 0, layer 0", "720x1560 tall",
                               "outside the screen 0..720"}),
              1)
        << all;
    EXPECT_EQ(matching(lines, {"edge.json", "column 14, row 1, layer 8", "720x1560 tall",
                               "outside the screen 0..720"}),
              1)
        << all;
    // The same board has to pass on the shorter screen, which shows that the fault depends on the
    // screen's shape and not on the file alone.
    EXPECT_EQ(matching(lines, {"edge.json", "720x1280", "outside the screen"}), 0) << all;
}

TEST_F(LevelValidatorTest, EmptyFolderHasNoCatalogue) {
    EXPECT_EQ(matching(failures(), {"no llk_mode*.txt catalogue"}), 1);
}

}  // namespace
