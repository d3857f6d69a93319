#pragma once

#include "engine/core/Geometry.h"

namespace engine {

enum class ResolutionPolicy {
    // The design height fills the frame's height; the visible width follows its aspect.
    FixedHeight,
    // The design width fills the frame's width; the visible height follows its aspect.
    FixedWidth,
};

// The mapping between the frame (pixels of the window or emulated phone) and the scene
// (units of the design resolution).
class ScreenGeometry {
public:
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frame_; }
    void setDesignResolution(Size design, ResolutionPolicy policy);
    bool hasDesignResolution() const { return hasDesign_; }
    Size getDesignResolution() const { return design_; }
    ResolutionPolicy getPolicy() const { return policy_; }

    // The scene's size: the design resolution with its free side stretched to the
    // frame's aspect ratio. Before a design resolution is set it is the frame size.
    Size getWinSize() const;
    Size getVisibleSize() const { return getWinSize(); }
    Vec2 getVisibleOrigin() const { return {0.0f, 0.0f}; }
    // Pixels per scene unit.
    float getScale() const;

    // A frame pixel (origin top-left, y down) to scene coordinates (origin bottom-left).
    Vec2 frameToScene(Vec2 pixel) const;

private:
    Size frame_{720.0f, 1280.0f};
    Size design_{720.0f, 1280.0f};
    ResolutionPolicy policy_ = ResolutionPolicy::FixedHeight;
    bool hasDesign_ = false;
};

}  // namespace engine
