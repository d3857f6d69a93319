#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ActionManager.h"
#include "engine/core/Canvas.h"
#include "engine/core/Clock.h"
#include "engine/core/Events.h"
#include "engine/core/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/core/ScreenGeometry.h"

namespace engine {

class Scene;

// The frame loop and the running scene. Each frame: input (delivered by the shell before
// the frame), the scheduler, the actions, then drawing; the autorelease pool is drained
// at the end.
class Director {
public:
    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actionManager() { return *actionManager_; }
    EventDispatcher& eventDispatcher() { return *eventDispatcher_; }
    ScreenGeometry& screen() { return screen_; }
    const ScreenGeometry& screen() const { return screen_; }
    Size getWinSize() const { return screen_.getWinSize(); }
    Size getVisibleSize() const { return screen_.getVisibleSize(); }
    Vec2 getVisibleOrigin() const { return screen_.getVisibleOrigin(); }

    // The time source; the director does not own it. Without one the frame loop cannot run.
    void setClock(const Clock* clock);
    const Clock* getClock() const { return clock_; }
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    // Where frames are drawn; none means frames are stepped but not drawn.
    void setFrameTarget(FrameTarget* target) { frameTarget_ = target; }
    FrameTarget* getFrameTarget() const { return frameTarget_; }

    void runWithScene(Scene* scene);
    // Replaces the running scene at once.
    void replaceScene(Scene* scene);
    // Replaces the running scene through a fade: the old scene fades to `color` during
    // the first half of `duration`, the new one appears from it during the second half.
    void replaceScene(Scene* scene, float duration, Color3B color);
    Scene* getRunningScene() const { return runningScene_.get(); }
    bool isInTransition() const { return static_cast<bool>(transition_); }

    // Runs one frame with the time passed since the last one.
    void mainLoop();
    // Runs one frame of exactly dt seconds (headless tests and benchmarks).
    void stepFrame(float dt);
    // A stopped loop runs no frames; restarting does not count the stopped time.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // How long the frame loop may sleep before a frame has something to do: 0 while
    // anything moves (a per-frame update, an action, a scene change, work after a draw),
    // the time left of the soonest scheduled task otherwise, and infinity when nothing is
    // scheduled or the loop is stopped. Input and changes made outside a frame are the
    // shell's to wake up for.
    double secondsUntilDue() const;
    // Asks the shell to end the process after this frame.
    void end();
    bool isEnded() const { return ended_; }

    // Work done once right after the next frame is drawn (render targets, screenshots).
    void runAfterDraw(std::function<void()> task);
    // Draws the running scene (and a transition) into a canvas, as a frame does.
    void drawScene(Canvas& canvas);

    // Ends the running scene (and one in transition) with their exit hooks.
    void shutdownScenes();
    // Stops everything the director runs and lets go of it: listeners, actions, tasks,
    // scenes and the autorelease pool. The director stays usable but ended.
    void tearDown();

    std::uint64_t getTotalFrames() const { return totalFrames_; }
    float getDeltaTime() const { return lastDelta_; }

private:
    struct Transition;
    void setNextScene();
    void updateTransition(float dt);
    void finishTransition();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    ScreenGeometry screen_;
    const Clock* clock_ = nullptr;
    FrameTarget* frameTarget_ = nullptr;
    double animationInterval_ = 1.0 / 60.0;
    double lastTime_ = 0.0;
    bool hasLastTime_ = false;
    bool animating_ = true;
    bool ended_ = false;
    float lastDelta_ = 0.0f;
    std::uint64_t totalFrames_ = 0;
    RefPtr<Scene> runningScene_;
    std::unique_ptr<Transition> transition_;
    std::vector<std::function<void()>> afterDraw_;
};

// The process-wide director. It is torn down at exit but never destroyed, so destructors
// that run later (of nodes in static storage) can still reach it.
Director& director();
// Throws away the director and everything it runs, and starts a fresh one (tests).
void resetDirector();

}  // namespace engine
