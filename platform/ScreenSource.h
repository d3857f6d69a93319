#pragma once

namespace platform {

struct ScreenSize {
    float width = 0.0F;
    float height = 0.0F;
};

// Where the bridge reads the screen: the drawing surface in pixels, and the window in
// design units (the same as the frame until a design resolution is set).
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual ScreenSize frameSize() const = 0;
    virtual ScreenSize windowSize() const = 0;
};

// The installed source (not owned; nullptr for none); returns the one it replaces.
ScreenSource* installScreenSource(ScreenSource* source);
// The installed source; while none is, a built-in one that logs each question and
// answers an empty screen.
const ScreenSource& currentScreen();

class ScopedScreenSource {
public:
    explicit ScopedScreenSource(ScreenSource& source) : previous_(installScreenSource(&source)) {}
    ~ScopedScreenSource() { installScreenSource(previous_); }
    ScopedScreenSource(const ScopedScreenSource&) = delete;
    ScopedScreenSource& operator=(const ScopedScreenSource&) = delete;

private:
    ScreenSource* previous_;
};

enum class ResolutionPolicy { FixedWidth, FixedHeight };

// A screen described by its frame and, once set, its design resolution: what the shell
// and the tests install until the engine's view answers these questions itself.
class ScreenGeometry final : public ScreenSource {
public:
    ScreenGeometry(float frameWidth, float frameHeight) : frame_{frameWidth, frameHeight} {}

    void setFrameSize(float width, float height) { frame_ = {width, height}; }
    void setDesignResolution(float width, float height, ResolutionPolicy policy);

    ScreenSize frameSize() const override { return frame_; }
    ScreenSize windowSize() const override;

private:
    ScreenSize frame_;
    ScreenSize design_;
    ResolutionPolicy policy_ = ResolutionPolicy::FixedHeight;
    bool designSet_ = false;
};

}  // namespace platform
