#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "platform/HostCalls.h"

namespace engine {
class Label;
class Layer;
}  // namespace engine

namespace desktop {

// The host half of the app on the desktop: answers every static method of the host
// class the game calls, and calls back only through the two exported entry points.
// Every call also writes one log line.
//
// Videos and adverts run on the time handed to update():
// - showRewardAd with no video loaded starts a load; after kVideoLoadSeconds it sends 3
//   (loaded), or 2 (load request ended) when videos are unavailable.
// - showRewardAd with a video loaded shows it and sends 4 (showing); watched to the end
//   (kVideoSeconds) it sends 5 (reward) then 1 (ended); dismissed early it sends 0 and no
//   reward. Either way the next video starts loading.
// - showFullAd shows an advert only when full-screen adverts are switched on
//   (setFullAdverts; the desktop has no advert network, so they are off unless asked for):
//   4, then 0 when it ends (kFullAdvertSeconds) or is dismissed. Switched off, the request
//   is logged and answered with nothing, as a host without an advert to show does.
//
// What the host shows stands on the running scene as a full-window layer above everything
// (kScreenZOrder), moved along when the scene changes: the video or advert with its
// countdown and close button, the leaderboards with the reported scores, the share sheet
// with its text and the share picture, the exit dialog. While one shows it takes every
// touch; Back closes it (in the exit dialog: stays) and Return answers the exit dialog with
// quit. A key is acted on at the next update(), so that the game, which hears the same key
// release, finds the form still open and asks nothing new of the host.
class HostStandIn final : public platform::HostCalls {
public:
    static constexpr std::string_view kClassName = "com/Tarnwick/tools/utils";
    static constexpr double kVideoLoadSeconds = 1.0;
    static constexpr double kVideoSeconds = 5.0;
    static constexpr double kFullAdvertSeconds = 3.0;

    static constexpr int kScreenZOrder = 1 << 30;
    // The picture the share sheet shows, in the writable folder, as the game saves it.
    static constexpr std::string_view kSharePicture = "share.jpg";

    enum class Overlay { None, FullAdvert, Video };
    // What the host shows, the topmost taking the input.
    enum class Form { None, FullAdvert, Video, Leaderboards, Share, ExitDialog };
    // The buttons of the forms.
    enum class Choice { Close, Quit, Stay };

    HostStandIn();
    ~HostStandIn() override;
    HostStandIn(const HostStandIn&) = delete;
    HostStandIn& operator=(const HostStandIn&) = delete;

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
    // Whether showFullAd shows the stand-in's advert (not by default).
    void setFullAdverts(bool shown) { fullAdverts_ = shown; }
    // Where the reward video shows when not on the running scene (the page's overlay over
    // the canvas): told the whole seconds left whenever they change, and 0 once it closes.
    // The stand-in still takes every touch and the back key while the video runs.
    void setVideoScreen(std::function<void(int secondsLeft)> screen) {
        videoScreen_ = std::move(screen);
    }
    // Who shares instead of the clipboard and the in-game sheet (the page's share): handed
    // the share text; the share picture is in the writable folder.
    void setSharer(std::function<void(const std::string& text)> sharer) {
        sharer_ = std::move(sharer);
    }

    // Advances adverts and videos, acts on a key and keeps the forms on the running
    // scene; the shell calls it every pass of its loop.
    void update(double seconds);
    // How long update() may go uncalled before it has something to do: 0 with a key to act
    // on, the time to a video's load or to an overlay's next countdown second or end, and
    // infinity when nothing runs on time.
    double secondsUntilDue() const;
    // The player closes what covers the game.
    void dismissOverlay();
    Overlay overlay() const { return overlay_; }
    bool videoLoaded() const { return video_ == Video::Ready; }

    bool exitDialogOpen() const { return exitDialogOpen_; }
    // Quitting sends the quit call-back; staying just closes the dialog.
    void answerExitDialog(bool quit);
    // Closes the leaderboards or the share sheet.
    void closeForm(Form form);

    // The form on top (None when nothing shows), where a tap takes one of its buttons (in
    // the running scene's space; none when it has no such button), and the layer they
    // stand on while it is on the running scene.
    Form form() const { return forms_.empty() ? Form::None : forms_.back(); }
    std::optional<engine::Vec2> choicePosition(Choice choice) const;
    engine::Layer* screenLayer() const { return layer_.get(); }
    // Whole seconds left of the video or advert, as its countdown shows them.
    int secondsLeft() const;

    // What the host was asked, for the shell's on-screen forms and for tests.
    const std::map<std::string, std::int32_t>& leaderboards() const { return leaderboards_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    const std::string& lastShared() const { return lastShared_; }
    // The share text as the sheet shows it: the words, and the web address on a line of
    // its own (empty when there is none).
    static std::pair<std::string, std::string> splitShareText(const std::string& text);
    int bannerRequests() const { return bannerRequests_; }
    int fullAdvertRequests() const { return fullAdvertRequests_; }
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

    struct Button {
        Choice choice;
        engine::Vec2 centre;  // in the layer's space
        engine::Size half;
    };
    void openForm(Form form);
    void dropForm(Form form);
    // Puts the forms on the running scene (or takes them off) and redraws them.
    void showForms();
    void drawForm(Form form);
    void addButton(Choice choice, const std::string& caption, engine::Vec2 centre, float width);
    void choose(Choice choice);
    void onKey(engine::KeyCode key);
    std::string words(const char* english, const char* chinese) const;

    std::map<std::string, Handler> methods_;  // by name + signature
    std::string language_ = "en";
    std::function<bool(const std::string&)> urlOpener_;
    std::function<bool(const std::string&)> clipboard_;
    bool videosAvailable_ = true;
    bool fullAdverts_ = false;
    int fullAdvertRequests_ = 0;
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
    bool clipboardTaken_ = false;
    std::function<void(int)> videoScreen_;
    std::function<void(const std::string&)> sharer_;

    std::vector<Form> forms_;  // in the order they opened
    engine::RefPtr<engine::Layer> layer_;
    engine::RefPtr<engine::TouchListener> touches_;
    engine::RefPtr<engine::KeyListener> keys_;
    engine::Label* countdown_ = nullptr;  // a child of layer_
    int countdownShown_ = -1;
    std::vector<Button> buttons_;
    std::optional<engine::KeyCode> pendingKey_;
};

}  // namespace desktop
