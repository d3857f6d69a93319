#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"

// What the modal panels over a screen share: the veil, their layout placed on the visible
// area, the pop-in, and the listener that keeps touches from what lies below.
namespace screens {

inline constexpr int kPanelLayoutZOrder = 40;
inline constexpr char kClickSound[] = "fk_button_tongyong.mp3";

// The dark blue of every panel's veil, in the panel's alpha.
constexpr engine::Color4B veilColour(std::uint8_t alpha) {
    return {32, 42, 54, alpha};
}

// Fills the panel with the panels' veil colour over the whole visible area. The veil's
// alpha is its own: what stands on it is drawn opaque.
bool initPanelVeil(engine::LayerColor& panel, std::uint8_t alpha);

// Loads a layout, adds it to the panel at the layout draw order and centres it on the
// visible area. nullptr when the file cannot be read (the loader has logged why).
engine::ui::Widget* addCentredLayout(engine::Node& panel, const std::string& file);

// The widget of a loaded layout named `name`; a layout without it gets one log line naming
// the file and the widget, and nullptr.
engine::ui::Widget* findLayoutWidget(const engine::ui::Widget* layout, const std::string& file,
                                     const std::string& name);
void logLayoutFault(const std::string& file, const std::string& fault);
template <class T>
T* findLayoutWidget(const engine::ui::Widget* layout, const std::string& file,
                    const std::string& name) {
    engine::ui::Widget* widget = findLayoutWidget(layout, file, name);
    auto* typed = dynamic_cast<T*>(widget);
    if (widget != nullptr && typed == nullptr) {
        logLayoutFault(file, "\"" + name + "\" is not of the kind the panel needs");
    }
    return typed;
}

// Scale 0 → 1.05 → 0.95 → 1: how a panel body appears.
engine::FiniteTimeAction* makePopIn();

// Adds to GameManage::Gold, stopping at the limit of the balance (a damaged store may leave
// it near there), and stores the player's stock.
void creditGold(std::int32_t amount);

// A one-touch listener that swallows what it takes and takes every touch offered; nullptr
// when none can be made.
engine::TouchListener* swallowingListener();

// A one-touch listener on the panel that takes every touch it is offered, so nothing
// under the panel hears it. `onEnded` (may be empty) hears the touches no widget took.
void swallowTouchesBelow(engine::Node& panel, std::function<void()> onEnded = {});

}  // namespace screens
