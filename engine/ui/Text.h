#pragma once

#include <string>

#include "engine/draw/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// Text in an installed font as a widget (see Label). Takes the size of its text.
class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontFamily, float fontSize);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontName(const std::string& family);
    const std::string& getFontName() const;
    // Sizes that are not positive are ignored.
    void setFontSize(float size);
    float getFontSize() const;
    void setTextColor(Color4B color);
    Color4B getTextColor() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    // The label that draws the text.
    Label* getLabel() const { return label_.get(); }

    void draw(Canvas& canvas, const DrawState& state) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget& source) override;
    Size getContentNaturalSize() const override;

private:
    RefPtr<Label> label_;
};

}  // namespace engine::ui
