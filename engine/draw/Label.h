#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/draw/Texture.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Text in an installed font. The family is resolved by fontconfig together with the
// text's characters, so a text the family cannot show (Chinese in "Helvetica") is drawn
// in an installed font that can. With a width the text wraps at it, each line aligned;
// without, the label is as large as its text (lines split at '\n'). Anchored at its
// centre. The text is rendered once and kept until the text or its font changes.
class Label : public Node {
public:
    static Label* createWithSystemFont(const std::string& text, const std::string& fontFamily,
                                       float fontSize, Size dimensions = Size(),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setSystemFontName(const std::string& family);
    const std::string& getSystemFontName() const { return family_; }
    // In units. Text is rendered at as many pixels per unit as the frame shows (at least
    // one), so it stays sharp on large screens.
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return fontSize_; }
    // A zero width means no wrapping; a zero height means as high as the text.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) {
        setAlignment(hAlignment, vAlignment_);
    }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(hAlignment_, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }

    // The text's own colour, multiplied by the node colour when drawn.
    void setTextColor(Color4B color) { textColor_ = color; }
    Color4B getTextColor() const { return textColor_; }
    // A copy of the text in `color` drawn under it, moved by `offset` units. Only a hard
    // shadow is drawn; a blur radius is accepted and not applied.
    void enableShadow(Color4B color = Color4B(0, 0, 0, 255), Size offset = Size(2, -2),
                      int blurRadius = 0);
    void disableShadow() { shadow_ = false; }
    bool isShadowEnabled() const { return shadow_; }
    Color4B getShadowColor() const { return shadowColor_; }
    Size getShadowOffset() const { return shadowOffset_; }

    // The rendered text (white on transparent); nullptr when there is nothing to draw.
    Texture* getTexture() const { return texture_.get(); }
    // Pixels of the rendered text per unit.
    float getRenderScale() const { return renderScale_; }

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    void render();
    static float currentRenderScale();

    std::string text_;
    std::string family_ = "sans-serif";
    float fontSize_ = 12.0f;
    Size dimensions_;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Color4B textColor_{255, 255, 255, 255};
    bool shadow_ = false;
    Color4B shadowColor_{0, 0, 0, 255};
    Size shadowOffset_{2, -2};

    RefPtr<Texture> texture_;
    Rect visiblePart_;  // of the texture, in its pixels
    Vec2 textOrigin_;   // lower left of that part in the label's space
    Size textSize_;     // that part's size in units
    float renderScale_ = 1.0f;
    bool batching_ = false;
};

}  // namespace engine
