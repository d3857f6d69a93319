/*
 * Paints a widget's box in two layers, a colour rectangle and a stretched picture, both tinted by
 * the colour and opacity the node is displayed with. The fill is skipped for zero alpha or an
 * empty box, and the picture makes its own such checks. Cloning copies both layers by plain
 * assignment.
 */
#include "engine/ui/Panel.h"

namespace engine::ui {

Panel* Panel::create() {
    return createDefault<Panel>();
}

bool Panel::init() {
    if (!Widget::init()) {
        return false;
    }
    setAnchorPoint({0.0f, 0.0f});
    return true;
}

void Panel::setBackgroundImage(const std::string& name, TextureResType type) {
    backgroundImage_.load(name, type);
}

void Panel::draw(Canvas& canvas, const DrawState& state) {
    const Size box = getContentSize();
    if (backgroundColor_.a > 0 && box.width > 0.0f && box.height > 0.0f) {
        const Color4B tint = tintOf(state);
        // Multiplies two channels on a 0 to 255 scale, so 255 leaves the other unchanged and 128
        // with 128 gives 16384 / 255 = 64.
        auto mix = [](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(a * b / 255);
        };
        canvas.fillRect(state.world, box,
                        {mix(backgroundColor_.r, tint.r), mix(backgroundColor_.g, tint.g),
                         mix(backgroundColor_.b, tint.b), mix(backgroundColor_.a, tint.a)});
    }
    backgroundImage_.draw(canvas, state.world, box, tintOf(state));
}

Widget* Panel::createCloneInstance() const {
    return Panel::create();
}

void Panel::copySpecialProperties(const Widget& source) {
    const auto& panel = static_cast<const Panel&>(source);
    backgroundColor_ = panel.backgroundColor_;
    backgroundImage_ = panel.backgroundImage_;
}

}  // namespace engine::ui
