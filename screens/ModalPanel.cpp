/*
 * Carries out the steps modal panels share: veil and layout first, then the pop-in, and finally
 * removal from the parent.
 */
#include "screens/ModalPanel.h"

#include <utility>

namespace screens {

bool ModalPanel::initPanel(std::uint8_t alpha, const std::string& file,
                           std::function<void()> onAnyTap) {
    if (!initPanelVeil(*this, alpha)) {
        return false;
    }
    layoutFile_ = file;
    layout_ = addCentredLayout(*this, file);
    if (layout_ == nullptr && onAnyTap) {
        swallowTouchesBelow(*this, std::move(onAnyTap));
    }
    return true;
}

void ModalPanel::popIn(const std::string& name) const {
    if (engine::ui::Widget* body = part(name)) {
        body->setScale(0.0f);
        body->runAction(makePopIn());
    }
}

void ModalPanel::close() {
    // Holds the panel until this function returns, since removal may drop the last other
    // reference; afterwards a caller must not touch its members.
    const engine::RefPtr<ModalPanel> keep(this);
    removeFromParent();
}

void ModalPanel::onExitTransitionDidStart() {
    cleanup();
    engine::LayerColor::onExitTransitionDidStart();
}

}  // namespace screens
