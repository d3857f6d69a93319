#pragma once

#include <string>

#include "engine/draw/LabelAtlas.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A number label as a widget: characters drawn from a strip of equal glyphs (see
// LabelAtlas). Takes the size of its text: characters × item width by item height.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    // nullptr (with a log line) when the item size is not positive.
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startChar);
    bool init() override;

    // The glyph strip and its layout; false (with a log line) when the item size is not
    // positive, the label then keeps what it had.
    bool setProperty(const std::string& text, const std::string& charMapFile, int itemWidth,
                     int itemHeight, const std::string& startChar);
    // The same with a strip already loaded; without one the label keeps its text and size
    // but draws nothing.
    bool setProperty(const std::string& text, Texture* charMap, int itemWidth, int itemHeight,
                     const std::string& startChar);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    std::size_t getStringLength() const { return text_.size(); }
    // The label that draws the glyphs, or nullptr before setProperty.
    LabelAtlas* getLabel() const { return label_.get(); }

    void draw(Canvas& canvas, const DrawState& state) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget& source) override;
    Size getContentNaturalSize() const override;

private:
    RefPtr<LabelAtlas> label_;
    std::string text_;
};

}  // namespace engine::ui
