#pragma once

#include "engine/core/Ref.h"

// One cell of the board. A cell holds a tile exactly when imgid is not 0.
class MapNode : public engine::Ref {
public:
    MapNode() = default;
    bool init() { return true; }
    // Autoreleased, like every new engine object; nullptr only when memory runs out.
    static MapNode* create() { return engine::createDefault<MapNode>(); }

    int type = 0;   // layout code while the cell holds a tile, 0 once it is removed
    int imgid = 0;  // picture id 1..36, 0 = no tile
    int col = 0;
    int row = 0;  // row within its layer

protected:
    ~MapNode() override = default;
};
