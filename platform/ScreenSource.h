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
// The installed source; while none is, the engine's own screen geometry (the frame the
// shell opened and the design resolution set at launch).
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

}  // namespace platform
