#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/draw/Texture.h"

namespace engine {

// A line of characters drawn from a strip of equal glyphs (digits, mostly). Glyph i of
// the strip (left to right, then the next row) shows the character startChar + i; the
// text is laid left to right, one item width per character, so the content size is
// (characters × itemWidth) × itemHeight. Anchored at its centre. A character outside the
// strip leaves its place blank.
class LabelAtlas : public Node {
public:
    // A missing strip gives a label that keeps its text and size but draws nothing (after
    // one log line); nullptr only when the item size is not positive.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile,
                              int itemWidth, int itemHeight, int startChar);
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile,
                              int itemWidth, int itemHeight, const std::string& startChar);
    bool initWithString(const std::string& text, Texture* charMap, int itemWidth, int itemHeight,
                        int startChar);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    Texture* getTexture() const { return charMap_.get(); }
    int getItemWidth() const { return itemWidth_; }
    int getItemHeight() const { return itemHeight_; }
    int getStartChar() const { return startChar_; }
    // The strip rectangle of the glyph for character c, or an empty rectangle when the strip
    // has none.
    Rect glyphRect(unsigned char c) const;

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    RefPtr<Texture> charMap_;
    std::string text_;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int startChar_ = 0;
};

}  // namespace engine
