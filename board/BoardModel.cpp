// Level files, the board model and the grid-point operations.
#include <json/value.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "board/GameBoard.h"
#include "board/LevelFiles.h"
#include "engine/core/Log.h"
#include "engine/store/FileLookup.h"
#include "engine/store/JsonReader.h"

namespace {

constexpr std::string_view kLogTag = "levels";

// Joins its parts into one line, such as "a.json: no tile on the board; the stage cannot be
// played".
void reject(std::string_view fileName, const std::string& fault, std::string_view outcome) {
    std::string line(fileName);
    line += ": ";
    line += fault;
    line += "; ";
    line += outcome;
    engine::log(engine::LogLevel::Error, kLogTag, line);
}

// Squeezes a text onto one short log line.
std::string oneLine(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0 ||
            std::iscntrl(static_cast<unsigned char>(c)) != 0) {
            // A run of blanks or control characters only notes that a space is due. It is written
            // before the next visible character, so none appears at either end: " a, newline,
            // newline, b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
        // The length is tested after a due space and a character went in, so the text can reach
        // 161 bytes before the dots and 164 with them.
        if (out.size() >= 160) {
            out += "...";
            break;
        }
    }
    return out;
}

// Strict, and bounded by the level files' own size and nesting limits.
bool parseJson(std::string_view text, Json::Value& root, std::string& fault) {
    engine::json::Fault error;
    std::optional<Json::Value> parsed =
        engine::json::parse(text, {kMaxLevelFileBytes, kMaxLevelFileNesting, true}, error);
    if (!parsed) {
        fault = error.message();
        return false;
    }
    // Written only on success; after a fault the caller's root is untouched.
    root = std::move(*parsed);
    return true;
}

// An optional integer member: a missing key reads as 0, any other type is a fault.
bool readInt(const Json::Value& object, const char* key, const std::string& path, int& out,
             std::string& fault) {
    out = 0;
    const Json::Value* value = engine::json::member(object, key);
    if (value == nullptr) {
        return true;
    }
    const std::optional<int> number = engine::json::toInt(*value);
    if (!number) {
        fault = path + " is not a 32-bit integer";
        return false;
    }
    out = *number;
    return true;
}

// Returns the first fault as text, or an empty string for a usable catalogue. Each check makes the
// next access valid: object, "leveldata", levels, stages, names. One bad name turns down the whole
// catalogue.
std::string catalogueFault(const Json::Value& root) {
    if (!root.isObject()) {
        return "the top level is not an object";
    }
    const Json::Value* levels = engine::json::member(root, "leveldata");
    if (levels == nullptr) {
        return "no \"leveldata\"";
    }
    if (!levels->isArray()) {
        return "\"leveldata\" is not an array";
    }
    if (levels->empty()) {
        return "\"leveldata\" holds no level";
    }
    for (Json::ArrayIndex level = 0; level < levels->size(); ++level) {
        const Json::Value& stages = (*levels)[level];
        const std::string path = engine::json::path("leveldata", level);
        if (!stages.isArray()) {
            return path + " is not an array of layout names";
        }
        if (stages.empty()) {
            return path + " holds no stage";
        }
        for (Json::ArrayIndex stage = 0; stage < stages.size(); ++stage) {
            const Json::Value& name = stages[stage];
            const std::string stagePath = engine::json::path(path, stage);
            if (!name.isString()) {
                return stagePath + " is not a string";
            }
            // The name is quoted through oneLine(), so a long or multi-line one cannot break up
            // the log line.
            if (!isPlainLayoutName(name.asString())) {
                return stagePath + " \"" + oneLine(name.asString()) +
                       "\" is not a plain layout name";
            }
        }
    }
    return {};
}

// Checks types only; ranges and the match between mapSize and the rows are left to layoutFault().
// After a false return the layout may be half filled and has to be dropped, as parseMapLayout()
// does.
bool readLayout(const Json::Value& root, MapLayout& layout, std::string& fault) {
    if (!root.isObject()) {
        fault = "the top level is not an object";
        return false;
    }
    if (const Json::Value* size = engine::json::member(root, "mapSize"); size != nullptr) {
        if (!size->isObject()) {
            fault = "\"mapSize\" is not an object";
            return false;
        }
        // A missing "z" reads as 0, which layoutFault() accepts as the single-layer form, while a
        // missing "x" or "y" reads as 0 and is turned down there.
        if (!readInt(*size, "x", "mapSize.x", layout.cols, fault) ||
            !readInt(*size, "y", "mapSize.y", layout.rows, fault) ||
            !readInt(*size, "z", "mapSize.z", layout.layers, fault)) {
            return false;
        }
    }
    if (!readInt(root, "xGravityLine", "xGravityLine", layout.xGravityLine, fault) ||
        !readInt(root, "yGravityLine", "yGravityLine", layout.yGravityLine, fault)) {
        return false;
    }
    const Json::Value* rows = engine::json::member(root, "mapdata");
    if (rows == nullptr) {
        // No rows is not a type fault. layoutFault() refuses it later, since a valid mapSize asks
        // for at least one row.
        return true;
    }
    if (!rows->isArray()) {
        fault = "\"mapdata\" is not an array";
        return false;
    }
    layout.mapdata.reserve(rows->size());
    for (Json::ArrayIndex j = 0; j < rows->size(); ++j) {
        const Json::Value& row = (*rows)[j];
        const std::string path = engine::json::path("mapdata", j);
        if (!row.isArray()) {
            fault = path + " is not an array of codes";
            return false;
        }
        // The reference stays valid because mapdata does not grow again until the next pass of the
        // loop.
        std::vector<int>& codes = layout.mapdata.emplace_back();
        codes.reserve(row.size());
        for (Json::ArrayIndex k = 0; k < row.size(); ++k) {
            const std::optional<int> code = engine::json::toInt(row[k]);
            if (!code) {
                fault = engine::json::path(path, k) + " is not a 32-bit integer";
                return false;
            }
            codes.push_back(*code);
        }
    }
    return true;
}

// Compared whole with the layout name in computeGeometry(). On screens that are not tall these
// layouts divide the width by 1.05 instead of 1.2: a 7-column board 720 units wide gets a width
// scale of about 1.20 rather than 1.05.
constexpr std::array<std::string_view, 6> kWidePitchLayouts = {"7x6_0_25", "7x6_0_26", "9x8_0_1",
                                                               "9x8_0_2",  "9x8_9_1",  "9x8_9_4"};

}  // namespace

// --- Level files ---

int MapLayout::tileCount() const {
    int tiles = 0;
    for (const std::vector<int>& row : mapdata) {
        // The lambda's int turns into a bool, so each nonzero code counts as one tile.
        tiles += static_cast<int>(std::count_if(row.begin(), row.end(), [](int c) { return c; }));
    }
    // With no layers given, GameBoard::initData() copies the rows into three layers, so 10 codes
    // make 30 tiles.
    return layers > 0 ? tiles : 3 * tiles;
}

std::string levelCatalogueFileName(int mode) {
    // Large enough for any int: 8 characters before the number, at most 11 for it, 4 after it and
    // the terminator make 24.
    char name[32];
    std::snprintf(name, sizeof name, "llk_mode%d.txt", mode);
    return name;
}

// Parses the text, then checks its structure. A value that comes back is a non-empty array of
// levels, each a non-empty array of plain layout names; either kind of fault is logged and gives
// nullopt.
std::optional<Json::Value> parseLevelCatalogue(std::string_view fileName, std::string_view text) {
    Json::Value root;
    std::string fault;
    if (!parseJson(text, root, fault)) {
        reject(fileName, fault, "no levels loaded");
        return std::nullopt;
    }
    fault = catalogueFault(root);
    if (!fault.empty()) {
        reject(fileName, fault, "no levels loaded");
        return std::nullopt;
    }
    // catalogueFault() has made sure the key exists. On a non-const value the subscript would
    // otherwise add a null member.
    return root["leveldata"];
}

std::optional<MapLayout> parseMapLayout(std::string_view fileName, std::string_view text) {
    Json::Value root;
    std::string fault;
    MapLayout layout;
    // The order matters: readLayout() runs only on a root that was parsed, and whichever step
    // fails has filled in the fault.
    if (!parseJson(text, root, fault) || !readLayout(root, layout, fault)) {
        reject(fileName, fault, "the stage cannot be played");
        return std::nullopt;
    }
    // Ranges are checked once the types are known to be right, so a returned layout meets each
    // bound that initData() relies on when it copies the codes.
    fault = layoutFault(layout);
    if (!fault.empty()) {
        reject(fileName, fault, "the stage cannot be played");
        return std::nullopt;
    }
    return layout;
}

std::optional<Json::Value> loadLevelCatalogue(int mode) {
    const std::string fileName = levelCatalogueFileName(mode);
    const std::optional<std::string> text = engine::files().readText(fileName, kMaxLevelFileBytes);
    if (!text) {
        return std::nullopt;
    }
    return parseLevelCatalogue(fileName, *text);
}

std::optional<MapLayout> loadMapLayout(const std::string& layoutName) {
    const std::string fileName = layoutName + ".json";
    // The name becomes part of a file name, so it is checked before the read. "../x" fails on its
    // first character and on the slash.
    if (!isPlainLayoutName(layoutName)) {
        // A char, not "\"": GCC 12 at -O3 reads literal + string as an overlapping copy.
        reject(fileName, '"' + oneLine(layoutName) + "\" is not a plain layout name",
               "the stage cannot be played");
        return std::nullopt;
    }
    const std::optional<std::string> text = engine::files().readText(fileName, kMaxLevelFileBytes);
    if (!text) {
        return std::nullopt;
    }
    return parseMapLayout(fileName, *text);
}

// Returns the first rule the layout breaks, or an empty string. The order is part of the check:
// the single sizes come before their product, and the number of rows before the length of each
// row.
std::string layoutFault(const MapLayout& layout) {
    const auto outside = [](int value, int low, int high) { return value < low || value > high; };
    if (outside(layout.cols, 1, kMaxMapCols)) {
        return "mapSize.x is " + std::to_string(layout.cols) + ", must be 1.." +
               std::to_string(kMaxMapCols);
    }
    if (outside(layout.rows, 1, kMaxMapRows)) {
        return "mapSize.y is " + std::to_string(layout.rows) + ", must be 1.." +
               std::to_string(kMaxMapRows);
    }
    if (outside(layout.layers, 0, kMaxMapLayers)) {
        return "mapSize.z is " + std::to_string(layout.layers) + ", must be 0.." +
               std::to_string(kMaxMapLayers);
    }
    // Layers and rows can each be in range while their product is too large for the board, so the
    // product has its own limit.
    if (layout.stackedRows() > kMaxStackedRows) {
        return "mapSize.z x mapSize.y is " + std::to_string(layout.stackedRows()) +
               " rows, more than " + std::to_string(kMaxStackedRows);
    }
    // With 3 layers of 8 rows the file must hold 24 rows, layer after layer. With 0 layers it
    // holds just the 8 rows of the one layer to be repeated.
    const int fileRows = layout.layers > 0 ? layout.stackedRows() : layout.rows;
    if (layout.mapdata.size() != static_cast<std::size_t>(fileRows)) {
        return "\"mapdata\" has " + std::to_string(layout.mapdata.size()) +
               " rows, mapSize asks for " + std::to_string(fileRows);
    }
    for (std::size_t j = 0; j < layout.mapdata.size(); ++j) {
        if (layout.mapdata[j].size() != static_cast<std::size_t>(layout.cols)) {
            return "mapdata[" + std::to_string(j) + "] has " +
                   std::to_string(layout.mapdata[j].size()) + " codes, mapSize.x is " +
                   std::to_string(layout.cols);
        }
    }
    if (layout.tileCount() == 0) {
        return "no tile on the board";
    }
    return {};
}

// Takes a level counted from 1 and a stage counted from 0. Anything out of range or of the wrong
// type gives an empty name, which initData() reads as a stage that does not exist.
std::string stageLayoutName(const Json::Value& levelJson, int gameLevel, int stageIndex) {
    // The lower bound on the level needs its own test: level 0 would pass the upper one, and
    // subtracting 1 would then give a huge unsigned index.
    if (!levelJson.isArray() || gameLevel < 1 || stageIndex < 0 ||
        static_cast<Json::ArrayIndex>(gameLevel) > levelJson.size()) {
        return {};
    }
    const Json::Value& stages = levelJson[static_cast<Json::ArrayIndex>(gameLevel - 1)];
    if (!stages.isArray() || static_cast<Json::ArrayIndex>(stageIndex) >= stages.size()) {
        return {};
    }
    const Json::Value& name = stages[static_cast<Json::ArrayIndex>(stageIndex)];
    return name.isString() ? name.asString() : std::string();
}

// Accepts 1 to 100 letters, digits, underscores, hyphens and dots, with no dot in front. No path
// separator gets through, so the name cannot lead to another directory.
bool isPlainLayoutName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name.front() == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast is needed because isalnum() is undefined for negative char values.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
    });
}

// --- Grid points ---

int GameBoard::indexFromPoint(GridPoint point) const {
    // Cells are numbered row by row, with the layers stacked as further rows: at 15 columns, (4,
    // 2) is 34. The column is not checked, so (15, 0) gives 15, the first cell of the next row;
    // callers that care must test x first.
    const float index = point.y * static_cast<float>(mapCols) + point.x;
    // Truncation of a value outside int is undefined; such a point is on no cell.
    if (!(index > -2147483648.0f && index < 2147483648.0f)) {
        return -1;
    }
    return static_cast<int>(index);
}

GridPoint GameBoard::PointFromIndex(int index) const {
    // A cleared board has no columns, and the division below would be by zero. Otherwise this
    // reverses indexFromPoint(): 34 at 15 columns gives (4, 2).
    if (mapCols <= 0) {
        return {-1.0f, -1.0f};
    }
    return {static_cast<float>(index % mapCols), static_cast<float>(index / mapCols)};
}

bool GameBoard::isSamePoints(GridPoint a, GridPoint b) {
    // Exact comparison works for points from PointFromIndex(), whose whole numbers a float holds
    // exactly at board sizes.
    return a.x == b.x && a.y == b.y;
}

bool GameBoard::isValiableNode(GridPoint point) const {
    // A border one cell wide around the board is accepted too: with 15 columns, x may run from -1
    // to 15. isEmptyNode() reports that border as empty.
    const float stacked = static_cast<float>(mapRows * mapLayers);
    return point.x >= -1.0f && point.x <= static_cast<float>(mapCols) && point.y >= -1.0f &&
           point.y <= stacked;
}

bool GameBoard::isEmptyNode(GridPoint point) const {
    const float stacked = static_cast<float>(mapRows * mapLayers);
    // Off the board counts as empty. The column must be tested before the index is formed, or a
    // point past the right edge would be read as a cell of the next row.
    if (!(point.x >= 0.0f && point.x < static_cast<float>(mapCols) && point.y >= 0.0f &&
          point.y < stacked)) {
        return true;
    }
    const int index = indexFromPoint(point);
    if (index < 0 || index >= cellCount()) {
        return true;
    }
    return mapNodes[index]->imgid == 0;
}

int GameBoard::getImgidByPoint(GridPoint point) const {
    // Returns 0 both for an empty cell and for an index off the board. Unlike isEmptyNode() it
    // does not test the column, so the caller has to pass an x within the row.
    const int index = indexFromPoint(point);
    if (index < 0 || index >= cellCount()) {
        return 0;
    }
    return mapNodes[index]->imgid;
}

// Codes 2 to 5 shift the tile half a cell left, right, down or up, and any other code leaves it on
// its cell. Code 3 at column 4, row 2 gives (4.5, 2). The directions must agree with
// markFootprint().
GridPoint GameBoard::getRealPosXY(int code, int column, int row) {
    const float x = static_cast<float>(column);
    const float y = static_cast<float>(row);
    switch (code) {
        case 2:
            return {x - 0.5f, y};
        case 3:
            return {x + 0.5f, y};
        case 4:
            return {x, y - 0.5f};
        case 5:
            return {x, y + 0.5f};
        default:
            return {x, y};
    }
}

// --- Quarter-cell occupancy ---

bool GameBoard::occupied(int layer, int subRow, int subCol) const {
    // Quarter cells off the grid read as free, so callers can look past an edge without clipping.
    // A layer equal to kMaxMapLayers is let through, so coverGrid needs one layer more than that
    // limit.
    if (layer < 0 || layer > kMaxMapLayers || subRow < 0 || subRow >= 50 || subCol < 0 ||
        subCol >= 50) {
        return false;
    }
    return coverGrid[layer][subRow][subCol] > 0;
}

// A code's footprint is two by two quarter cells, offset from the cell's own by half a cell
// in the code's direction. Quarter cells off the grid (a half-left tile in column 0, a
// half-down tile in row 0) hold nothing and are skipped.
void GameBoard::markFootprint(int code, int column, int row, int layer, int value) {
    int rowOffset = 0;
    int colOffset = 0;
    switch (code) {
        case 1:
            break;
        case 2:
            colOffset = -1;
            break;
        case 3:
            colOffset = 1;
            break;
        case 4:
            rowOffset = -1;
            break;
        case 5:
            rowOffset = 1;
            break;
        // Code 0 and unknown codes cover nothing.
        default:
            return;
    }
    if (layer < 0 || layer > kMaxMapLayers) {
        return;
    }
    // Code 3 at column 4, row 2 covers quarter rows 4 and 5 and quarter columns 9 and 10. The
    // value is stored as given: 1 marks the tile, and 0 frees the place again, since occupied()
    // tests for more than 0.
    for (int subRow = 2 * row + rowOffset; subRow < 2 * row + rowOffset + 2; ++subRow) {
        for (int subCol = 2 * column + colOffset; subCol < 2 * column + colOffset + 2; ++subCol) {
            if (subRow >= 0 && subRow < 50 && subCol >= 0 && subCol < 50) {
                coverGrid[layer][subRow][subCol] = value;
            }
        }
    }
}

// --- Building the board ---

void GameBoard::clearBoard() {
    // The sizes go to zero together with the nodes, so the point functions treat each point as off
    // the board instead of indexing an empty list. Selection, counters and coverGrid belong to
    // resetStageState(), so a failed build needs both.
    mapNodes.clear();
    mapCols = 0;
    mapRows = 0;
    mapLayers = 0;
    stageTiles = 0;
}

void GameBoard::resetStageState() {
    // Far outside what isValiableNode() accepts, so it matches no cell and stands for no
    // selection.
    selectedPoint = {-1000.0f, -1000.0f};
    clearedPairs = 0;
    comboCount = 0;
    comboTime = 0.0f;
    std::fill(std::begin(imgCount), std::end(imgCount), 0);
    // Building a board writes only the quarter cells its own tiles cover, so marks from the
    // previous stage would otherwise stay behind.
    std::memset(coverGrid, 0, sizeof coverGrid);
}

// Finds the layout name from the level and this board's stageIndex, loads the file and hands over
// to the other overload. The inputs are taken by value because the name is filled in here. On
// failure the board is left empty.
bool GameBoard::initData(const Json::Value& levelJson, StageInputs inputs) {
    inputs.layoutName = stageLayoutName(levelJson, inputs.gameLevel, stageIndex);
    if (inputs.layoutName.empty()) {
        reject("the level catalogue",
               "level " + std::to_string(inputs.gameLevel) + " has no stage " +
                   std::to_string(stageIndex + 1),
               "the stage cannot be played");
        resetStageState();
        clearBoard();
        return false;
    }
    const std::optional<MapLayout> layout = loadMapLayout(inputs.layoutName);
    if (!layout) {
        resetStageState();
        clearBoard();
        return false;
    }
    return initData(inputs, *layout);
}

// Copies the codes into mapData, works out time, scale and pictures from them, then fills the
// cells with tiles drawn at random. The draws come from rand(), so the same seed and inputs repeat
// them. On false the board is empty.
bool GameBoard::initData(const StageInputs& inputs, const MapLayout& layout) {
    resetStageState();

    // A caller can pass a layout that never went through parseMapLayout(), and the copy below
    // indexes by the layout's sizes without further checks.
    if (const std::string fault = layoutFault(layout); !fault.empty()) {
        reject(inputs.layoutName + ".json", fault, "the stage cannot be played");
        clearBoard();
        return false;
    }

    mapCols = layout.cols;
    mapRows = layout.rows;
    mapLayers = layout.layers;
    xGravityLine = layout.xGravityLine;
    yGravityLine = layout.yGravityLine;
    int tiles = 0;
    int highestLayer = 1;
    if (mapLayers > 0) {
        for (int j = 0; j < mapLayers * mapRows; ++j) {
            const std::vector<int>& codes = layout.mapdata[j];
            for (int k = 0; k < mapCols; ++k) {
                mapData[j][k] = codes[k];
                tiles += codes[k] != 0 ? 1 : 0;
            }
            // Remembers the highest layer with a tile in the last column, counted from 1: with 8
            // rows, stacked row 17 gives 17 / 8 + 1 = 3. Higher layers are drawn further right, so
            // computeGeometry() uses this to keep the stack centred.
            if (codes[mapCols - 1] != 0) {
                highestLayer = j / mapRows + 1;
            }
        }
    } else {
        // The single-layer form becomes an ordinary board of three equal layers. With 8 rows, file
        // row 2 lands in stacked rows 2, 10 and 18, and the code after this needs no special case.
        mapLayers = 3;
        for (int l = 0; l < 3; ++l) {
            for (int k = 0; k < mapRows; ++k) {
                std::copy_n(layout.mapdata[k].begin(), mapCols, mapData[l * mapRows + k]);
            }
        }
        tiles = layout.tileCount();
        highestLayer = 3;
    }

    // These steps need the tile total and the highest layer found above, and computeGeometry()
    // also reads mapCols and mapRows, so they cannot move ahead of the copy.
    setTimeLimit(tiles, inputs.gameLevel);
    computeGeometry(inputs, highestLayer);
    chooseImgKinds(tiles, inputs.gameLevel);
    std::vector<engine::RefPtr<MapNode>> pool = dealTilePool(tiles);

    mapNodes.clear();
    mapNodes.reserve(500);
    // Layer, row, column is the order that indexFromPoint() assumes. Each cell gets a node, with
    // or without a tile, so that a position in mapNodes is also a cell index.
    for (int l = 0; l < mapLayers; ++l) {
        for (int r = 0; r < mapRows; ++r) {
            for (int k = 0; k < mapCols; ++k) {
                const int code = mapData[l * mapRows + r][k];
                engine::RefPtr<MapNode> node;
                // The test for an empty pool also protects the remainder below from a division by
                // zero. A coded cell left without a tile then gets a plain node.
                if (code != 0 && !pool.empty()) {
                    const auto pick = static_cast<std::size_t>(rand()) % pool.size();
                    node = std::move(pool[pick]);
                    // The move left an empty pointer in the pool, so the entry goes at once and no
                    // tile can be drawn twice.
                    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
                    node->type = code;
                    markFootprint(code, k, r, l, 1);
                } else {
                    node = MapNode::create();
                    if (!node) {
                        engine::log(engine::LogLevel::Error, kLogTag,
                                    inputs.layoutName +
                                        ".json: out of memory building the "
                                        "board; the stage cannot be played");
                        // Drops the cells built so far, so that a failed build never leaves part
                        // of a board.
                        clearBoard();
                        return false;
                    }
                }
                node->col = k;
                // This is the row within the layer, not the stacked row. With 15 columns and 20
                // rows, layer 1, row 2, column 4 is cell (20 + 2) * 15 + 4 = 334.
                node->row = r;
                mapNodes.push_back(std::move(node));
            }
        }
    }
    pool.clear();
    // Comes last, when each cell has its node and the board is complete.
    redealUntilPair();
    return true;
}

// --- Geometry ---

void GameBoard::computeGeometry(const StageInputs& inputs, int highestLayer) {
    // A board without cells would divide by zero below, so it gets neutral values.
    if (mapCols <= 0 || mapRows <= 0) {
        tileScale = 1.0f;
        boardOriginX = 0.0f;
        boardOriginY = 0.0f;
        return;
    }
    const double width = inputs.visibleWidth;
    const double height = inputs.visibleHeight;
    const bool wide = width > 850.0;
    const double maxScale = wide ? 1.0 : 1.3;
    const double margin = wide ? 76.0 : 50.0;
    const bool widePitch = std::find(kWidePitchLayouts.begin(), kWidePitchLayouts.end(),
                                     inputs.layoutName) != kWidePitchLayouts.end();
    const double pitchFactor = inputs.tallScreen ? 1.0 : (widePitch ? 1.05 : 1.2);
    const double band = inputs.tallScreen ? 960.0 : 912.0;
    // A tile's cell is 76 by 98 units before scaling, and the smallest of the three limits wins.
    // For 15 columns and 20 rows, 720 units wide and neither tall nor listed above, the height
    // allows about 0.465 and the width about 0.490, so the scale is 0.465.
    const double byHeight = band / 98.0 / mapRows;
    const double byWidth = (width - margin) / (76.0 * pitchFactor) / mapCols;
    tileScale = static_cast<float>(std::min(std::min(byHeight, byWidth), maxScale));
    // Centres the columns, then moves left by half the spread of the layers, which stand 7 units
    // apart. The same board with highestLayer 5 starts at about 94.8 - 14 = 80.8.
    boardOriginX =
        static_cast<float>((width - 76.0 * tileScale * mapCols) * 0.5 - 3.5 * (highestLayer - 1));
    // Centres the rows in a band that starts at 225 when the view is 1280 high. Half of any extra
    // height is added: a height of 1480 moves the board by 100.
    boardOriginY = static_cast<float>((band - 98.0 * tileScale * mapRows) * 0.5 + 225.0 +
                                      (height * 0.5 - 640.0) - (inputs.tallScreen ? 20.0 : 0.0));
}

GridPoint GameBoard::tileScenePosition(int code, int column, int row, int layer) const {
    // Gives the tile's centre, hence the added half cell. The row is the one within the layer, as
    // the origin was worked out for mapRows rows. The 7 units per layer are not scaled: at scale
    // 1, code 1 in column 0, row 0, layer 2 lies 38 + 14 = 52 and 49 + 14 = 63 from the origin.
    const GridPoint cell = getRealPosXY(code, column, row);
    return {boardOriginX + 76.0f * tileScale * (cell.x + 0.5f) + 7.0f * static_cast<float>(layer),
            boardOriginY + 98.0f * tileScale * (cell.y + 0.5f) + 7.0f * static_cast<float>(layer)};
}
