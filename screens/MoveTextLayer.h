#pragma once

#include <string>

#include "engine/core/Scene.h"

// A short line of text that floats for a moment and then removes itself; the purchase
// result uses it to tell the player the outcome.
class MoveTextLayer : public engine::Layer {
public:
    enum eMoveType {
        // Rises to 300 units above the layer's origin.
        MoveUp = 0,
    };

    // How long a message stays before it removes itself.
    static constexpr float kShowSeconds = 1.5f;

    static MoveTextLayer* create();

    // Shows `text` at once with the given movement. Each call adds another line.
    void SetString(const std::string& text, eMoveType type);

    const std::string& getText() const { return text; }
    eMoveType getMoveType() const { return moveType; }

    MoveTextLayer() = default;

private:
    std::string text;
    eMoveType moveType = MoveUp;
};
