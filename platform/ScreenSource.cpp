#include "platform/ScreenSource.h"

#include "engine/core/Log.h"

namespace platform {
namespace {

ScreenSource*& installed() {
    static ScreenSource* source = nullptr;
    return source;
}

class NoScreen final : public ScreenSource {
public:
    ScreenSize frameSize() const override {
        engine::log(engine::LogLevel::Warning, "platform",
                    "no screen is connected to the host bridge; an empty screen is assumed");
        return {};
    }
    ScreenSize windowSize() const override { return {}; }
};

}  // namespace

ScreenSource* installScreenSource(ScreenSource* source) {
    ScreenSource* previous = installed();
    installed() = source;
    return previous;
}

const ScreenSource& currentScreen() {
    static const NoScreen none;
    if (installed() != nullptr) {
        return *installed();
    }
    return none;
}

void ScreenGeometry::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    design_ = {width, height};
    policy_ = policy;
    designSet_ = true;
}

ScreenSize ScreenGeometry::windowSize() const {
    if (!designSet_ || frame_.width <= 0.0F || frame_.height <= 0.0F) {
        return frame_;
    }
    // The fixed side keeps its design length; the other follows the frame's shape.
    if (policy_ == ResolutionPolicy::FixedHeight) {
        return {frame_.width * design_.height / frame_.height, design_.height};
    }
    return {design_.width, frame_.height * design_.width / frame_.width};
}

}  // namespace platform
