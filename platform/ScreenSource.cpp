/*
 * Chooses where screen sizes come from: the installed source if there is one, otherwise an adapter
 * that asks the engine's director.
 */
#include "platform/ScreenSource.h"

#include "engine/core/Director.h"

namespace platform {
namespace {

ScreenSource*& installed() {
    static ScreenSource* source = nullptr;
    return source;
}

class EngineScreen final : public ScreenSource {
public:
    // Both sizes are read from the director on every call and nothing is cached, so a later change
    // of frame or design resolution shows up at once.
    ScreenSize frameSize() const override {
        const engine::Size frame = engine::director().screen().getFrameSize();
        return {frame.width, frame.height};
    }
    ScreenSize windowSize() const override {
        const engine::Size window = engine::director().getWinSize();
        return {window.width, window.height};
    }
};

}  // namespace

ScreenSource* installScreenSource(ScreenSource* source) {
    ScreenSource* previous = installed();
    installed() = source;
    return previous;
}

const ScreenSource& currentScreen() {
    static const EngineScreen engineScreen;
    if (installed() != nullptr) {
        return *installed();
    }
    return engineScreen;
}

}  // namespace platform
