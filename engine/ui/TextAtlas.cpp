/*
 * Shows a string through a glyph strip label that is built only when the strip and item size are
 * supplied. Until then the widget has a zero natural size and draws nothing, though it already
 * stores a string. Each setProperty call builds a whole new label and swaps it in on success, then
 * refreshes the widget's size. Cloning builds a label of its own from the source label's values.
 */
#include "engine/ui/TextAtlas.h"

namespace engine::ui {

TextAtlas* TextAtlas::create() {
    return createDefault<TextAtlas>();
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startChar) {
    TextAtlas* atlas = create();
    if (atlas != nullptr &&
        !atlas->setProperty(text, charMapFile, itemWidth, itemHeight, startChar)) {
        return nullptr;
    }
    return atlas;
}

bool TextAtlas::init() {
    if (!Widget::init()) {
        return false;
    }
    ignoreContentAdaptWithSize(true);
    return true;
}

bool TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startChar) {
    LabelAtlas* label = LabelAtlas::create(text, charMapFile, itemWidth, itemHeight, startChar);
    // Leaving before any member is assigned keeps the old label and text together.
    if (label == nullptr) {
        return false;
    }
    label_ = label;
    text_ = text;
    updateContentSize();
    return true;
}

bool TextAtlas::setProperty(const std::string& text, Texture* charMap, int itemWidth,
                            int itemHeight, const std::string& startChar) {
    // Only the first byte counts, and an empty string means 0. The cast keeps bytes above 127
    // positive: 0xE9 gives 233 even where char is signed.
    const int first = startChar.empty() ? 0 : static_cast<unsigned char>(startChar.front());
    LabelAtlas* label = createInitialised<LabelAtlas>([&](LabelAtlas& atlas) {
        return atlas.initWithString(text, charMap, itemWidth, itemHeight, first);
    });
    if (label == nullptr) {
        return false;
    }
    label_ = label;
    text_ = text;
    updateContentSize();
    return true;
}

void TextAtlas::setString(const std::string& text) {
    // Stored even without a label, so getString answers; a later setProperty replaces it with its
    // own text.
    text_ = text;
    if (label_) {
        label_->setString(text);
    }
    updateContentSize();
}

Size TextAtlas::getContentNaturalSize() const {
    return label_ ? label_->getContentSize() : Size();
}

void TextAtlas::draw(Canvas& canvas, const DrawState& state) {
    if (label_) {
        // The label lays its glyphs from its own lower-left corner, which is ours.
        label_->draw(canvas, state);
    }
}

Widget* TextAtlas::createCloneInstance() const {
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(const Widget& source) {
    const auto& atlas = static_cast<const TextAtlas&>(source);
    text_ = atlas.text_;
    // A source without a label must give a copy without one.
    label_.reset();
    if (const LabelAtlas* label = atlas.label_.get()) {
        label_ = createInitialised<LabelAtlas>([&](LabelAtlas& copy) {
            // Passes the loaded texture on, so cloning does not look the strip up by file name
            // again.
            return copy.initWithString(label->getString(), label->getTexture(),
                                       label->getItemWidth(), label->getItemHeight(),
                                       label->getStartChar());
        });
    }
}

}  // namespace engine::ui
