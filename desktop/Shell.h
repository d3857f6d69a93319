#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/CommandLine.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Geometry.h"

struct SDL_Window;

namespace engine {
class Renderer;
}

namespace desktop {

// The process around the game: SDL, the window (or an offscreen surface), the player's
// data folder, the sound device, the clock, and the loop that turns SDL events into the
// engine's touches, keys and background/foreground moments.
class Shell {
public:
    explicit Shell(Options options);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Sets up everything the application needs before its launch; false (after a
    // message on standard error) when the process cannot go on.
    bool start();
    // Launches the application and runs frames until the window closes, the engine
    // ends, or the frame budget of --frames is spent. Returns the process exit code.
    int run(engine::Application& app);

    // Called once a frame, also while the engine's frame loop is stopped (the host's
    // video end is what restarts it).
    void setIdleTask(std::function<void(double seconds)> task) { idleTask_ = std::move(task); }

private:
    bool openWindow();
    void configureFiles();
    void pollEvents(engine::Application& app);
    engine::Vec2 windowToScene(int x, int y) const;
    void enterBackground(engine::Application& app);
    void enterForeground(engine::Application& app);
    void shutDown();

    Options options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<engine::Clock> clock_;
    engine::ManualClock* manualClock_ = nullptr;
    std::function<void(double)> idleTask_;
    bool sdlStarted_ = false;
    bool quit_ = false;
    bool inBackground_ = false;
    bool fingerDown_ = false;
};

}  // namespace desktop
