#pragma once

#include <json/value.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two level files: the catalogue of a game mode ("llk_mode%d.txt", the stages of every
// level) and the map layout of one stage ("<name>.json"). Both loaders take the file's name
// and its text, reject anything malformed with one log line naming the file and the fault,
// and give nothing rather than a partial value: a stage whose layout did not load cannot be
// started.

// Board limits: mapData is 100 × 15, coverGrid has 10 layers of 50 × 50 quarter cells and the
// free test reads the layer above a tile's own.
inline constexpr int kMaxMapCols = 15;
inline constexpr int kMaxMapRows = 24;
inline constexpr int kMaxMapLayers = 9;
inline constexpr int kMaxStackedRows = 100;
inline constexpr int kPictureIds = 36;

// Larger level files are refused unread; the biggest legal layout is far below this.
inline constexpr std::size_t kMaxLevelFileBytes = std::size_t{1} << 20;
// Deepest nesting the parser follows; the level files need three levels.
inline constexpr int kMaxLevelFileNesting = 16;

// A map layout as stored in its file.
struct MapLayout {
    int cols = 0;    // "mapSize"."x"
    int rows = 0;    // "mapSize"."y"
    int layers = 0;  // "mapSize"."z"; 0 = one layer of rows, played as three identical layers
    int xGravityLine = 0;
    int yGravityLine = 0;
    std::vector<std::vector<int>> mapdata;  // file rows, layer by layer, each of `cols` codes

    int stackedRows() const { return (layers > 0 ? layers : 3) * rows; }
    // Tiles of the stage: non-zero codes, three times over for a one-layer file.
    int tileCount() const;
};

// The catalogue file of a game mode, "llk_mode<mode>.txt".
std::string levelCatalogueFileName(int mode);

// The "leveldata" array of a catalogue: one entry per level, each a non-empty array of
// layout names.
std::optional<Json::Value> parseLevelCatalogue(std::string_view fileName, std::string_view text);

std::optional<MapLayout> parseMapLayout(std::string_view fileName, std::string_view text);

// The same, read through the engine's file lookup (search paths apply); the lookup logs a
// file that is missing, unreadable or too large.
std::optional<Json::Value> loadLevelCatalogue(int mode);
std::optional<MapLayout> loadMapLayout(const std::string& layoutName);

// What makes a layout unplayable (sizes out of the limits, row or code counts that do not
// match the sizes, no tile at all), or empty when it is playable.
std::string layoutFault(const MapLayout& layout);

// The layout name of a stage, or empty when the level or stage is not in the catalogue.
std::string stageLayoutName(const Json::Value& levelJson, int gameLevel, int stageIndex);

// Layout names are plain file names: letters, digits, '_', '-' and '.', not starting with '.'.
bool isPlainLayoutName(std::string_view name);
