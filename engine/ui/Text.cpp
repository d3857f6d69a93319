/*
 * Wraps a label so that its text behaves as a widget, with the label holding the string, font and
 * colour. Changes that can alter the text's extent go to the label first and then refresh the
 * widget's size from it. Drawing hands the widget's own draw state to the label, which is a member
 * and not a child node. The label must exist before the setters are used, which init ensures by
 * failing without one.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

Text* Text::create() {
    return createDefault<Text>();
}

Text* Text::create(const std::string& text, const std::string& fontFamily, float fontSize) {
    Text* widget = create();
    if (widget != nullptr) {
        widget->setFontName(fontFamily);
        widget->setFontSize(fontSize);
        widget->setString(text);
    }
    return widget;
}

bool Text::init() {
    if (!Widget::init()) {
        return false;
    }
    label_ = Label::createWithSystemFont("", "", 20.0f);
    if (!label_) {
        return false;
    }
    // Makes the size follow the label; this comes after the label is made because it measures at
    // once.
    ignoreContentAdaptWithSize(true);
    return true;
}

void Text::setString(const std::string& text) {
    label_->setString(text);
    updateContentSize();
}

const std::string& Text::getString() const {
    return label_->getString();
}

void Text::setFontName(const std::string& family) {
    label_->setSystemFontName(family);
    updateContentSize();
}

const std::string& Text::getFontName() const {
    return label_->getSystemFontName();
}

void Text::setFontSize(float size) {
    label_->setSystemFontSize(size);
    updateContentSize();
}

float Text::getFontSize() const {
    return label_->getSystemFontSize();
}

void Text::setTextColor(Color4B color) {
    // Colour does not change the text's extent, so no size update follows.
    label_->setTextColor(color);
}

Color4B Text::getTextColor() const {
    return label_->getTextColor();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    label_->setHorizontalAlignment(alignment);
    updateContentSize();
}

Size Text::getContentNaturalSize() const {
    return label_ ? label_->getContentSize() : Size();
}

void Text::draw(Canvas& canvas, const DrawState& state) {
    // The label draws from its own lower-left corner, which is ours.
    label_->draw(canvas, state);
}

Widget* Text::createCloneInstance() const {
    return Text::create();
}

// Builds a separate label, so later changes to the clone's text leave the source alone. The
// caller, copyProperties, updates the content size afterwards.
void Text::copySpecialProperties(const Widget& source) {
    const Label& from = *static_cast<const Text&>(source).label_;
    Label* copy = Label::createWithSystemFont(
        from.getString(), from.getSystemFontName(), from.getSystemFontSize(), from.getDimensions(),
        from.getHorizontalAlignment(), from.getVerticalAlignment());
    // If no label could be made, the one from init stays and label_ is never null.
    if (copy != nullptr) {
        copy->setTextColor(from.getTextColor());
        if (from.isShadowEnabled()) {
            copy->enableShadow(from.getShadowColor(), from.getShadowOffset());
        }
        label_ = copy;
    }
}

}  // namespace engine::ui
