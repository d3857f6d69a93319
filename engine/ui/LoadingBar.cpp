/*
 * Draws a horizontal slice of one picture, sized by a percent and anchored to the left or right
 * edge. Loading the picture refreshes the widget's size, while percent and direction are read
 * afresh on each draw.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

LoadingBar* LoadingBar::create() {
    return createDefault<LoadingBar>();
}

LoadingBar* LoadingBar::create(const std::string& name, TextureResType type, float percent) {
    LoadingBar* bar = create();
    if (bar != nullptr) {
        bar->loadTexture(name, type);
        bar->setPercent(percent);
    }
    return bar;
}

bool LoadingBar::init() {
    if (!Widget::init()) {
        return false;
    }
    ignoreContentAdaptWithSize(true);
    return true;
}

void LoadingBar::loadTexture(const std::string& name, TextureResType type) {
    picture_.load(name, type);
    updateContentSize();
}

// NaN is tested first because std::clamp would let it through: its comparisons with both limits
// are false.
void LoadingBar::setPercent(float percent) {
    percent_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

Rect LoadingBar::getFilledRect() const {
    const Size box = getContentSize();
    const float filled = box.width * percent_ / 100.0f;
    // In a box 200 wide at 25 percent, 50 is filled: x is 0 for Left and 150 for Right.
    const float x = direction_ == Direction::Left ? 0.0f : box.width - filled;
    return {x, 0.0f, filled, box.height};
}

void LoadingBar::draw(Canvas& canvas, const DrawState& state) {
    const float share = percent_ / 100.0f;
    if (direction_ == Direction::Left) {
        picture_.drawHorizontalPart(canvas, state.world, getContentSize(), 0.0f, share,
                                    tintOf(state));
    } else {
        // The slice is taken from the picture's right end, so 25 percent shows the part from 0.75
        // to 1.0.
        picture_.drawHorizontalPart(canvas, state.world, getContentSize(), 1.0f - share, 1.0f,
                                    tintOf(state));
    }
}

Widget* LoadingBar::createCloneInstance() const {
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(const Widget& source) {
    const auto& bar = static_cast<const LoadingBar&>(source);
    picture_ = bar.picture_;
    percent_ = bar.percent_;
    direction_ = bar.direction_;
}

}  // namespace engine::ui
