#include "engine/core/Director.h"

#include <algorithm>
#include <limits>

#include "engine/core/Scene.h"

namespace engine {

struct Director::Transition {
    RefPtr<Scene> outgoing;
    float duration = 0.0f;
    float elapsed = 0.0f;
    Color3B color;
};

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()) {}

// Only a director replaced by resetDirector dies; it was torn down while still current.
Director::~Director() {
    tearDown();
}

void Director::tearDown() {
    setFrameTarget(nullptr);
    end();
    // Exit hooks first, while everything still works; then whatever is left, including what
    // the hooks started.
    shutdownScenes();
    eventDispatcher_->removeAllListeners();
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    drainAutoreleasePool();
}

void Director::setClock(const Clock* clock) {
    clock_ = clock;
    hasLastTime_ = false;
}

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0.0) {
        animationInterval_ = seconds;
    }
}

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        return;
    }
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    runningScene_ = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr || scene == runningScene_.get()) {
        return;
    }
    if (transition_) {
        finishTransition();
    }
    const RefPtr<Scene> old = runningScene_;
    runningScene_ = scene;
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene, float duration, Color3B color) {
    if (scene == nullptr || scene == runningScene_.get()) {
        return;
    }
    if (!runningScene_ || duration <= 0.0f) {
        replaceScene(scene);
        return;
    }
    if (transition_) {
        finishTransition();
    }
    // From here on the new scene is the running one, so panels opened by its set-up land
    // on it; the old one is drawn until the screen is fully covered, then leaves.
    auto transition = std::make_unique<Transition>();
    transition->outgoing = runningScene_;
    transition->duration = duration;
    transition->color = color;
    transition_ = std::move(transition);
    runningScene_ = scene;
    eventDispatcher_->setEnabled(false);
    transition_->outgoing->onExitTransitionDidStart();
    scene->onEnter();
}

void Director::updateTransition(float dt) {
    if (!transition_) {
        return;
    }
    transition_->elapsed += dt;
    if (transition_->elapsed >= transition_->duration) {
        finishTransition();
    }
}

void Director::finishTransition() {
    auto transition = std::move(transition_);
    eventDispatcher_->setEnabled(true);
    transition->outgoing->onExit();
    transition->outgoing->cleanup();
    transition->outgoing.reset();
    if (runningScene_) {
        runningScene_->onEnterTransitionDidFinish();
    }
}

void Director::mainLoop() {
    if (!animating_ || ended_ || clock_ == nullptr) {
        return;
    }
    const double now = clock_->now();
    const double dt = hasLastTime_ ? std::max(0.0, now - lastTime_) : 0.0;
    lastTime_ = now;
    hasLastTime_ = true;
    stepFrame(static_cast<float>(dt));
}

void Director::stepFrame(float dt) {
    ++totalFrames_;
    lastDelta_ = dt;
    scheduler_->update(dt);
    actionManager_->update(dt);
    updateTransition(dt);
    if (frameTarget_ != nullptr) {
        Canvas& canvas = frameTarget_->beginFrame();
        drawScene(canvas);
        frameTarget_->endFrame();
    }
    auto tasks = std::exchange(afterDraw_, {});
    for (auto& task : tasks) {
        task();
    }
    drainAutoreleasePool();
}

void Director::drawScene(Canvas& canvas) {
    const DrawState root;
    if (!transition_) {
        if (runningScene_) {
            runningScene_->visit(canvas, root);
        }
        return;
    }
    const float half = transition_->duration * 0.5f;
    const float t = transition_->elapsed;
    Scene* shown = t < half ? transition_->outgoing.get() : runningScene_.get();
    const float cover = t < half ? t / half : std::max(0.0f, 1.0f - (t - half) / half);
    if (shown != nullptr) {
        shown->visit(canvas, root);
    }
    const Size size = getWinSize();
    canvas.fillRect(AffineTransform::identity(), size,
                    Color4B(transition_->color,
                            static_cast<std::uint8_t>(std::clamp(cover, 0.0f, 1.0f) * 255.0f)));
}

void Director::shutdownScenes() {
    if (transition_) {
        finishTransition();
    }
    if (const RefPtr<Scene> scene = std::exchange(runningScene_, {})) {
        scene->onExitTransitionDidStart();
        scene->onExit();
        scene->cleanup();
    }
}

double Director::secondsUntilDue() const {
    if (!animating_ || ended_ || clock_ == nullptr) {
        return std::numeric_limits<double>::infinity();
    }
    if (transition_ || !afterDraw_.empty() || actionManager_->hasRunningActions()) {
        return 0.0;
    }
    return scheduler_->secondsUntilDue();
}

void Director::stopAnimation() {
    animating_ = false;
}

void Director::startAnimation() {
    animating_ = true;
    hasLastTime_ = false;
}

void Director::end() {
    ended_ = true;
}

void Director::runAfterDraw(std::function<void()> task) {
    afterDraw_.push_back(std::move(task));
}

namespace {

std::unique_ptr<Director>& instance();

// Tears the director down at exit, where a static director would have been destroyed.
struct ExitTeardown {
    ExitTeardown() = default;
    ExitTeardown(const ExitTeardown&) = delete;
    ExitTeardown& operator=(const ExitTeardown&) = delete;
    ~ExitTeardown() { instance()->tearDown(); }
};

std::unique_ptr<Director>& instance() {
    // Never destroyed: a node in static storage made before the director dies after this
    // point at exit, and its destructor still reaches the director (torn down by then).
    static auto* const director = new std::unique_ptr<Director>(std::make_unique<Director>());
    static const ExitTeardown teardown;
    return *director;
}

}  // namespace

Director& director() {
    return *instance();
}

void resetDirector() {
    // Tear down while the old director is still the current one: node destructors
    // reach it to drop their listeners.
    instance()->tearDown();
    instance() = std::make_unique<Director>();
}

}  // namespace engine
