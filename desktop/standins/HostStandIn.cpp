#include "desktop/standins/HostStandIn.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "platform/HostEntryPoints.h"

namespace desktop {
namespace {

void note(const std::string& message) {
    engine::log(engine::LogLevel::Info, "host", message);
}

void sendVideoEvent(std::int32_t code) {
    Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(nullptr, nullptr, code);
}

bool sdlOpenUrl(const std::string& url) {
    return SDL_OpenURL(url.c_str()) == 0;
}

bool sdlClipboard(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    return SDL_SetClipboardText(text.c_str()) == 0;
}

const std::string& text(std::span<const platform::HostValue> arguments, std::size_t i) {
    return std::get<std::string>(arguments[i]);
}

}  // namespace

HostStandIn::HostStandIn() : urlOpener_(sdlOpenUrl), clipboard_(sdlClipboard) {
    using Arguments = std::span<const platform::HostValue>;
    addMethod("playAd", "(Z)V", [this](Arguments) {
        ++bannerRequests_;
        note("advert banner requested");
        return platform::HostResult{};
    });
    addMethod("isZh", "()I", [this](Arguments) {
        return platform::HostResult{std::int32_t{language_ == "zh" ? 1 : 0}};
    });
    addMethod("showLeaderboards", "()V", [this](Arguments) {
        ++leaderboardViews_;
        std::string line = "leaderboards:";
        for (const auto& [name, score] : leaderboards_) {
            line += " " + name + "=" + std::to_string(score);
        }
        note(leaderboards_.empty() ? "leaderboards: no scores yet" : line);
        return platform::HostResult{};
    });
    addMethod("reportScore", "(Ljava/lang/String;I)V", [this](Arguments arguments) {
        const std::string& board = text(arguments, 0);
        const std::int32_t score = std::get<std::int32_t>(arguments[1]);
        auto [entry, added] = leaderboards_.try_emplace(board, score);
        if (!added) {
            entry->second = std::max(entry->second, score);
        }
        note("score " + std::to_string(score) + " reported to leaderboard \"" + board + "\"");
        return platform::HostResult{};
    });
    addMethod("showRewardAd", "()V", [this](Arguments) {
        showRewardVideo();
        return platform::HostResult{};
    });
    addMethod("isVideoAdLoaded", "()I", [this](Arguments) {
        return platform::HostResult{std::int32_t{video_ == Video::Ready ? 1 : 0}};
    });
    addMethod("showFullAd", "()V", [this](Arguments) {
        showFullAdvert();
        return platform::HostResult{};
    });
    addMethod("showExit", "()V", [this](Arguments) {
        exitDialogOpen_ = true;
        note("exit dialog: quit the game?");
        return platform::HostResult{};
    });
    addMethod("openURL", "(Ljava/lang/String;)V", [this](Arguments arguments) {
        const std::string& url = text(arguments, 0);
        if (!url.starts_with("https://") && !url.starts_with("http://")) {
            engine::log(engine::LogLevel::Warning, "host",
                        "openURL: \"" + url + "\" is not a web address; not opened");
            return platform::HostResult{};
        }
        openedUrls_.push_back(url);
        if (!urlOpener_ || !urlOpener_(url)) {
            engine::log(engine::LogLevel::Warning, "host",
                        "openURL: no way to open \"" + url + "\" on this desktop");
        } else {
            note("opened " + url);
        }
        return platform::HostResult{};
    });
    addMethod("share", "(Ljava/lang/String;)V", [this](Arguments arguments) {
        lastShared_ = text(arguments, 0);
        const bool copied = clipboard_ && clipboard_(lastShared_);
        note("share: \"" + lastShared_ + "\"" +
             (copied ? " (copied to the clipboard)" : " (no clipboard to copy it to)"));
        return platform::HostResult{};
    });
}

void HostStandIn::addMethod(std::string name, std::string signature, Handler handler) {
    methods_[name + signature] = std::move(handler);
}

void HostStandIn::setLanguage(std::string_view language) {
    if (language == "zh" || language == "en") {
        language_ = std::string(language);
        return;
    }
    engine::log(engine::LogLevel::Warning, "host",
                "language \"" + std::string(language) + "\" is not offered; English is used");
    language_ = "en";
}

std::string HostStandIn::languageFromLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("zh") ? "zh" : "en";
        }
    }
    return "en";
}

void HostStandIn::setUrlOpener(std::function<bool(const std::string&)> opener) {
    urlOpener_ = std::move(opener);
}

void HostStandIn::setClipboard(std::function<bool(const std::string&)> clipboard) {
    clipboard_ = std::move(clipboard);
}

bool HostStandIn::lookUp(platform::HostMethod& method) {
    if (method.className != kClassName) {
        engine::log(engine::LogLevel::Warning, "host",
                    "the desktop host has no class \"" + method.className + "\"");
        return false;
    }
    if (methods_.count(method.name + method.signature) == 0) {
        engine::log(engine::LogLevel::Warning, "host",
                    "the desktop host has no " +
                        platform::describeMethod(method.className, method.name, method.signature));
        return false;
    }
    return true;
}

std::optional<platform::HostResult> HostStandIn::invoke(
    const platform::HostMethod& method, std::span<const platform::HostValue> arguments) {
    auto found = methods_.find(method.name + method.signature);
    if (found == methods_.end()) {
        return std::nullopt;
    }
    return found->second(arguments);
}

void HostStandIn::startVideoLoad() {
    video_ = Video::Loading;
    loadLeft_ = kVideoLoadSeconds;
}

void HostStandIn::showRewardVideo() {
    switch (video_) {
        case Video::None:
            note("reward video requested; loading one");
            startVideoLoad();
            return;
        case Video::Loading:
            note("reward video requested; still loading");
            return;
        case Video::Showing:
            note("reward video requested while one is on screen; ignored");
            return;
        case Video::Ready:
            break;
    }
    if (overlay_ != Overlay::None) {
        note("reward video requested while an advert is on screen; ignored");
        return;
    }
    video_ = Video::Showing;
    overlay_ = Overlay::Video;
    overlayLeft_ = kVideoSeconds;
    note("reward video showing");
    sendVideoEvent(4);
}

void HostStandIn::showFullAdvert() {
    if (overlay_ != Overlay::None) {
        note("full-screen advert requested while something is on screen; ignored");
        return;
    }
    overlay_ = Overlay::FullAdvert;
    overlayLeft_ = kFullAdvertSeconds;
    note("full-screen advert showing");
    sendVideoEvent(4);
}

void HostStandIn::closeOverlay(bool finished) {
    const Overlay closing = overlay_;
    overlay_ = Overlay::None;
    if (closing == Overlay::Video) {
        if (finished) {
            note("reward video watched to the end");
            sendVideoEvent(5);
            sendVideoEvent(1);
        } else {
            note("reward video closed early; no reward");
            sendVideoEvent(0);
        }
        startVideoLoad();
    } else if (closing == Overlay::FullAdvert) {
        note("full-screen advert closed");
        sendVideoEvent(0);
    }
}

void HostStandIn::update(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return;
    }
    if (video_ == Video::Loading) {
        loadLeft_ -= seconds;
        if (loadLeft_ <= 0.0) {
            if (videosAvailable_) {
                video_ = Video::Ready;
                sendVideoEvent(3);
            } else {
                video_ = Video::None;
                note("no reward video available");
                sendVideoEvent(2);
            }
        }
    }
    if (overlay_ != Overlay::None) {
        overlayLeft_ -= seconds;
        if (overlayLeft_ <= 0.0) {
            closeOverlay(true);
        }
    }
}

void HostStandIn::dismissOverlay() {
    if (overlay_ != Overlay::None) {
        closeOverlay(false);
    }
}

void HostStandIn::answerExitDialog(bool quit) {
    if (!exitDialogOpen_) {
        return;
    }
    exitDialogOpen_ = false;
    if (quit) {
        note("exit dialog: quitting");
        Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionQuit(nullptr, nullptr);
    }
}

}  // namespace desktop
