#pragma once

#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A progress bar: shows the share of its picture given by the percent, growing from the
// left edge (Direction::Left) or from the right edge (Direction::Right). Takes the size
// of its picture unless given a size of its own.
class LoadingBar : public Widget {
public:
    enum class Direction { Left, Right };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& name, TextureResType type = TextureResType::File,
                              float percent = 100.0f);
    bool init() override;

    void loadTexture(const std::string& name, TextureResType type = TextureResType::File);
    const Picture& getPicture() const { return picture_; }
    // Clamped to 0..100; a value that is not a number counts as 0.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }

    // The part of the bar's box that is filled, in its own space.
    Rect getFilledRect() const;

    void draw(Canvas& canvas, const DrawState& state) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget& source) override;
    Size getContentNaturalSize() const override { return picture_.size(); }

private:
    Picture picture_;
    float percent_ = 100.0f;
    Direction direction_ = Direction::Left;
};

}  // namespace engine::ui
