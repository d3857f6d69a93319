/*
 * Plays the mobile host for the game on a desktop. The game's calls come in through lookUp and
 * invoke, and the handlers registered in the constructor change the leaderboards, the video and
 * advert state, or the list of open forms. Time moves only through update, which runs the video
 * load and the countdown on screen and sends the outcome back to the game as event codes. The
 * forms share one layer on the running scene, and touches and keys on it end in choose, which acts
 * on the current form.
 */
#include "desktop/standins/HostStandIn.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include "desktop/standins/FormLook.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/Texture.h"
#include "engine/store/FileLookup.h"
#include "platform/HostEntryPoints.h"

namespace desktop {
namespace {

void note(const std::string& message) {
    engine::log(engine::LogLevel::Info, "host", message);
}

// Codes sent from here: 3 for a loaded video, 2 for none available, 4 when a video or advert
// appears, 5 then 1 for a video watched to the end, and 0 for a video closed early or any full
// advert closed.
void sendVideoEvent(std::int32_t code) {
    Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionVideoEvent(nullptr, nullptr, code);
}

bool sdlOpenUrl(const std::string& url) {
    return SDL_OpenURL(url.c_str()) == 0;
}

bool sdlClipboard(const std::string& text) {
    // SDL's clipboard belongs to its video subsystem, so a run without a window reports failure
    // here and the share sheet says there is no clipboard.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    return SDL_SetClipboardText(text.c_str()) == 0;
}

// Relies on the method's signature having a string at position i; std::get throws when the value
// is of another type.
const std::string& text(std::span<const platform::HostValue> arguments, std::size_t i) {
    return std::get<std::string>(arguments[i]);
}

constexpr float kSheetHalfWidth = 300.0f;
constexpr float kButtonHeight = 84.0f;
// Room for the share picture on the sheet.
constexpr float kPictureWidth = 300.0f;
constexpr float kPictureHeight = 420.0f;

using formlook::addLabel;

// The share picture as it is in the file now: read afresh, not through the picture cache,
// since every share writes it again under the same name.
engine::Sprite* sharePicture() {
    const std::string path =
        engine::files().writableFolder() + std::string(HostStandIn::kSharePicture);
    std::ifstream in(path, std::ios::binary);
    // With no file to read the result is null, and the share sheet writes "(no picture)" in its
    // place.
    if (!in) {
        return nullptr;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    engine::Texture* texture =
        engine::Texture::createWithImageData(bytes.data(), bytes.size(), path);
    return texture != nullptr ? engine::Sprite::createWithTexture(texture) : nullptr;
}

}  // namespace

// Takes the last web address out of the text and joins what stood around it. "Play ADDRESS now"
// gives the sentence "Play now" and the address; a text without an address comes back whole, with
// an empty second part.
std::pair<std::string, std::string> HostStandIn::splitShareText(const std::string& text) {
    std::size_t at = text.rfind("https://");
    if (at == std::string::npos) {
        at = text.rfind("http://");
    }
    if (at == std::string::npos) {
        return {text, {}};
    }
    std::string sentence = text.substr(0, at);
    // Spaces before the address go, because the words after it are added with their own leading
    // space; otherwise two would meet.
    while (!sentence.empty() && sentence.back() == ' ') {
        sentence.pop_back();
    }
    std::size_t end = text.find(' ', at);
    // Only a space ends the address; without one it runs to the end of the text.
    std::string address = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end != std::string::npos) {
        // words after the address go back with the rest
        sentence += text.substr(end);
    }
    return {sentence, address};
}

// The handlers capture this, so the object must stay at the same address for as long as its
// methods can be invoked. Each is stored under its name and signature together.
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
        openForm(Form::Leaderboards);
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
        // Each board keeps its best score: the first report is stored as it is, and 90 after 120
        // leaves 120.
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
        // Only Ready counts as loaded; a video still loading or already on screen gives 0.
        return platform::HostResult{std::int32_t{video_ == Video::Ready ? 1 : 0}};
    });
    addMethod("showFullAd", "()V", [this](Arguments) {
        showFullAdvert();
        return platform::HostResult{};
    });
    addMethod("showExit", "()V", [this](Arguments) {
        if (exitDialogOpen_) {
            return platform::HostResult{};
        }
        // The dialog never opens on top of another form. The request is dropped, not queued, so
        // the game has to ask again.
        if (!forms_.empty()) {
            note("exit dialog requested while something is on screen; ignored");
            return platform::HostResult{};
        }
        exitDialogOpen_ = true;
        note("exit dialog: quit the game?");
        openForm(Form::ExitDialog);
        return platform::HostResult{};
    });
    addMethod("openURL", "(Ljava/lang/String;)V", [this](Arguments arguments) {
        const std::string& url = text(arguments, 0);
        if (!url.starts_with("https://") && !url.starts_with("http://")) {
            engine::log(engine::LogLevel::Warning, "host",
                        "openURL: \"" + url + "\" is not a web address; not opened");
            return platform::HostResult{};
        }
        // The address is recorded before the attempt, so openedUrls_ also holds those that could
        // not be opened.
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
        // A sharer, when set, takes the text in place of both the clipboard and the sheet.
        if (sharer_) {
            note("share: \"" + lastShared_ + "\"");
            sharer_(lastShared_);
            return platform::HostResult{};
        }
        clipboardTaken_ = clipboard_ && clipboard_(lastShared_);
        note("share: \"" + lastShared_ + "\"" +
             (clipboardTaken_ ? " (copied to the clipboard)" : " (no clipboard to copy it to)"));
        dropForm(Form::Share);  // a new share replaces the sheet with its new picture
        // Without the drop above, openForm would find the form already listed and the sheet
        // already drawn would stay as it was.
        openForm(Form::Share);
        return platform::HostResult{};
    });
}

// The layer's listeners call back into this object, so the layer must leave the scene before the
// object is gone.
HostStandIn::~HostStandIn() {
    if (layer_) {
        layer_->removeFromParent();
    }
}

void HostStandIn::addMethod(std::string name, std::string signature, Handler handler) {
    // Adding the same name and signature again replaces the earlier handler.
    methods_[name + signature] = std::move(handler);
}

void HostStandIn::setLanguage(std::string_view language) {
    // The match is exact: "zh" is taken, while a longer tag such as "zh-CN" falls through to
    // English with a warning.
    if (language == "zh" || language == "en") {
        language_ = std::string(language);
        return;
    }
    engine::log(engine::LogLevel::Warning, "host",
                "language \"" + std::string(language) + "\" is not offered; English is used");
    language_ = "en";
}

std::string HostStandIn::languageFromLocale() {
    // The first variable that is set and not empty decides, in the order POSIX gives them.
    // LC_ALL="C" with LANG="zh_CN.UTF-8" therefore gives "en".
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

// The class name is checked only here; invoke goes by name and signature alone.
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
        // An empty optional means there is no such method, unlike a void method, which returns an
        // empty HostResult.
        return std::nullopt;
    }
    return found->second(arguments);
}

// Starts the wait that update counts down; at its end the video becomes Ready, or None when videos
// are not available.
void HostStandIn::startVideoLoad() {
    video_ = Video::Loading;
    loadLeft_ = kVideoLoadSeconds;
}

// A request shows a video only in the Ready state. From None it merely starts a load, so the game
// has to ask again after event 3.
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
    // The loaded video stays Ready here and can be shown once the advert has closed.
    if (overlay_ != Overlay::None) {
        note("reward video requested while an advert is on screen; ignored");
        return;
    }
    // The state is set before event 4 goes out, so a call the game makes while handling it already
    // finds the video showing.
    video_ = Video::Showing;
    overlay_ = Overlay::Video;
    overlayLeft_ = kVideoSeconds;
    note("reward video showing (event 4)");
    sendVideoEvent(4);
    openForm(Form::Video);
}

void HostStandIn::showFullAdvert() {
    // Counts every request, including those refused below.
    ++fullAdvertRequests_;
    if (!fullAdverts_) {
        note("full-screen advert requested; the desktop shows none (--adverts shows one)");
        return;
    }
    if (overlay_ != Overlay::None) {
        note("full-screen advert requested while something is on screen; ignored");
        return;
    }
    overlay_ = Overlay::FullAdvert;
    overlayLeft_ = kFullAdvertSeconds;
    note("full-screen advert showing");
    sendVideoEvent(4);
    openForm(Form::FullAdvert);
}

// Ends the video or advert on screen; finished tells whether its time ran out, which matters only
// to the reward video.
void HostStandIn::closeOverlay(bool finished) {
    // The kind is kept in a local because overlay_ is cleared before the events go out; the game
    // then finds no overlay while it handles them.
    const Overlay closing = overlay_;
    overlay_ = Overlay::None;
    dropForm(closing == Overlay::Video ? Form::Video : Form::FullAdvert);
    if (closing == Overlay::Video) {
        if (videoScreen_) {
            // 0 tells the separate video screen that the video is over; while one runs it is given
            // 1 or more.
            videoScreen_(0);
        }
        if (finished) {
            note("reward video watched to the end (events 5, 1)");
            sendVideoEvent(5);
            sendVideoEvent(1);
        } else {
            note("reward video closed early; no reward (event 0)");
            sendVideoEvent(0);
        }
        // Loading the next video starts after the events, so video_ is still Showing while they
        // are handled and a request for another made then is ignored.
        startVideoLoad();
    } else if (closing == Overlay::FullAdvert) {
        note("full-screen advert closed");
        sendVideoEvent(0);
    }
}

void HostStandIn::update(double seconds) {
    // Keys are acted on here rather than in their listener. Only one is held: a second release
    // before the next update replaces the first. The exchange empties the slot before the key is
    // handled.
    if (const auto key = std::exchange(pendingKey_, std::nullopt)) {
        onKey(*key);
    }
    // Runs on every update, even one with no time passed, so that open forms move to a new scene
    // soon after it replaces the old one.
    showForms();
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
                // Back to None, so that the next request starts another load.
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
        } else if (secondsLeft() != countdownShown_) {
            // The number is refreshed only when the whole second changes: going from 4.01 to 3.99
            // seconds left turns 5 into 4, while 4.9 to 4.2 changes nothing.
            countdownShown_ = secondsLeft();
            // Null when the separate video screen draws the countdown, as drawForm then makes no
            // label.
            if (countdown_ != nullptr) {
                countdown_->setString(std::to_string(countdownShown_));
            }
            if (videoScreen_ && overlay_ == Overlay::Video) {
                videoScreen_(countdownShown_);
            }
        }
    }
}

// Closes the overlay before its time is up, so a reward video sends event 0 and gives no reward.
void HostStandIn::dismissOverlay() {
    if (overlay_ != Overlay::None) {
        closeOverlay(false);
    }
}

void HostStandIn::answerExitDialog(bool quit) {
    if (!exitDialogOpen_) {
        return;
    }
    // The flag and the form are cleared first, so the dialog is already closed when the game
    // receives the quit call.
    exitDialogOpen_ = false;
    dropForm(Form::ExitDialog);
    if (quit) {
        note("exit dialog: quitting");
        Java_com_Tarnwick_tools_TarnwickJavaBridge_callFunctionQuit(nullptr, nullptr);
    }
}

void HostStandIn::closeForm(Form form) {
    // Other forms are ignored: an overlay has to close through closeOverlay, which sends its
    // events, and the exit dialog through answerExitDialog, which clears its flag.
    if (form == Form::Leaderboards || form == Form::Share) {
        dropForm(form);
    }
}

// Tells how long a caller may wait before update has something to do: 0 with a key pending,
// infinity when nothing is timed.
double HostStandIn::secondsUntilDue() const {
    if (pendingKey_) {
        return 0.0;
    }
    double due = std::numeric_limits<double>::infinity();
    if (video_ == Video::Loading) {
        due = std::max(0.0, loadLeft_);
    }
    if (overlay_ != Overlay::None) {
        // Time until the shown number changes: with 4.3 seconds left it is 4.3 - 4 = 0.3, and with
        // exactly 4.0 it is 1.0.
        const double nextSecond = overlayLeft_ - (std::ceil(overlayLeft_) - 1.0);
        due = std::min(due, std::max(0.0, std::min(overlayLeft_, nextSecond)));
    }
    return due;
}

int HostStandIn::secondsLeft() const {
    // Rounded up, so the last part of a second still shows 1 and not 0.
    return overlay_ == Overlay::None ? 0 : static_cast<int>(std::ceil(overlayLeft_));
}

std::string HostStandIn::words(const char* english, const char* chinese) const {
    return language_ == "zh" ? chinese : english;
}

void HostStandIn::openForm(Form form) {
    // A form is listed at most once, so asking for an open one adds no second entry.
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) {
        forms_.push_back(form);
    }
    showForms();
}

void HostStandIn::dropForm(Form form) {
    const auto found = std::find(forms_.begin(), forms_.end(), form);
    if (found != forms_.end()) {
        forms_.erase(found);
        showForms();
    }
}

// Brings the layer in line with forms_: it is removed when nothing is open, made anew when the
// scene has changed, redrawn when another form is current, and otherwise left alone.
void HostStandIn::showForms() {
    engine::Scene* scene = engine::director().getRunningScene();
    // With no running scene the layer goes but forms_ stays, so the forms come back on the first
    // update after a scene is running.
    if (forms_.empty() || scene == nullptr) {
        if (layer_) {
            layer_->removeFromParent();
            layer_ = nullptr;
        }
        // The label is a child of the layer and the buttons describe places on it, so neither may
        // outlast it.
        countdown_ = nullptr;
        buttons_.clear();
        return;
    }
    // A layer and listeners of its own for every scene: a scene replaced or a director
    // started afresh takes the old listeners with it.
    const bool onScene = layer_ && layer_->getParent() == scene;
    if (!onScene) {
        if (layer_) {
            layer_->removeFromParent();
        }
        layer_ = engine::Layer::create();
        scene->addChild(layer_.get(), kScreenZOrder);
        engine::EventDispatcher& events = engine::director().eventDispatcher();
        touches_ = engine::TouchListener::create();
        touches_->setSwallowTouches(true);
        // Every touch is claimed, and swallowed, so one that lands beside the buttons does not
        // reach the game below.
        touches_->onTouchBegan = [](engine::Touch*) { return true; };
        touches_->onTouchEnded = [this](engine::Touch* touch) {
            // As on any button, the finger must go down and come up on it: a swipe that
            // merely ends on "Quit" quits nothing.
            const engine::Vec2 from = layer_->convertToNodeSpace(touch->getStartLocation());
            // Both ends of the touch are turned into the layer's own coordinates, in which the
            // button centres are stored.
            const engine::Vec2 at = layer_->convertToNodeSpace(touch->getLocation());
            for (const Button& button : buttons_) {
                const auto inside = [&](engine::Vec2 point) {
                    return std::fabs(point.x - button.centre.x) <= button.half.width &&
                           std::fabs(point.y - button.centre.y) <= button.half.height;
                };
                if (inside(from) && inside(at)) {
                    // Choosing can close or redraw the form, which clears buttons_ during this
                    // loop; the return must follow at once, before the loop touches the list
                    // again.
                    choose(button.choice);
                    return;
                }
            }
        };
        events.addListener(touches_.get(), layer_.get());
        keys_ = engine::KeyListener::create();
        keys_->onKeyReleased = [this](engine::KeyCode key) { pendingKey_ = key; };
        events.addListener(keys_.get(), layer_.get());
    } else if (layer_->getName() == std::to_string(static_cast<int>(form()))) {
        return;  // already drawn
    }
    drawForm(form());
}

void HostStandIn::addButton(Choice choice, const std::string& caption, engine::Vec2 centre,
                            float width) {
    // Half sizes serve the touch test: a button 240 wide takes touches up to 120 either side of
    // its centre, and 42 above and below.
    const engine::Size half{width / 2, kButtonHeight / 2};
    const formlook::ButtonLook look = choice == Choice::Quit    ? formlook::ButtonLook::Stop
                                      : choice == Choice::Close ? formlook::ButtonLook::Quiet
                                                                : formlook::ButtonLook::Go;
    formlook::addButtonFace(layer_.get(), look, centre, {width, kButtonHeight});
    // the face's lower edge is its side: the caption sits on the top
    formlook::addLine(layer_.get(), caption, 34.0f, formlook::kLightInk, {centre.x, centre.y + 4},
                      width - 40.0f);
    buttons_.push_back({choice, centre, half});
}

void HostStandIn::drawForm(Form form) {
    engine::Layer* layer = layer_.get();
    layer->removeAllChildren();
    // The name records which form is drawn; showForms compares it to skip needless redraws.
    layer->setName(std::to_string(static_cast<int>(form)));
    countdown_ = nullptr;
    // No real countdown gives -1, so it cannot be mistaken for a number already shown.
    countdownShown_ = -1;
    buttons_.clear();
    const engine::Size size = engine::director().getVisibleSize();
    layer->setPosition(engine::director().getVisibleOrigin());
    layer->setContentSize(size);
    const float middle = size.width / 2;
    if (form == Form::Video && videoScreen_) {
        // Drawn by the screen of its own; the layer only holds the touches and the keys.
        countdownShown_ = secondsLeft();
        // No buttons are listed in this case, so touches on the layer choose nothing, but Back and
        // Return still close the video.
        videoScreen_(countdownShown_);
        return;
    }
    const bool covering = form == Form::Video || form == Form::FullAdvert;
    auto* veil = engine::LayerColor::create(covering ? formlook::kCover : formlook::kVeil,
                                            size.width, size.height);
    // The veil lies lowest at -10 and the sheet's card at -5, below button faces at 0 and labels
    // at 1.
    layer->addChild(veil, -10);

    if (covering) {
        const bool video = form == Form::Video;
        const float screenY = size.height * 0.55f;
        addLabel(layer, video ? words("Reward video", "奖励视频") : words("Advert", "广告"), 44.0f,
                 formlook::kLightInk, {middle, size.height * 0.78f});
        formlook::addCard(layer, {middle, screenY}, {520, 360});
        countdownShown_ = secondsLeft();
        countdown_ = addLabel(layer, std::to_string(countdownShown_), 160.0f, formlook::kInk,
                              {middle, screenY});
        if (countdown_ != nullptr) {
            countdown_->setName("countdown");
        }
        addLabel(layer,
                 video ? words("Watch to the end for your reward", "看完视频即可获得奖励")
                       : words("The game goes on when the advert ends", "广告结束后继续游戏"),
                 32.0f, formlook::kLightInk, {middle, size.height * 0.36f}, 2 * kSheetHalfWidth);
        addButton(Choice::Close,
                  video ? words("Close (no reward)", "关闭（无奖励）") : words("Close", "关闭"),
                  {middle, size.height * 0.22f}, 380.0f);
        return;
    }

    // A card rising from the bottom of the screen, where phones show their own sheets.
    float top = 0.0f;
    const float textWidth = 2 * kSheetHalfWidth - 80;
    // Sets top, from which the title and rows are measured, so it must be called before them. A
    // height of 350 puts the card from 30 to 380, and a title 80 below the top at 300.
    const auto sheet = [&](float height) {
        formlook::addCard(layer, {middle, height / 2 + 30}, {2 * kSheetHalfWidth, height}, -5);
        top = height + 30;
    };
    const auto title = [&](const std::string& words, float below) {
        formlook::addLine(layer, words, 44.0f, formlook::kInk, {middle, top - below}, textWidth);
    };
    if (form == Form::ExitDialog) {
        sheet(350.0f);
        title(words("Quit Orchard Tiles?", "退出果园连连看？"), 80);
        addLabel(layer, words("Your progress is saved.", "游戏进度已保存。"), 30.0f,
                 formlook::kQuietInk, {middle, top - 150}, textWidth);
        // Centres 130 either side of the middle with widths of 240 leave a gap of 20 between the
        // two buttons.
        addButton(Choice::Stay, words("Keep playing", "继续游戏"), {middle - 130, 120}, 240.0f);
        addButton(Choice::Quit, words("Quit", "退出"), {middle + 130, 120}, 240.0f);
        return;
    }
    if (form == Form::Leaderboards) {
        // An empty table still gets one row, for the "No scores yet" line. Three boards make 210,
        // so the card is 490 high and the rows stand at 370, 300 and 230.
        const float rowsHeight =
            70.0f * static_cast<float>(std::max<std::size_t>(1, leaderboards_.size()));
        sheet(280.0f + rowsHeight);
        title(words("Leaderboards", "排行榜"), 70);
        float y = top - 150;
        if (leaderboards_.empty()) {
            addLabel(layer, words("No scores yet", "还没有成绩"), 32.0f, formlook::kQuietInk,
                     {middle, y});
        }
        for (const auto& [board, score] : leaderboards_) {
            const std::string name = board == "T_MStars" ? words("Stars", "星星总数") : board;
            formlook::addLine(layer, name, 34.0f, formlook::kInk, {middle - 130, y}, 300.0f);
            addLabel(layer, std::to_string(score), 40.0f, formlook::kAccentInk, {middle + 170, y});
            y -= 70.0f;
        }
        addButton(Choice::Close, words("Close", "关闭"), {middle, 110}, 300.0f);
        return;
    }
    // The share sheet: the picture, the text, and where the text went.
    sheet(std::min(size.height - 120.0f, kPictureHeight + 500.0f));
    title(words("Share", "分享"), 65);
    float pictureBottom = top - 110;
    if (engine::Sprite* picture = sharePicture()) {
        const engine::Size own = picture->getContentSize();
        // The tighter limit wins, and 1 keeps small pictures from being enlarged. A 600 by 1200
        // picture gets min(0.5, 0.35, 1) = 0.35 and is drawn 210 by 420.
        const float scale =
            std::min({kPictureWidth / own.width, kPictureHeight / own.height, 1.0f});
        picture->setScale(scale);
        picture->setName("picture");
        picture->setPosition(middle, top - 110 - own.height * scale / 2);
        layer->addChild(picture);
        pictureBottom = top - 110 - own.height * scale;
    } else {
        addLabel(layer, words("(no picture)", "（没有图片）"), 28.0f, formlook::kQuietInk,
                 {middle, top - 150});
        pictureBottom = top - 180;
    }
    // The words wrap between words; the address goes on a line of its own, whole.
    const auto [sentence, address] = splitShareText(lastShared_);
    // The sentence is centred 50 above this line when an address fills it, and only 20 above when
    // there is none.
    const float addressY = pictureBottom - 150;
    if (engine::Label* shared =
            addLabel(layer, sentence, 26.0f, formlook::kInk,
                     {middle, address.empty() ? addressY + 20 : addressY + 50}, textWidth)) {
        shared->setName("text");
    }
    if (!address.empty()) {
        if (engine::Label* line = formlook::addLine(layer, address, 24.0f, formlook::kAccentInk,
                                                    {middle, addressY}, 2 * kSheetHalfWidth - 50)) {
            line->setName("address");
        }
    }
    addLabel(layer,
             clipboardTaken_ ? words("Copied to the clipboard", "已复制到剪贴板")
                             : words("No clipboard to copy it to", "无法复制到剪贴板"),
             26.0f, formlook::kQuietInk, {middle, 190});
    addButton(Choice::Close, words("Close", "关闭"), {middle, 110}, 300.0f);
}

// Gives the button's centre in world coordinates, or nothing when the form now drawn has no button
// for that choice.
std::optional<engine::Vec2> HostStandIn::choicePosition(Choice choice) const {
    for (const Button& button : buttons_) {
        if (button.choice == choice && layer_) {
            return layer_->convertToWorldSpace(button.centre);
        }
    }
    return std::nullopt;
}

// What a choice means depends on the current form. Any choice closes an overlay early, a
// leaderboard or a share sheet; on the exit dialog everything except Quit keeps the game running.
void HostStandIn::choose(Choice choice) {
    switch (form()) {
        case Form::Video:
        case Form::FullAdvert:
            dismissOverlay();
            break;
        case Form::ExitDialog:
            answerExitDialog(choice == Choice::Quit);
            break;
        case Form::Leaderboards:
        case Form::Share:
            closeForm(form());
            break;
        case Form::None:
            break;
    }
}

void HostStandIn::onKey(engine::KeyCode key) {
    if (key == engine::KeyCode::Back || key == engine::KeyCode::Backspace) {
        // Stay does for every form: it declines the exit dialog and closes the others. With no
        // form open, choose does nothing.
        choose(Choice::Stay);
    } else if (key == engine::KeyCode::Return && form() == Form::ExitDialog) {
        // Return accepts the exit dialog, and so quits, while on other forms it only closes them.
        choose(Choice::Quit);
    } else if (key == engine::KeyCode::Return && form() != Form::None) {
        choose(Choice::Close);
    }
}

}  // namespace desktop
