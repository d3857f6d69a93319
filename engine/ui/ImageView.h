#pragma once

#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A picture as a widget. It takes the size of its picture unless told to keep a size of
// its own (ignoreContentAdaptWithSize(false) and a content size), over which the picture
// is then stretched. Touches are off until enabled.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& name, TextureResType type = TextureResType::File);
    bool init() override;

    // An empty name clears the picture; a missing one leaves the view empty (one log line).
    void loadTexture(const std::string& name, TextureResType type = TextureResType::File);
    const Picture& getPicture() const { return picture_; }

    void draw(Canvas& canvas, const DrawState& state) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget& source) override;
    Size getContentNaturalSize() const override { return picture_.size(); }

private:
    Picture picture_;
};

}  // namespace engine::ui
