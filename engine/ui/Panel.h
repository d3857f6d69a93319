#pragma once

#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A container of a size of its own, anchored at its lower-left corner, optionally filled
// with a colour and a picture stretched over it (colour first). Children are not clipped.
// Touches are off until enabled.
class Panel : public Widget {
public:
    static Panel* create();
    bool init() override;

    // Alpha 0, the default, fills nothing.
    void setBackgroundColor(Color4B color) { backgroundColor_ = color; }
    Color4B getBackgroundColor() const { return backgroundColor_; }
    // An empty name removes the picture.
    void setBackgroundImage(const std::string& name, TextureResType type = TextureResType::File);
    const Picture& getBackgroundImage() const { return backgroundImage_; }

    void draw(Canvas& canvas, const DrawState& state) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget& source) override;

private:
    Color4B backgroundColor_{0, 0, 0, 0};
    Picture backgroundImage_;
};

// The editor's name for a panel.
using Layout = Panel;

}  // namespace engine::ui
