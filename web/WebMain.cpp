// The browser's entry: the same game session the desktop command runs, one pass per
// animation frame, with the page as the phone's screen, storage and host.
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "desktop/CommandLine.h"
#include "desktop/session/GameSession.h"
#include "engine/draw/FontLibrary.h"
#include "engine/store/SettingsStore.h"
#include "web/WebHost.h"
#include "web/WebPage.h"

namespace {

std::unique_ptr<desktop::GameSession> session;
std::unique_ptr<web::WebHost> webHost;
web::DataWatch dataWatch;
bool running = false;

void endSession() {
    running = false;
    emscripten_cancel_main_loop();
    const int code = session->finish();
    web::page::persist();
    web::page::ended(code);
}

void pass() {
    if (!running) {
        return;
    }
    webHost->applyAnswers();
    const bool goOn = session->runPass();
    // A page can be closed or killed at any moment, with no time left to save: what the
    // pass changed is written at once, and goes on to the browser's storage.
    if (engine::settings().isDirty()) {
        engine::settings().flush();
    }
    if (dataWatch.changed()) {
        web::page::persist();
    }
    if (!goOn) {
        endSession();
    }
}

}  // namespace

extern "C" {

// The browser's back gesture or button: the device's back key.
EMSCRIPTEN_KEEPALIVE void orchard_web_back() {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    event.key.keysym.sym = SDLK_AC_BACK;
    event.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    SDL_PushEvent(&event);
}

// One pass outside the animation frames: a page being hidden gets no more of them, and
// the game must hear that it goes to the background (and save) before it can be killed.
EMSCRIPTEN_KEEPALIVE void orchard_web_pass() {
    pass();
}

// The page's overlays: the reward video closed before its end, the store's confirm form
// answered (1 buy, 0 cancel).
EMSCRIPTEN_KEEPALIVE void orchard_web_video_close() {
    if (webHost) {
        webHost->videoClosed();
    }
}

EMSCRIPTEN_KEEPALIVE void orchard_web_store_answer(int confirm) {
    if (webHost) {
        webHost->storeAnswered(confirm != 0);
    }
}
}

int main() {
    desktop::Options options;
    int width = web::page::viewportPixelWidth();
    int height = web::page::viewportPixelHeight();
    if (width > height) {
        // A landscape start keeps the phone's portrait picture, letterboxed.
        width = height * 9 / 16;
    }
    options.frameWidth = std::max(width, 180);
    options.frameHeight = std::max(height, 320);
    options.frameGiven = true;
    options.language = web::page::language();
    options.dataDir = web::page::dataFolder();
    options.assetDir = "/assets";
    options.replay = web::page::replayFile();
    engine::setBundledFonts({{"/fonts/orchard-sans.otf", 0}});

    session = std::make_unique<desktop::GameSession>(options);
    webHost = std::make_unique<web::WebHost>(session->host(), session->purchases());
    if (const std::optional<int> refused = session->start()) {
        web::page::ended(*refused);
        return *refused;
    }
    running = true;
    dataWatch.changed();
    web::page::started();
    // Zero frames a second: the browser's animation frames pace the loop.
    emscripten_set_main_loop(pass, 0, 0);
    return 0;
}
