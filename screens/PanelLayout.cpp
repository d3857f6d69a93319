/*
 * Supplies the building blocks of modal panels as free functions: veil, centred layout, widget
 * lookup with logging, pop-in, gold credit and touch blocking. A panel lays its veil first, then
 * adds the layout, and looks widgets up in what was loaded.
 */
#include "screens/PanelLayout.h"

#include <algorithm>
#include <limits>

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/ui/LayoutReader.h"
#include "state/GameManage.h"

namespace screens {

bool initPanelVeil(engine::LayerColor& panel, std::uint8_t alpha) {
    const engine::Size visible = engine::director().getVisibleSize();
    if (!panel.initWithColor(veilColour(alpha), visible.width, visible.height)) {
        return false;
    }
    panel.setCascadeOpacityEnabled(false);
    return true;
}

engine::ui::Widget* addCentredLayout(engine::Node& panel, const std::string& file) {
    engine::ui::Widget* layout = engine::ui::loadLayout(file);
    if (layout == nullptr) {
        return nullptr;
    }
    const engine::Size visible = engine::director().getVisibleSize();
    const engine::Size size = layout->getContentSize();
    panel.addChild(layout, kPanelLayoutZOrder);
    layout->setPosition(visible.width / 2 - size.width / 2, visible.height / 2 - size.height / 2);
    return layout;
}

void logLayoutFault(const std::string& file, const std::string& fault) {
    engine::log(engine::LogLevel::Warning, "screens", file + ": " + fault);
}

engine::ui::Widget* findLayoutWidget(const engine::ui::Widget* layout, const std::string& file,
                                     const std::string& name) {
    if (layout == nullptr) {
        return nullptr;
    }
    // Looked up as a plain Widget, whatever kind the caller wants, so the template overload can
    // tell a missing name from a widget of the wrong kind and log each differently.
    auto* widget = engine::ui::findChildByName<engine::ui::Widget>(layout, name);
    if (widget == nullptr) {
        logLayoutFault(file, "no widget \"" + name + "\"; the panel goes without it");
    }
    return widget;
}

engine::FiniteTimeAction* makePopIn() {
    // The first step takes no time and only forces the scale to zero; the other three last 0.12 +
    // 0.16 + 0.16 = 0.44 seconds.
    return engine::Sequence::create(
        engine::ScaleTo::create(0.0f, 0.0f), engine::ScaleTo::create(0.12f, 1.05f),
        engine::ScaleTo::create(0.16f, 0.95f), engine::ScaleTo::create(0.16f, 1.0f));
}

void creditGold(std::int32_t amount) {
    // Added in 64 bits because a 32-bit sum could overflow before it is clamped: 2147483600 + 80
    // is 2147483680, which is stored as 2147483647. A negative amount is held at the lower limit
    // in the same way.
    const std::int64_t sum = std::int64_t{GameManage::Gold} + amount;
    GameManage::Gold = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    GameManage::writePlayerInfo();
}

engine::TouchListener* swallowingListener() {
    engine::TouchListener* listener = engine::TouchListener::create();
    if (listener != nullptr) {
        listener->setSwallowTouches(true);
        // Returning true claims the touch; a listener that declined it would have nothing to
        // swallow.
        listener->onTouchBegan = [](engine::Touch*) { return true; };
    }
    return listener;
}

void swallowTouchesBelow(engine::Node& panel, std::function<void()> onEnded) {
    engine::TouchListener* listener = swallowingListener();
    if (listener == nullptr) {
        return;
    }
    if (onEnded) {
        listener->onTouchEnded = [onEnded = std::move(onEnded)](engine::Touch*) { onEnded(); };
    }
    // Tied to the panel as its target, which lets GameSign silence it together with the buttons by
    // pausing the listeners of that target.
    engine::director().eventDispatcher().addListener(listener, &panel);
}

}  // namespace screens
