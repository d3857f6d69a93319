#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"
#include "screens/PanelLayout.h"

namespace screens {

// What every modal panel over a screen stands on: the veil in the panel's alpha, its
// layout centred on the visible area, the pop-in of its body, its buttons bound to its
// handlers, the way it closes, and a scene leaving under it. What each panel shows and
// answers stays its own.
class ModalPanel : public engine::LayerColor {
public:
    using TouchEventType = engine::ui::Widget::TouchEventType;

    // The pop-in and whatever else the panel runs belong to a scene on its way out.
    void onExitTransitionDidStart() override;

protected:
    // Lays the veil and centres the layout `file` on it. False only when the veil cannot
    // be made. A layout that cannot be read leaves layout() empty; a panel without its
    // buttons could not be answered, so any tap then runs `onAnyTap` (when given).
    bool initPanel(std::uint8_t alpha, const std::string& file,
                   std::function<void()> onAnyTap = {});

    engine::ui::Widget* layout() const { return layout_; }

    // The layout's widget `name`, of kind T; a layout without it gets one log line.
    template <class T = engine::ui::Widget>
    T* part(const std::string& name) const {
        return findLayoutWidget<T>(layout_, layoutFile_, name);
    }

    // Shows the widget `name` growing in from nothing.
    void popIn(const std::string& name) const;

    // The widget `name` (of kind T) calls `handler` of the panel on each of its touch
    // events. The widget, or nullptr when the layout has none of that name and kind.
    template <class T = engine::ui::Widget, class Panel>
    T* bind(const std::string& name, void (Panel::*handler)(engine::Ref*, TouchEventType)) {
        T* widget = part<T>(name);
        if (widget != nullptr) {
            auto* panel = static_cast<Panel*>(this);
            widget->addTouchEventListener(
                [panel, handler](engine::Ref* sender, TouchEventType type) {
                    (panel->*handler)(sender, type);
                });
        }
        return widget;
    }

    // A panel already taken off has had its answer.
    bool isClosed() const { return getParent() == nullptr; }

    // Takes the panel off its parent, which may hold the last reference: the last step of
    // a handler.
    void close();

private:
    engine::ui::Widget* layout_ = nullptr;
    std::string layoutFile_;
};

}  // namespace screens
