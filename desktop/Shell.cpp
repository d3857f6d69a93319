#include "desktop/Shell.h"

#include <SDL.h>

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "desktop/DataFolder.h"
#include "desktop/DeferredAudio.h"
#include "desktop/QuitSignals.h"
#include "desktop/WindowInput.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/Renderer.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/MixerAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"

namespace desktop {
namespace {

constexpr const char* kSettingsFile = "settings.json";
constexpr std::string_view kTag = "shell";
// Where a pointer that left the picture is said to be: off every scene.
constexpr engine::Vec2 kPointerGone{-100000.0f, -100000.0f};
// The longest the loop sleeps at once, so that a quit signal is seen promptly.
constexpr double kLongestWait = 0.1;

// Where the content lies from the executable's folder once installed; the build passes
// the layout it installs, relative so that the whole prefix can move.
#ifndef ORCHARD_INSTALLED_CONTENT
#define ORCHARD_INSTALLED_CONTENT "../share/orchard-tiles"
#endif

// The shipped content: the option, then the folder beside the executable (the build
// folder links the source tree's there), then the installed layout. Made absolute: the
// names built from it (a sheet's picture beside its plist) are later looked up as they
// are, whatever the working folder.
std::filesystem::path findAssetFolder(const std::string& given) {
    namespace fs = std::filesystem;
    if (!given.empty()) {
        std::error_code error;
        const fs::path absolute = fs::absolute(given, error);
        return error ? fs::path(given) : absolute.lexically_normal();
    }
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        return findAssetFolder("assets");
    }
    const fs::path folder(base);
    SDL_free(base);
    const fs::path beside = folder / "assets";
    if (fs::is_directory(beside)) {
        return beside;
    }
    // Named even when missing, so that the refusal says where the content belongs.
    return (folder / ORCHARD_INSTALLED_CONTENT).lexically_normal();
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// What the user named and SDL could not open.
std::string unopenedDisplay() {
    const char* name = isSet("WAYLAND_DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY";
    const char* value = std::getenv(name);
    return std::string(name) + "=" + (value != nullptr ? value : "") + " cannot be opened";
}

// SDL falls back to drawing nowhere when no display answers, and the game would then run
// unseen for ever. A video driver the user names is taken as meant.
bool headless(std::string& why) {
    if (isSet("SDL_VIDEODRIVER")) {
        return false;
    }
#ifdef __linux__
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        why.clear();
        return true;
    }
#endif
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        why = unopenedDisplay();
        return true;
    }
    return false;
}

void refuseHeadless(const std::string& why) {
    std::fprintf(stderr, "no display%s%s: set DISPLAY or use --offscreen\n",
                 why.empty() ? "" : " (", why.empty() ? "" : (why + ")").c_str());
}

// Whether OpenGL here could run on a GPU. Asking the driver means making a context, which
// with a CPU rasteriser alone costs a tenth of a second or more and a hundred megabytes,
// so the plain facts come first: Mesa draws on the CPU when told to or when there is no
// GPU device it may open.
bool gpuLikely() {
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        soft != nullptr && *soft != '\0' && std::strcmp(soft, "0") != 0) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
        std::strcmp(driver, "dummy") == 0) {
        return false;
    }
#ifdef __linux__
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if ((name.starts_with("renderD") || name.starts_with("card")) &&
            ::access(entry.path().c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return ::access("/dev/nvidiactl", R_OK | W_OK) == 0;
#else
    return true;
#endif
}

// The renderer as the first frame's line names it, with the OpenGL driver's first word.
std::string labelOf(const engine::Renderer& renderer) {
    std::string label = renderer.getBackendName();
    const std::string& rasteriser = renderer.getRasteriserName();
    if (!rasteriser.empty()) {
        label += ' ' + rasteriser.substr(0, rasteriser.find(' '));
    }
    return label;
}

}  // namespace

Shell::Shell(Options options, LaunchTimer::Clock::time_point launched)
    : options_(std::move(options)), timer_(launched) {
    timer_.mark("start");  // up to the shell: the process's start and the command line
}

Shell::~Shell() {
    shutDown();
}

bool Shell::configureFiles() {
    namespace fs = std::filesystem;
    engine::FileLookup& files = engine::files();
    files.setApplicationName(kApplicationName);
    const std::optional<std::string> folder = prepareDataFolder(options_.dataDir);
    if (!folder) {
        return false;
    }
    if (!options_.dataDir.empty()) {
        files.setWritableFolder(*folder);
    }
    const fs::path assets = findAssetFolder(options_.assetDir);
    std::error_code error;
    if (!fs::is_directory(assets, error)) {
        std::fprintf(stderr, "Cannot use the assets folder %s: %s\n", assets.string().c_str(),
                     fs::exists(assets, error) ? "it is not a folder" : "it does not exist");
        return false;
    }
    files.setAssetRoots({assets.string()});
    const std::string settingsPath = files.writableFolder() + kSettingsFile;
    engine::installSettings(std::make_unique<engine::SettingsStore>(settingsPath));
    settingsInstalled_ = true;
    return true;
}

WindowPlacement Shell::initialPlacement() {
    std::vector<SDL_Rect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(i, &usable) == 0) {
            displays.push_back(usable);
        }
    }
    windowStore_ = std::make_unique<engine::SettingsStore>(engine::files().writableFolder() +
                                                           kWindowPlacementFile);
#ifdef __EMSCRIPTEN__
    // The page's canvas is the phone's screen: its points, the frame's pixels.
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    WindowPlacement page;
    page.width = std::max(1, static_cast<int>(std::lround(options_.frameWidth / ratio)));
    page.height = std::max(1, static_cast<int>(std::lround(options_.frameHeight / ratio)));
    return page;
#endif
    if (const auto remembered = readWindowPlacement(*windowStore_)) {
        WindowPlacement placement = fitToDisplays(*remembered, displays);
        placement.fullScreen = placement.fullScreen || options_.fullScreen;
        return placement;
    }
    const int frameW = options_.frameWidth;
    const int frameH = options_.frameHeight;
    // A portrait window scaled to fit the monitor's usable area, keeping the frame's shape.
    const SDL_Rect usable = displays.empty() ? SDL_Rect{0, 0, frameW, frameH} : displays.front();
    const double fit = std::min({1.0, usable.w * 0.95 / frameW, usable.h * 0.92 / frameH});
    WindowPlacement placement;
    placement.width = std::max(1, static_cast<int>(frameW * fit));
    placement.height = std::max(1, static_cast<int>(frameH * fit));
    placement.x = usable.x + (usable.w - placement.width) / 2;
    placement.y = usable.y + (usable.h - placement.height) / 2;
    placement.fullScreen = options_.fullScreen;
    return placement;
}

bool Shell::openWindow() {
    const int frameW = options_.frameWidth;
    const int frameH = options_.frameHeight;
    windowed_ = initialPlacement();
    fullScreen_ = windowed_.fullScreen;
    window_ = SDL_CreateWindow(title_.c_str(), windowed_.x, windowed_.y, windowed_.width,
                               windowed_.height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE |
                                   (fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window_ == nullptr) {
        std::fprintf(stderr, "Cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    timer_.mark("window");
    if (signalled()) {
        return true;
    }
    if (!createWindowRenderer()) {
        return false;
    }
    // However the player resizes the window, the picture keeps the phone's shape.
    renderer_->setLetterboxFrame(frameW, frameH);
    if (!options_.screenshot.empty()) {
        renderer_->setKeepLastFrame(true);
    }
    return true;
}

bool Shell::createWindowRenderer() {
    RendererChoice choice = options_.renderer;
    if (!options_.rendererGiven) {
        if (const char* named = std::getenv("ORCHARD_RENDERER"); named != nullptr && *named) {
            if (const auto fromEnvironment = rendererChoiceNamed(named)) {
                choice = *fromEnvironment;
            } else {
                engine::log(engine::LogLevel::Warning, kTag,
                            std::string("ORCHARD_RENDERER=") + named +
                                " is not auto, software or gpu; choosing automatically");
            }
        }
    }
    const bool tryGpu =
        choice == RendererChoice::Gpu || (choice == RendererChoice::Automatic && gpuLikely());
    renderer_ = engine::Renderer::createForWindow(window_, tryGpu, true);
    std::string refused;
    if (renderer_ && choice == RendererChoice::Automatic && renderer_->isEmulatedGpu()) {
        // Measured here: llvmpipe takes 95-200 ms to start, 120 MB, and three quarters of a
        // core on an idle window; the software renderer a few milliseconds and a few percent.
        refused = labelOf(*renderer_);
        renderer_.reset();
        renderer_ = engine::Renderer::createForWindow(window_, false, true);
    }
    if (!renderer_) {
        return false;
    }
    rendererLabel_ = labelOf(*renderer_);
    timer_.mark("renderer " + rendererLabel_ +
                (refused.empty() ? "" : ", " + refused + " refused"));
    return true;
}

bool Shell::signalled() {
    if (!signalled_ && quitRequested()) {
        signalled_ = true;
        engine::log(engine::LogLevel::Info, kTag,
                    std::string("ending on signal ") + std::to_string(quitSignal()));
    }
    return signalled_;
}

bool Shell::start() {
    // The process's own handlers (QuitSignals) answer SIGTERM and SIGINT: SDL's would turn
    // them into a quit event that nobody reads while the launch is still under way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (options_.offscreen) {
        // No display is needed: nothing reaches a screen or a sound card.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    std::string why;
    if (!options_.offscreen && headless(why)) {
        refuseHeadless(why);
        return false;
    }
    const bool driverChosen = options_.offscreen || isSet("SDL_VIDEODRIVER");
    if (!driverChosen && isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        // X alone: a display that does not answer is then an error of SDL's start, not a
        // fall back to Wayland (which complains) and on to drawing nowhere.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (driverChosen) {
            std::fprintf(stderr, "Cannot start SDL: %s\n", SDL_GetError());
        } else {
            refuseHeadless(unopenedDisplay());
        }
        SDL_Quit();  // what the failed start opened on the way (the session bus) is closed
        return false;
    }
    sdlStarted_ = true;
    if (!options_.offscreen && headless(why)) {
        refuseHeadless(why);
        return false;
    }
    if (!configureFiles()) {
        return false;
    }
    // Until the device opens after the first frame, requests wait in the deferred player.
    engine::installAudio(std::make_unique<DeferredAudio>());
    timer_.mark("SDL");
    // From here a signal ends the launch: run() then only saves and returns.
    if (signalled()) {
        return true;
    }

    engine::Director& director = engine::director();
    director.screen().setFrameSize(
        {static_cast<float>(options_.frameWidth), static_cast<float>(options_.frameHeight)});
    if (options_.offscreen) {
        renderer_ = engine::Renderer::createOffscreen(options_.frameWidth, options_.frameHeight);
        if (!renderer_) {
            std::fprintf(stderr, "Cannot create the offscreen surface\n");
            return false;
        }
        rendererLabel_ = "offscreen";
        timer_.mark("renderer offscreen");
    } else if (!openWindow()) {
        return false;
    }
    if (options_.offscreen || script_ != nullptr || recorder_ != nullptr) {
        // Automation, replays and recordings run on exact frames, so the same run gives
        // the same pictures.
        auto manual = std::make_unique<engine::ManualClock>();
        manualClock_ = manual.get();
        clock_ = std::move(manual);
        // A recording's end is the player's to choose, so each of its frames is kept for
        // the fingerprint that ends it; a script's last pass is known ahead (runPass).
        if (recorder_ != nullptr) {
            renderer_->setKeepLastFrame(true);
        }
    } else {
        clock_ = std::make_unique<engine::SteadyClock>();
    }
    // A frame that changes nothing on screen costs no drawing, one that changes a little
    // costs a little; the pixels are a whole frame's either way.
    renderer_->setDrawOnlyChanges(true);
    director.setClock(clock_.get());
    director.setFrameTarget(renderer_.get());
    return true;
}

void Shell::openAudio() {
    auto* deferred = dynamic_cast<DeferredAudio*>(&engine::audio());
    if (deferred == nullptr || deferred->isAttached()) {
        return;  // the application installed a player of its own
    }
    deferred->attach(audioOpener_ ? audioOpener_() : engine::MixerAudio::openOrSilent());
}

std::optional<engine::Vec2> Shell::windowToScene(float x, float y, bool onBarsToo) const {
    int width = options_.frameWidth;
    int height = options_.frameHeight;
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &width, &height);
    }
    std::optional<engine::Vec2> frame;
    if (onBarsToo) {
        frame =
            windowToFrameClamped(x, y, width, height, options_.frameWidth, options_.frameHeight);
    } else {
        frame = windowToFrame(x, y, width, height, options_.frameWidth, options_.frameHeight);
    }
    if (!frame) {
        return std::nullopt;
    }
    return engine::director().screen().frameToScene(*frame);
}

bool Shell::enterBackground(engine::Application& app) {
    if (inBackground_) {
        return false;
    }
    inBackground_ = true;
    app.applicationDidEnterBackground();
    engine::settings().flush();
    return true;
}

bool Shell::enterForeground(engine::Application& app) {
    if (!inBackground_) {
        return false;
    }
    inBackground_ = false;
    app.applicationWillEnterForeground();
    return true;
}

void Shell::deliver(engine::Application& app, const InputEvent& event) {
    using Kind = InputEvent::Kind;
    engine::EventDispatcher& events = engine::director().eventDispatcher();
    switch (event.kind) {
        case Kind::TouchBegan:
            events.touchBegan(event.finger, event.at);
            break;
        case Kind::TouchMoved:
            events.touchMoved(event.finger, event.at);
            break;
        case Kind::TouchEnded:
            events.touchEnded(event.finger, event.at);
            break;
        case Kind::KeyReleased:
            if (event.key == engine::KeyCode::Unknown) {
                return;  // as from the window: a key the game has no use for never reaches it
            }
            events.keyReleased(event.key);
            break;
        case Kind::Hover:
            events.pointerMoved(event.at);
            break;
        case Kind::Background:
            if (!enterBackground(app)) {
                return;  // nothing happened, so nothing is recorded
            }
            break;
        case Kind::Foreground:
            if (!enterForeground(app)) {
                return;
            }
            break;
        case Kind::Quit:
            quit_ = true;
            break;
    }
    if (recorder_ != nullptr) {
        recorder_->writeEvent(pass_, event);
    }
    if (eventObserver_) {
        eventObserver_(event);
    }
}

void Shell::pollEvents(engine::Application& app) {
    using Kind = InputEvent::Kind;
    // While a script plays, the window's own input would only tell a different story.
    const bool listening = script_ == nullptr;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            if (listening) {
                deliver(app, InputEvent::moment(Kind::Quit));
            } else {
                quit_ = true;
            }
            continue;
        }
        if (!listening) {
            continue;
        }
        switch (event.type) {
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT &&
                    event.button.which != SDL_TOUCH_MOUSEID) {
                    // A press on the bars beside the picture is on nothing.
                    if (const auto at = windowToScene(static_cast<float>(event.button.x),
                                                      static_cast<float>(event.button.y), false)) {
                        fingerDown_ = true;
                        deliver(app, InputEvent::touch(Kind::TouchBegan, 0, *at));
                    }
                }
                break;
            case SDL_MOUSEMOTION:
                if (!fingerDown_ && event.motion.which != SDL_TOUCH_MOUSEID) {
                    // Only where it comes to rest this pass matters.
                    hoverAt_ = windowToScene(static_cast<float>(event.motion.x),
                                             static_cast<float>(event.motion.y), false)
                                   .value_or(kPointerGone);
                }
                if (fingerDown_ && event.motion.which != SDL_TOUCH_MOUSEID) {
                    deliver(app, InputEvent::touch(
                                     Kind::TouchMoved, 0,
                                     *windowToScene(static_cast<float>(event.motion.x),
                                                    static_cast<float>(event.motion.y), true)));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && fingerDown_ &&
                    event.button.which != SDL_TOUCH_MOUSEID) {
                    fingerDown_ = false;
                    deliver(app, InputEvent::touch(
                                     Kind::TouchEnded, 0,
                                     *windowToScene(static_cast<float>(event.button.x),
                                                    static_cast<float>(event.button.y), true)));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int width = options_.frameWidth;
                int height = options_.frameHeight;
                if (window_ != nullptr) {
                    SDL_GetWindowSize(window_, &width, &height);
                }
                const int id = static_cast<int>(event.tfinger.fingerId);
                // Unlike the mouse's, a finger's place comes relative to the picture
                // between the bars already: SDL's renderer of the window moves it there.
                const auto frameAt = [&](bool onBarsToo) {
                    return fingerToFrame(event.tfinger.x, event.tfinger.y, width, height,
                                         options_.frameWidth, options_.frameHeight, onBarsToo);
                };
                if (event.type == SDL_FINGERDOWN) {
                    if (const auto frame = frameAt(false)) {
                        const engine::Vec2 at = engine::director().screen().frameToScene(*frame);
                        fingersDown_.insert(id);
                        deliver(app, InputEvent::touch(Kind::TouchBegan, id, at));
                    }
                } else if (fingersDown_.count(id) != 0) {
                    const engine::Vec2 at =
                        engine::director().screen().frameToScene(*frameAt(true));
                    if (event.type == SDL_FINGERMOTION) {
                        deliver(app, InputEvent::touch(Kind::TouchMoved, id, at));
                    } else {
                        fingersDown_.erase(id);
                        deliver(app, InputEvent::touch(Kind::TouchEnded, id, at));
                    }
                }
                break;
            }
            case SDL_KEYDOWN:
                // The window's own key: it never reaches the game, nor a recording.
                if (event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0) {
                    toggleFullScreen();
                }
                break;
            case SDL_KEYUP: {
                const engine::KeyCode key = keyCodeOf(event.key.keysym.sym, event.key.keysym.mod);
                if (key != engine::KeyCode::Unknown) {
                    deliver(app, InputEvent::keyReleased(key));
                }
                break;
            }
            case SDL_MOUSEWHEEL: {
                const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                                    : event.wheel.y;
                const engine::KeyCode key = keyCodeOfWheel(notches);
                if (key != engine::KeyCode::Unknown) {
                    deliver(app, InputEvent::keyReleased(key));
                }
                break;
            }
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_LEAVE:
                        hoverAt_ = kPointerGone;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        deliver(app, InputEvent::moment(Kind::Background));
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        deliver(app, InputEvent::moment(Kind::Foreground));
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        // What the window showed may be gone; the next frame is drawn whole.
                        renderer_->invalidate();
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    if (listening && hoverAt_ && (!hoverDelivered_ || *hoverAt_ != *hoverDelivered_)) {
        hoverDelivered_ = hoverAt_;
        deliver(app, InputEvent::hover(*hoverAt_));
    }
    if (script_ != nullptr) {
        scripted_.clear();
        script_->eventsAt(pass_, scripted_);
        for (const InputEvent& scripted : scripted_) {
            deliver(app, scripted);
        }
    }
}

int Shell::clockSteps() {
    if (script_ != nullptr) {
        const int steps = script_->clockStepsAt(pass_);
        if (recorder_ != nullptr && steps != 1) {
            recorder_->writeClockStep({pass_, steps});
        }
        return steps;
    }
    if (recorder_ == nullptr || options_.offscreen) {
        return 1;
    }
    // Recording in a window: the clock keeps to whole frames of real time (a pass may move
    // it none or several), so the recording holds only the passes that were not one frame.
    const double interval = engine::director().getAnimationInterval();
    const double now = realClock_.now();
    if (pass_ == 0) {
        wholeFramesOrigin_ = now - interval;
    }
    const auto target =
        static_cast<long long>(std::floor((now - wholeFramesOrigin_) / interval + 0.5));
    const long long steps = std::clamp<long long>(target - wholeFrames_, 0, 3600);
    wholeFrames_ += steps;
    if (steps != 1) {
        recorder_->writeClockStep({pass_, static_cast<int>(steps)});
    }
    return static_cast<int>(steps);
}

void Shell::recordEnd() {
    if (script_ == nullptr && recorder_ == nullptr) {
        return;
    }
    RecordingEnd end;
    end.passes = pass_;
    std::string bytes;
    if (settingsInstalled_) {
        engine::settings().flush();
        if (const auto contents = readSmallFile(engine::settings().path(), kMaxRecordingBytes)) {
            bytes = *contents;
        }
    }
    end.settingsHash = fingerprint(bytes);
    if (renderer_) {
        const engine::Image frame = renderer_->readPixels();
        // Byte by byte in a fixed order, so the fingerprint does not depend on the machine.
        std::string pixels;
        pixels.reserve(frame.argb.size() * 4);
        for (const std::uint32_t pixel : frame.argb) {
            for (const int shift : {24, 16, 8, 0}) {
                pixels += static_cast<char>((pixel >> shift) & 0xff);
            }
        }
        end.pixelsHash = fingerprint(pixels);
        end.pixelsWidth = frame.width;
        end.pixelsHeight = frame.height;
    }
    end.renderer = rendererLabel_.substr(0, rendererLabel_.find(' '));
    endState_ = end;
    if (recorder_ != nullptr && recorder_->isOpen() && !recorder_->finish(end)) {
        engine::log(engine::LogLevel::Error, kTag,
                    "the recording " + recorder_->path() + " could not be written whole");
    }
}

void Shell::waitForWork(double frameStart) {
    const engine::Director& director = engine::director();
    const double interval = director.getAnimationInterval();
    double due = director.secondsUntilDue();
    if (idleDue_) {
        due = std::min(due, idleDue_());
    }
    // A replay keeps to its passes; anything else with nothing to do before the next frame
    // sleeps until the engine has work or input comes, in steps short enough to notice a
    // quit signal.
    const double spent = realClock_.now() - frameStart;
    if (script_ == nullptr && due > interval) {
        const double wait = std::min(due, kLongestWait) - spent;
        if (wait > 0.001) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));
        }
        return;
    }
    // Something moves: the next frame comes at the frame interval.
    const double wait = std::min(kLongestWait, interval - spent);
    if (wait > 0.001) {
        SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
}

int Shell::run(engine::Application& app) {
    if (!launch(app)) {
        return 1;
    }
    runPasses(app);
    return finish();
}

void Shell::runPasses(engine::Application& app) {
    while (true) {
        const double passStart = realClock_.now();
        if (!runPass(app)) {
            break;
        }
        if (!options_.offscreen) {
            waitForWork(passStart);
        }
    }
}

bool Shell::launch(engine::Application& app) {
    if (!signalled() && renderer_ == nullptr) {
        std::fprintf(stderr, "The shell was not started\n");
        return false;
    }
    if (!signalled()) {
        app.initSurfaceAttributes();
        if (!app.applicationDidFinishLaunching() && !signalled()) {
            std::fprintf(stderr, "The game could not start\n");
            return false;
        }
        timer_.mark("content");
    }
    framesLeft_ = options_.frames;
    firstFrame_ = true;
    lastIdle_ = clock_ ? clock_->now() : 0.0;
    return true;
}

bool Shell::runPass(engine::Application& app) {
    engine::Director& director = engine::director();
    if (signalled() || quit_ || director.isEnded() || framesLeft_ == 0) {
        return false;
    }
    // Loads left to a background thread would otherwise finish at whatever frame the
    // machine allows, and a replay must see them where the recording did.
    if (manualClock_ != nullptr) {
        engine::armatureData().waitForBackgroundLoads();
    }
    pollEvents(app);
    if (manualClock_ != nullptr) {
        manualClock_->advance(clockSteps() * director.getAnimationInterval());
    }
    if (options_.drawEvery > 1) {
        director.setFrameTarget(pass_ % options_.drawEvery == 0 ? renderer_.get() : nullptr);
    }
    // Reading a window's frame back waits for the GPU to finish it: only the last frame
    // drawn, which the fingerprint is taken of, is read, and drawn whole even if nothing
    // changed in it.
    if (script_ != nullptr && script_->endsAfter(pass_ + std::max(options_.drawEvery, 1) - 1)) {
        renderer_->setKeepLastFrame(true);
        renderer_->invalidate();
    }
    const double now = clock_->now();
    if (idleTask_) {
        idleTask_(now - lastIdle_);
    }
    lastIdle_ = now;
    director.mainLoop();
    if (framesLeft_ > 0) {
        --framesLeft_;
    }
    if (firstFrame_) {
        firstFrame_ = false;
        timer_.mark("frame");
        const double shown = timer_.elapsed();
        double audioMilliseconds = -1.0;
        if (!signalled()) {
            openAudio();
            audioMilliseconds = timer_.elapsed() - shown;
        }
        engine::log(engine::LogLevel::Info, kTag,
                    firstFrameLine(shown, timer_.steps(), audioMilliseconds));
    }
    if (recorder_ != nullptr) {
        recorder_->endPass();
    }
    const bool scriptEnds = script_ != nullptr && script_->endsAfter(pass_);
    ++pass_;
    return !(passObserver_ && !passObserver_(pass_ - 1)) && !scriptEnds;
}

int Shell::finish() {
    engine::director().setFrameTarget(renderer_.get());
    int code = 0;
    if (!options_.screenshot.empty() && !signalled()) {
        const auto format = engine::imageFormatForName(options_.screenshot);
        if (!renderer_ || !format) {
            std::fprintf(stderr, "Cannot save the screenshot %s\n", options_.screenshot.c_str());
            code = 1;
        } else if (!renderer_->saveLastFrame(options_.screenshot, *format)) {
            code = 1;  // the renderer's line names the file and the fault
        }
    }
    // A failed save has been logged by the store; what was saved before stays intact.
    engine::settings().flush();
    recordEnd();
    return code;
}

void Shell::toggleFullScreen() {
    if (window_ == nullptr) {
        return;
    }
    if (!fullScreen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
    }
    const Uint32 flags = fullScreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(window_, flags) != 0) {
        engine::log(engine::LogLevel::Warning, kTag,
                    std::string("cannot switch full screen: ") + SDL_GetError());
        return;
    }
    fullScreen_ = !fullScreen_;
    if (!fullScreen_) {
        SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
}

void Shell::saveWindowPlacement() {
    if (window_ == nullptr || !windowStore_) {
        return;
    }
    WindowPlacement placement = windowed_;
    if (!fullScreen_) {
        SDL_GetWindowPosition(window_, &placement.x, &placement.y);
        SDL_GetWindowSize(window_, &placement.width, &placement.height);
    }
    placement.fullScreen = fullScreen_;
    // A failed save is logged by the store; the next run then opens as on a first one.
    writeWindowPlacement(*windowStore_, placement);
}

void Shell::shutDown() {
    saveWindowPlacement();
    engine::resetDirector();
    if (settingsInstalled_) {
        engine::settings().flush();
    }
    engine::installAudio(nullptr);
    renderer_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdlStarted_) {
        SDL_Quit();
        sdlStarted_ = false;
    }
}

}  // namespace desktop
