/*
 * Draws a string byte by byte from a grid of equal glyphs in one texture. Creation checks the
 * glyph size and loads the strip, setString() derives the content size from the text length, and
 * draw() asks glyphRect() for each byte's source rectangle. No text is rendered ahead, so changing
 * the string costs no new texture.
 */
#include "engine/draw/LabelAtlas.h"

#include "engine/core/Log.h"

namespace engine {

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile,
                               int itemWidth, int itemHeight, int startChar) {
    if (itemWidth < 1 || itemHeight < 1) {
        log(LogLevel::Error, "draw",
            "number label for \"" + charMapFile + "\" not made: glyph size " +
                std::to_string(itemWidth) + " x " + std::to_string(itemHeight) +
                " is not positive");
        return nullptr;
    }
    Texture* charMap = textures().addImage(charMapFile);
    return createInitialised<LabelAtlas>([&](LabelAtlas& label) {
        return label.initWithString(text, charMap, itemWidth, itemHeight, startChar);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile,
                               int itemWidth, int itemHeight, const std::string& startChar) {
    // Takes the first byte of the string, so "0" gives 48; the cast keeps bytes above 127
    // positive.
    return create(text, charMapFile, itemWidth, itemHeight,
                  startChar.empty() ? 0 : static_cast<unsigned char>(startChar.front()));
}

bool LabelAtlas::initWithString(const std::string& text, Texture* charMap, int itemWidth,
                                int itemHeight, int startChar) {
    // Checked here too because this method can be called directly, and glyphRect() divides by both
    // sizes.
    if (itemWidth < 1 || itemHeight < 1) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    charMap_ = charMap;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startChar_ = startChar;
    // Comes after the item sizes, which setString() multiplies by. Five characters of 16 x 24 make
    // 80 x 24.
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    text_ = text;
    setContentSize({static_cast<float>(text_.size()) * static_cast<float>(itemWidth_),
                    static_cast<float>(itemHeight_)});
}

Rect LabelAtlas::glyphRect(unsigned char c) const {
    if (!charMap_) {
        return {};
    }
    // Whole glyphs only: a partial column or row at the edge is not counted.
    const int columns = charMap_->getPixelsWide() / itemWidth_;
    const int rows = charMap_->getPixelsHigh() / itemHeight_;
    const int index = static_cast<int>(c) - startChar_;
    if (columns < 1 || index < 0 || index >= columns * rows) {
        return {};
    }
    // With 16 x 16 items in a 160 x 32 strip starting at 48, 'A' (65) has index 17: column 7, row
    // 1, so the rectangle starts at 112, 16.
    return {static_cast<float>(index % columns * itemWidth_),
            static_cast<float>(index / columns * itemHeight_), static_cast<float>(itemWidth_),
            static_cast<float>(itemHeight_)};
}

void LabelAtlas::draw(Canvas& canvas, const DrawState& state) {
    if (!charMap_) {
        return;
    }
    const Color4B tint(state.color, state.opacity);
    const Size item(static_cast<float>(itemWidth_), static_cast<float>(itemHeight_));
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const Rect glyph = glyphRect(static_cast<unsigned char>(text_[i]));
        // Skips the drawing but not the place, since positions come from i.
        if (glyph.size.width <= 0.0f) {
            continue;
        }
        const AffineTransform place =
            state.world * AffineTransform::translation(static_cast<float>(i) * item.width, 0.0f);
        canvas.drawTexture(*charMap_, glyph, place, item, tint);
    }
}

}  // namespace engine
