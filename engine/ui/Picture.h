#pragma once

#include <string>

#include "engine/core/Canvas.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/draw/Texture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// One picture a widget shows: a whole file or a frame of an atlas, drawn into a box of
// the widget's choosing. Copying shares the texture.
class Picture {
public:
    // An empty name clears the picture. A missing file or frame leaves it empty, after the
    // one log line of the texture or frame cache; returns whether a picture is shown.
    bool load(const std::string& name, TextureResType type);
    void clear();

    bool empty() const { return !texture_; }
    // The picture's own size in units (one per pixel).
    Size size() const { return rect_.size; }
    const std::string& name() const { return name_; }
    TextureResType type() const { return type_; }
    Texture* texture() const { return texture_.get(); }
    const Rect& rect() const { return rect_; }

    // The whole picture stretched over `box` at the origin of `world`.
    void draw(Canvas& canvas, const AffineTransform& world, Size box, Color4B tint) const;
    // The part from `fromFraction` to `toFraction` of its width (0..1), over the same part
    // of `box`.
    void drawHorizontalPart(Canvas& canvas, const AffineTransform& world, Size box,
                            float fromFraction, float toFraction, Color4B tint) const;

private:
    RefPtr<Texture> texture_;
    Rect rect_;
    std::string name_;
    TextureResType type_ = TextureResType::File;
};

// The tint for a node's displayed colour and opacity, optionally darkened.
Color4B tintOf(const DrawState& state, std::uint8_t darken = 255);

}  // namespace engine::ui
