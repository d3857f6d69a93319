#pragma once

#include <string>
#include <vector>

class Game;

namespace engine {
class Node;
}

namespace monkey {

// What a node of the running scene is to the player: a whole screen, a modal panel over
// one, or a passing message.
enum class ScreenRole { Screen, Panel, Message };

struct ScreenKind {
    const char* name;  // the class name, as the coverage table prints it
    ScreenRole role;
    bool (*is)(const engine::Node& node);
};

// Every screen, panel and message of the game, screens first.
const std::vector<ScreenKind>& screenKinds();
// The kind of a node, or nullptr for any other node.
const ScreenKind* kindOf(const engine::Node& node);

struct FoundScreen {
    const ScreenKind* kind;
    const engine::Node* node;
};
// The screens, panels and messages anywhere under root (root included), in drawing order.
std::vector<FoundScreen> screensUnder(const engine::Node* root);
// The first panel under root, or nullptr.
const FoundScreen* firstPanel(const std::vector<FoundScreen>& found);

// The live play scene as the game itself reaches it (through gEnv), or nullptr.
Game* currentPlayScene();

// A class name for any node, for nodes the table does not know.
std::string classNameOf(const engine::Node& node);

}  // namespace monkey
