#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/CommandLine.h"
#include "desktop/InputEvent.h"
#include "desktop/LaunchTimer.h"
#include "desktop/Recording.h"
#include "desktop/WindowPlacement.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Geometry.h"

struct SDL_Window;

namespace engine {
class AudioEngine;
class Renderer;
class SettingsStore;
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
    // `launched` is when the process started, for the first frame's timing line; its first
    // step, "start", runs from then to the shell's making.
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
    // How long the idle task may wait before it has something to do; a window's loop
    // sleeps until then, the engine's next work or input, whichever comes first.
    void setIdleDue(std::function<double()> due) { idleDue_ = std::move(due); }
    // Opens the sound player after the first frame; the real device unless told otherwise.
    void setAudioOpener(std::function<std::unique_ptr<engine::AudioEngine>()> opener) {
        audioOpener_ = std::move(opener);
    }
    // Input from a script instead of the window (before start()): the clock then moves as
    // the script says, the window's input is not heard, only its closing.
    void setScript(InputScript* script) { script_ = script; }
    // Writes every event the game hears and every late pass to the recording, and its end
    // (before start()). While recording in a window the clock moves in whole frames, so
    // that a replay sees the very same times.
    void setRecorder(RecordingWriter* recorder) { recorder_ = recorder; }
    // Told of every event after the game has heard it.
    void setEventObserver(std::function<void(const InputEvent&)> observer) {
        eventObserver_ = std::move(observer);
    }
    // Told after each pass of the loop; false ends the run after it.
    void setPassObserver(std::function<bool(long pass)> observer) {
        passObserver_ = std::move(observer);
    }
    // Hands the event to the game as the window's own input would be.
    void deliver(engine::Application& app, const InputEvent& event);
    // Passes of the loop run so far.
    long passes() const { return pass_; }
    // How the last run ended, for a recording or a replay to compare (recording or
    // replaying only).
    const std::optional<RecordingEnd>& endState() const { return endState_; }
    // The window's title, before start() (the application's name in the host's language).
    void setTitle(std::string title) { title_ = std::move(title); }
    // The game's window once started; nullptr offscreen.
    SDL_Window* window() const { return window_; }
    // Switches the window between full screen (the frame letterboxed on the whole
    // display) and a window; F11 does the same.
    void toggleFullScreen();
    bool isFullScreen() const { return fullScreen_; }
    // How the window is drawn, as the first frame's line names it ("software", "opengl").
    const std::string& rendererLabel() const { return rendererLabel_; }

private:
    bool openWindow();
    // Where the window opens: as the last run left it, else fitted to the monitor.
    WindowPlacement initialPlacement();
    // Remembers the window as it is now, for the next run.
    void saveWindowPlacement();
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
    // False when the app was there already.
    bool enterBackground(engine::Application& app);
    bool enterForeground(engine::Application& app);
    // Sleeps after a pass that began at frameStart (real seconds) until the next frame is
    // due, or longer while nothing is.
    void waitForWork(double frameStart);
    // The frame intervals the clock moves at this pass.
    int clockSteps();
    void recordEnd();
    void shutDown();

    Options options_;
    SDL_Window* window_ = nullptr;
    std::string title_ = "Orchard Tiles";
    // The shell's own file of the window's place; never the player's settings.
    std::unique_ptr<engine::SettingsStore> windowStore_;
    WindowPlacement windowed_;  // the window's place and size when not full screen
    bool fullScreen_ = false;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<engine::Clock> clock_;
    engine::ManualClock* manualClock_ = nullptr;
    engine::SteadyClock realClock_;
    double wholeFramesOrigin_ = 0.0;  // recording in a window: when the clock's frames began
    long long wholeFrames_ = 0;
    InputScript* script_ = nullptr;
    RecordingWriter* recorder_ = nullptr;
    std::function<void(const InputEvent&)> eventObserver_;
    std::function<bool(long)> passObserver_;
    std::optional<RecordingEnd> endState_;
    long pass_ = 0;
    std::vector<InputEvent> scripted_;
    std::function<void(double)> idleTask_;
    std::function<double()> idleDue_;
    std::function<std::unique_ptr<engine::AudioEngine>()> audioOpener_;
    LaunchTimer timer_;
    std::string rendererLabel_;
    bool signalled_ = false;
    bool sdlStarted_ = false;
    bool settingsInstalled_ = false;  // a refused launch has no store to flush
    bool quit_ = false;
    bool inBackground_ = false;
    bool fingerDown_ = false;
    std::optional<engine::Vec2> hoverAt_;         // where the pointer rests now
    std::optional<engine::Vec2> hoverDelivered_;  // where the game last heard it rests
    std::set<int> fingersDown_;                   // touches that began on the picture
};

}  // namespace desktop
