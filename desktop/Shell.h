#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "desktop/CommandLine.h"
#include "desktop/LaunchTimer.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Geometry.h"

struct SDL_Window;

namespace engine {
class AudioEngine;
class Renderer;
}  // namespace engine

namespace desktop {

// The process around the game: SDL, the window (or an offscreen surface), the player's
// data folder, the sound device, the clock, and the loop that turns SDL events into the
// engine's touches, keys and background/foreground moments.
//
// The sound device is opened only once the first frame is shown; what the game asks of
// the sound player before then is handed over to it (see DeferredAudio). SIGTERM and
// SIGINT (see QuitSignals) end the process between any two steps of the launch and at any
// frame, after the player's data is saved.
class Shell {
public:
    // `launched` is when the process started, for the first frame's timing line.
    explicit Shell(Options options,
                   LaunchTimer::Clock::time_point launched = LaunchTimer::Clock::now());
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
    // Opens the sound player after the first frame; the real device unless told otherwise.
    void setAudioOpener(std::function<std::unique_ptr<engine::AudioEngine>()> opener) {
        audioOpener_ = std::move(opener);
    }
    // The game's window once started; nullptr offscreen.
    SDL_Window* window() const { return window_; }
    // How the window is drawn, as the first frame's line names it ("software", "opengl").
    const std::string& rendererLabel() const { return rendererLabel_; }

private:
    bool openWindow();
    bool createWindowRenderer();
    // The data and asset folders; false (after one line on standard error) when either
    // cannot be used.
    bool configureFiles();
    // True once a quit signal has come (the loop and the launch then stop).
    bool signalled();
    void openAudio();
    void pollEvents(engine::Application& app);
    // A window point in the scene; nothing on the bars, unless onBarsToo takes such a
    // point to the picture's nearest edge.
    std::optional<engine::Vec2> windowToScene(float x, float y, bool onBarsToo) const;
    void enterBackground(engine::Application& app);
    void enterForeground(engine::Application& app);
    void shutDown();

    Options options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<engine::Clock> clock_;
    engine::ManualClock* manualClock_ = nullptr;
    std::function<void(double)> idleTask_;
    std::function<std::unique_ptr<engine::AudioEngine>()> audioOpener_;
    LaunchTimer timer_;
    std::string rendererLabel_;
    bool signalled_ = false;
    bool sdlStarted_ = false;
    bool settingsInstalled_ = false;  // a refused launch has no store to flush
    bool quit_ = false;
    bool inBackground_ = false;
    bool fingerDown_ = false;
    std::set<int> fingersDown_;  // touches that began on the picture
};

}  // namespace desktop
