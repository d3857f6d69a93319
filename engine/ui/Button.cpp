/*
 * Picks a look from the widget's state on each draw and paints the picture for it, so a state
 * change needs no redraw call here. Pressed and disabled pictures are optional: without one, the
 * normal picture is drawn with a darker tint. The title is a label held beside the pictures, made
 * on first need and painted last by draw itself. A clone starts as a plain button and then takes
 * its pictures and a title of its own from the source.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

Button* Button::create() {
    return createDefault<Button>();
}

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled, TextureResType type) {
    Button* button = create();
    if (button != nullptr) {
        button->loadTextures(normal, pressed, disabled, type);
    }
    return button;
}

bool Button::init() {
    if (!Widget::init()) {
        return false;
    }
    ignoreContentAdaptWithSize(true);
    setTouchEnabled(true);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

// Only the normal picture feeds getContentNaturalSize, so this is the one loader that has to
// refresh the content size.
void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    normal_.load(name, type);
    updateContentSize();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    pressed_.load(name, type);
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    disabled_.load(name, type);
}

// Creates the label on first use. The font and colour setters come through here too, so they may
// be called before there is any text; draw skips the label while its text is empty.
Label& Button::titleLabel() {
    if (!title_) {
        title_ = Label::createWithSystemFont("", "", 20.0f);
    }
    return *title_;
}

void Button::setTitleText(const std::string& text) {
    // Empty text clears a label that exists but does not create one.
    if (title_ || !text.empty()) {
        titleLabel().setString(text);
    }
}

std::string Button::getTitleText() const {
    return title_ ? title_->getString() : std::string();
}

void Button::setTitleFontName(const std::string& family) {
    titleLabel().setSystemFontName(family);
}

void Button::setTitleFontSize(float size) {
    titleLabel().setSystemFontSize(size);
}

void Button::setTitleColor(Color3B color) {
    titleLabel().setTextColor(Color4B(color, 255));
}

// The order of the tests is the priority: a button that is not bright looks disabled even while
// highlighted, and pressed wins over hovered.
Button::Look Button::getLook() const {
    if (!isBright()) {
        return Look::Disabled;
    }
    if (isHighlighted()) {
        return Look::Pressed;
    }
    return isHovered() ? Look::Hovered : Look::Normal;
}

void Button::draw(Canvas& canvas, const DrawState& state) {
    const Size box = getContentSize();
    switch (getLook()) {
        case Look::Normal:
            normal_.draw(canvas, state.world, box, tintOf(state));
            break;
        // Read right to left: the centre moves to the origin, the scale applies, and the centre
        // moves back. A box 100 wide then spans -3 to 103.
        case Look::Hovered: {
            // A little larger about its centre, and lit.
            const AffineTransform grown =
                state.world * AffineTransform::translation(box.width / 2, box.height / 2) *
                AffineTransform::scaling(kHoverScale, kHoverScale) *
                AffineTransform::translation(-box.width / 2, -box.height / 2);
            normal_.draw(canvas, grown, box, tintOf(state));
            Color4B light = tintOf(state);
            // The product is computed as int, so it cannot wrap: alpha 255 gives 56, alpha 128
            // gives 28.
            light.a = static_cast<std::uint8_t>(light.a * kHoverLight / 255);
            canvas.setBlendMode(BlendMode::Additive);
            normal_.draw(canvas, grown, box, light);
            // The mode belongs to the canvas, so left additive it would also affect the title and
            // whatever is drawn next.
            canvas.setBlendMode(BlendMode::Normal);
            break;
        }
        case Look::Pressed:
            if (!pressed_.empty()) {
                pressed_.draw(canvas, state.world, box, tintOf(state));
            } else {
                normal_.draw(canvas, state.world, box, tintOf(state, kPressedShade));
            }
            break;
        case Look::Disabled:
            if (!disabled_.empty()) {
                disabled_.draw(canvas, state.world, box, tintOf(state));
            } else {
                normal_.draw(canvas, state.world, box, tintOf(state, kDimmedShade));
            }
            break;
    }
    if (title_ && !title_->getString().empty()) {
        const Size text = title_->getContentSize();
        DrawState titleState = state;
        // Built on state.world, so the title keeps its size while the hovered picture grows. Text
        // wider than the box gives a negative offset and overhangs both sides equally.
        titleState.world =
            state.world * AffineTransform::translation((box.width - text.width) / 2.0f,
                                                       (box.height - text.height) / 2.0f);
        title_->draw(canvas, titleState);
    }
}

Widget* Button::createCloneInstance() const {
    return Button::create();
}

void Button::copySpecialProperties(const Widget& source) {
    const auto& button = static_cast<const Button&>(source);
    normal_ = button.normal_;
    pressed_ = button.pressed_;
    disabled_ = button.disabled_;
    // Dropped first, so that a source without a title leaves this button without one. The label is
    // rebuilt, not shared, or changing one button's title would change the other's.
    title_.reset();
    if (const Label* from = button.title_.get()) {
        title_ = Label::createWithSystemFont(from->getString(), from->getSystemFontName(),
                                             from->getSystemFontSize());
        if (title_) {
            title_->setTextColor(from->getTextColor());
        }
    }
}

}  // namespace engine::ui
