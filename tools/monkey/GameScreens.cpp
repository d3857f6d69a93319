/*
 * Finds the game's screens, panels and messages in a node tree by asking each node for its
 * run-time type. One table pairs a name and a role with a cast test: kindOf looks a node up in it,
 * the walk behind screensUnder gathers the nodes it knows, and firstPanel picks from that list.
 * Results point into the table and into the live tree, so a found node is good only while its
 * scene keeps it.
 */
#include "tools/monkey/GameScreens.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "engine/draw/Sprite.h"
#include "engine/ui/Widget.h"

#include "screens/ChooseLayer.h"
#include "screens/GameAds.h"
#include "screens/GameBuy.h"
#include "screens/GameDesc.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "screens/GameRate.h"
#include "screens/GameSign.h"
#include "screens/MainMenuLayer.h"
#include "screens/MoveTextLayer.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "screens/play/Game.h"
#include "state/GameEnvironment.h"

namespace monkey {
namespace {

template <class T>
bool isA(const engine::Node& node) {
    return dynamic_cast<const T*>(&node) != nullptr;
}

// Every screen and panel is a layer, and none stands on a sprite or in a layout's widgets,
// which make up most of a scene: the walk leaves those out.
void collect(const engine::Node& node, std::vector<FoundScreen>& found) {
    // This one cast spares a plain node the twelve casts of the table.
    if (dynamic_cast<const engine::Layer*>(&node) != nullptr) {
        if (const ScreenKind* kind = kindOf(node)) {
            // A parent is pushed before its children are walked, so a panel's entry follows that
            // of the scene it hangs under.
            found.push_back({kind, &node});
        }
    }
    for (const engine::Node* child : node.getChildren()) {
        // Skipping a child drops everything below it too, so a layer hung under a sprite or a
        // widget is not found.
        if (dynamic_cast<const engine::Sprite*>(child) == nullptr &&
            dynamic_cast<const engine::ui::Widget*>(child) == nullptr) {
            collect(*child, found);
        }
    }
}

}  // namespace

const std::vector<ScreenKind>& screenKinds() {
    static const std::vector<ScreenKind> kinds = {
        {"MainMenuLayer", ScreenRole::Screen, &isA<MainMenuLayer>},
        {"ChooseLayer", ScreenRole::Screen, &isA<ChooseLayer>},
        {"Game", ScreenRole::Screen, &isA<Game>},
        {"GamePause", ScreenRole::Panel, &isA<GamePause>},
        {"GameBuy", ScreenRole::Panel, &isA<GameBuy>},
        {"PurchaseVerifyingLayer", ScreenRole::Panel, &isA<PurchaseVerifyingLayer>},
        {"GameOverLayer", ScreenRole::Panel, &isA<GameOverLayer>},
        {"GameSign", ScreenRole::Panel, &isA<GameSign>},
        {"GameDesc", ScreenRole::Panel, &isA<GameDesc>},
        {"GameAds", ScreenRole::Panel, &isA<GameAds>},
        {"GameRate", ScreenRole::Panel, &isA<GameRate>},
        {"MoveTextLayer", ScreenRole::Message, &isA<MoveTextLayer>},
    };
    return kinds;
}

const ScreenKind* kindOf(const engine::Node& node) {
    // The first match wins, and the cast accepts derived classes as well: a class derived from
    // another one in the table has to stand above it.
    for (const ScreenKind& kind : screenKinds()) {
        if (kind.is(node)) {
            return &kind;
        }
    }
    return nullptr;
}

std::vector<FoundScreen> screensUnder(const engine::Node* root) {
    std::vector<FoundScreen> found;
    if (root != nullptr) {
        collect(*root, found);
    }
    return found;
}

// The answer points into the list passed in, so that list must outlive it.
const FoundScreen* firstPanel(const std::vector<FoundScreen>& found) {
    for (const FoundScreen& screen : found) {
        if (screen.kind->role == ScreenRole::Panel) {
            return &screen;
        }
    }
    return nullptr;
}

Game* currentPlayScene() {
    return gEnv.currentGame == nullptr ? nullptr : dynamic_cast<Game*>(gEnv.currentGame);
}

std::string classNameOf(const engine::Node& node) {
    // Each type is demangled once and then served from this map, which has no lock: callers stay
    // on one thread.
    static std::map<std::type_index, std::string> names;
    const std::type_index type(typeid(node));
    const auto known = names.find(type);
    if (known != names.end()) {
        return known->second;
    }
    const char* mangled = typeid(node).name();
    int status = 0;
    // The demangler hands back memory from malloc, hence free as the deleter.
    const std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return names[type] = status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

}  // namespace monkey
