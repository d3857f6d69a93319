#pragma once

// A cell of the stacked board: x is the column, y is layer × mapRows + row. A plain pair of
// floats, so the rules need nothing from the renderer; the member names match the engine's
// 2D vector, which can take its place.
struct GridPoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const GridPoint&) const = default;
};
