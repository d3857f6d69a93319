/*
 * Maps window pixels to scene units by one scale, taken from the side of the frame that the policy
 * fixes.
 */
#include "engine/core/ScreenGeometry.h"

namespace engine {

void ScreenGeometry::setFrameSize(Size pixels) {
    // A zero-sized frame (a minimised window) would make every scale infinite.
    if (pixels.width >= 1.0f && pixels.height >= 1.0f) {
        frame_ = pixels;
    }
}

void ScreenGeometry::setDesignResolution(Size design, ResolutionPolicy policy) {
    // A rejected size leaves the earlier design in force, so getScale never divides by a side
    // below 1.
    if (design.width < 1.0f || design.height < 1.0f) {
        return;
    }
    design_ = design;
    policy_ = policy;
    hasDesign_ = true;
}

float ScreenGeometry::getScale() const {
    if (!hasDesign_) {
        return 1.0f;
    }
    return policy_ == ResolutionPolicy::FixedHeight ? frame_.height / design_.height
                                                    : frame_.width / design_.width;
}

Size ScreenGeometry::getWinSize() const {
    if (!hasDesign_) {
        return frame_;
    }
    // With a 720 x 1280 design at FixedHeight and a 1080 x 2400 frame, the scale is 2400 / 1280 =
    // 1.875 and the width 1080 / 1.875 = 576.
    const float scale = getScale();
    return policy_ == ResolutionPolicy::FixedHeight ? Size(frame_.width / scale, design_.height)
                                                    : Size(design_.width, frame_.height / scale);
}

Vec2 ScreenGeometry::frameToScene(Vec2 pixel) const {
    const float scale = getScale();
    return {pixel.x / scale, (frame_.height - pixel.y) / scale};
}

}  // namespace engine
