#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostCalls.h"

namespace desktop {

// The host half of the app on the desktop: answers every static method of the host
// class the game calls, and calls back only through the two exported entry points.
// Where an on-screen form is still to come, a call writes one log line.
//
// Videos and adverts run on the time handed to update():
// - showRewardAd with no video loaded starts a load; after kVideoLoadSeconds it sends 3
//   (loaded), or 2 (load request ended) when videos are unavailable.
// - showRewardAd with a video loaded shows it and sends 4 (showing); watched to the end
//   (kVideoSeconds) it sends 5 (reward) then 1 (ended); dismissed early it sends 0 and no
//   reward. Either way the next video starts loading.
// - showFullAd shows an advert: 4, then 0 when it ends (kFullAdvertSeconds) or is dismissed.
class HostStandIn final : public platform::HostCalls {
public:
    static constexpr std::string_view kClassName = "com/Tarnwick/tools/utils";
    static constexpr double kVideoLoadSeconds = 1.0;
    static constexpr double kVideoSeconds = 5.0;
    static constexpr double kFullAdvertSeconds = 3.0;

    enum class Overlay { None, FullAdvert, Video };

    HostStandIn();

    // "zh" or "en" (from --lang, or languageFromLocale()); anything else is logged and
    // taken as "en".
    void setLanguage(std::string_view language);
    const std::string& language() const { return language_; }
    // "zh" when LC_ALL, LC_MESSAGES or LANG (the first one set) names a Chinese locale.
    static std::string languageFromLocale();

    // Both answer whether they managed. Defaults: SDL's URL opener and clipboard.
    void setUrlOpener(std::function<bool(const std::string&)> opener);
    void setClipboard(std::function<bool(const std::string&)> clipboard);
    // Whether video loads find a video (they do by default).
    void setVideosAvailable(bool available) { videosAvailable_ = available; }

    // Advances adverts and videos; the shell calls it every pass of its loop.
    void update(double seconds);
    // The player closes what covers the game.
    void dismissOverlay();
    Overlay overlay() const { return overlay_; }
    bool videoLoaded() const { return video_ == Video::Ready; }

    bool exitDialogOpen() const { return exitDialogOpen_; }
    // Quitting sends the quit call-back; staying just closes the dialog.
    void answerExitDialog(bool quit);

    // What the host was asked, for the shell's on-screen forms and for tests.
    const std::map<std::string, std::int32_t>& leaderboards() const { return leaderboards_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    const std::string& lastShared() const { return lastShared_; }
    int bannerRequests() const { return bannerRequests_; }
    int leaderboardViews() const { return leaderboardViews_; }

protected:
    bool lookUp(platform::HostMethod& method) override;
    std::optional<platform::HostResult> invoke(
        const platform::HostMethod& method,
        std::span<const platform::HostValue> arguments) override;

private:
    enum class Video { None, Loading, Ready, Showing };
    using Handler = std::function<platform::HostResult(std::span<const platform::HostValue>)>;

    void addMethod(std::string name, std::string signature, Handler handler);
    void showRewardVideo();
    void showFullAdvert();
    void startVideoLoad();
    void closeOverlay(bool finished);

    std::map<std::string, Handler> methods_;  // by name + signature
    std::string language_ = "en";
    std::function<bool(const std::string&)> urlOpener_;
    std::function<bool(const std::string&)> clipboard_;
    bool videosAvailable_ = true;
    Video video_ = Video::None;
    Overlay overlay_ = Overlay::None;
    double loadLeft_ = 0.0;
    double overlayLeft_ = 0.0;
    bool exitDialogOpen_ = false;
    std::map<std::string, std::int32_t> leaderboards_;
    std::vector<std::string> openedUrls_;
    std::string lastShared_;
    int bannerRequests_ = 0;
    int leaderboardViews_ = 0;
};

}  // namespace desktop
