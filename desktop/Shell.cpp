#include "desktop/Shell.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "desktop/DeferredAudio.h"
#include "desktop/QuitSignals.h"
#include "desktop/WindowInput.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/Renderer.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/MixerAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"

namespace desktop {
namespace {

constexpr const char* kApplicationName = "orchard-tiles";
constexpr const char* kSettingsFile = "settings.json";
constexpr std::string_view kTag = "shell";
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
    : options_(std::move(options)), timer_(launched) {}

Shell::~Shell() {
    shutDown();
}

bool Shell::configureFiles() {
    namespace fs = std::filesystem;
    engine::FileLookup& files = engine::files();
    files.setApplicationName(kApplicationName);
    if (!options_.dataDir.empty()) {
        std::error_code error;
        fs::path folder = fs::absolute(options_.dataDir, error);
        if (!error) {
            folder = folder.lexically_normal();
            fs::create_directories(folder, error);
        }
        std::error_code statusError;
        const bool folderThere = fs::is_directory(folder, statusError);
        std::string fault;
        if (!folderThere) {
            fault = fs::exists(folder, statusError)
                        ? "it is not a folder"
                        : "it cannot be created (" + (error ? error : statusError).message() + ")";
        } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            fault = std::string("it cannot be written (") + std::strerror(errno) + ")";
        }
        if (!fault.empty()) {
            std::fprintf(stderr, "Cannot use the data folder %s: %s\n", options_.dataDir.c_str(),
                         fault.c_str());
            return false;
        }
        files.setWritableFolder(folder.string());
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

bool Shell::openWindow() {
    const int frameW = options_.frameWidth;
    const int frameH = options_.frameHeight;
    // A portrait window scaled to fit the monitor's usable area, keeping the frame's shape.
    SDL_Rect usable{0, 0, frameW, frameH};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = {0, 0, frameW, frameH};
    }
    const double fit = std::min({1.0, usable.w * 0.95 / frameW, usable.h * 0.92 / frameH});
    const int width = std::max(1, static_cast<int>(frameW * fit));
    const int height = std::max(1, static_cast<int>(frameH * fit));
    window_ = SDL_CreateWindow("Orchard Tiles", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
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
        // Automation runs on exact frames, so the same run gives the same pictures.
        auto manual = std::make_unique<engine::ManualClock>();
        manualClock_ = manual.get();
        clock_ = std::move(manual);
    } else {
        if (!openWindow()) {
            return false;
        }
        clock_ = std::make_unique<engine::SteadyClock>();
    }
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

void Shell::enterBackground(engine::Application& app) {
    if (inBackground_) {
        return;
    }
    inBackground_ = true;
    app.applicationDidEnterBackground();
    engine::settings().flush();
}

void Shell::enterForeground(engine::Application& app) {
    if (!inBackground_) {
        return;
    }
    inBackground_ = false;
    app.applicationWillEnterForeground();
}

void Shell::pollEvents(engine::Application& app) {
    engine::EventDispatcher& events = engine::director().eventDispatcher();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT &&
                    event.button.which != SDL_TOUCH_MOUSEID) {
                    // A press on the bars beside the picture is on nothing.
                    if (const auto at = windowToScene(static_cast<float>(event.button.x),
                                                      static_cast<float>(event.button.y), false)) {
                        fingerDown_ = true;
                        events.touchBegan(0, *at);
                    }
                }
                break;
            case SDL_MOUSEMOTION:
                if (fingerDown_ && event.motion.which != SDL_TOUCH_MOUSEID) {
                    events.touchMoved(0, *windowToScene(static_cast<float>(event.motion.x),
                                                        static_cast<float>(event.motion.y), true));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && fingerDown_ &&
                    event.button.which != SDL_TOUCH_MOUSEID) {
                    fingerDown_ = false;
                    events.touchEnded(0, *windowToScene(static_cast<float>(event.button.x),
                                                        static_cast<float>(event.button.y), true));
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
                const float x = event.tfinger.x * static_cast<float>(width);
                const float y = event.tfinger.y * static_cast<float>(height);
                if (event.type == SDL_FINGERDOWN) {
                    if (const auto at = windowToScene(x, y, false)) {
                        fingersDown_.insert(id);
                        events.touchBegan(id, *at);
                    }
                } else if (fingersDown_.count(id) != 0) {
                    const engine::Vec2 at = *windowToScene(x, y, true);
                    if (event.type == SDL_FINGERMOTION) {
                        events.touchMoved(id, at);
                    } else {
                        fingersDown_.erase(id);
                        events.touchEnded(id, at);
                    }
                }
                break;
            }
            case SDL_KEYUP: {
                const engine::KeyCode key = keyCodeOf(event.key.keysym.sym);
                if (key != engine::KeyCode::Unknown) {
                    events.keyReleased(key);
                }
                break;
            }
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        enterBackground(app);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        enterForeground(app);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
}

int Shell::run(engine::Application& app) {
    engine::Director& director = engine::director();
    if (!signalled() && renderer_ == nullptr) {
        std::fprintf(stderr, "The shell was not started\n");
        return 1;
    }
    if (!signalled()) {
        app.initSurfaceAttributes();
        if (!app.applicationDidFinishLaunching() && !signalled()) {
            std::fprintf(stderr, "The game could not start\n");
            return 1;
        }
        timer_.mark("content");
    }
    int framesLeft = options_.frames;
    bool firstFrame = true;
    double lastIdle = clock_ ? clock_->now() : 0.0;
    while (!signalled() && !quit_ && !director.isEnded() && framesLeft != 0) {
        const double frameStart = clock_->now();
        pollEvents(app);
        if (manualClock_ != nullptr) {
            manualClock_->advance(director.getAnimationInterval());
        }
        const double now = clock_->now();
        if (idleTask_) {
            idleTask_(now - lastIdle);
        }
        lastIdle = now;
        director.mainLoop();
        if (framesLeft > 0) {
            --framesLeft;
        }
        if (firstFrame) {
            firstFrame = false;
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
        if (manualClock_ == nullptr) {
            // Vsync usually paces the loop; this keeps a stopped or unsynced loop from
            // spinning, in steps short enough to notice a quit signal.
            const double spent = clock_->now() - frameStart;
            const double wait = std::min(kLongestWait, director.getAnimationInterval() - spent);
            if (wait > 0.001) {
                SDL_Delay(static_cast<Uint32>(wait * 1000.0));
            }
        }
    }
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
    return code;
}

void Shell::shutDown() {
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
