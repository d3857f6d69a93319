/*
 * Turns the game's requests into calls on static methods of one host class, and purchases into
 * calls on the purchase service. Each host request packs its arguments, names the method with its
 * signature, and goes through a helper that looks the method up and calls it. No state is kept
 * between calls. Requests without a result drop any failure, while questions replace a missing
 * answer with a fixed default. The screen test asks neither service and works from the current
 * screen's sizes.
 */
#include "platform/GlobalPlatform.h"

#include <array>
#include <cmath>

#include "platform/BridgeSettings.h"
#include "platform/HostCalls.h"
#include "platform/PurchaseService.h"
#include "platform/ScreenSource.h"

namespace {

using platform::HostValue;

// Looks the method up (every time: the host may change under us) and calls it.
// `call` receives the host and the method; nullopt when the lookup fails.
template <class Call>
auto withHostMethod(std::string_view name, std::string_view signature, Call&& call)
    -> std::optional<decltype(call(platform::hostCalls(), std::declval<platform::HostMethod&>()))> {
    platform::HostCalls& host = platform::hostCalls();
    auto method = host.findStaticMethod(BridgeSettings::kHostClass, name, signature);
    if (!method) {
        return std::nullopt;
    }
    // The callback's own result is wrapped once more, so a failed lookup can be told from a call
    // that was made and gave nothing.
    return call(host, *method);
}

// Whether the call worked is not passed on. The arguments are only viewed, so the caller's array
// has to live until this returns.
void callHostVoid(std::string_view name, std::string_view signature,
                  std::span<const HostValue> arguments = {}) {
    withHostMethod(name, signature, [&](platform::HostCalls& host, platform::HostMethod& method) {
        return host.callVoid(method, arguments);
    });
}

std::optional<std::int32_t> callHostInt(std::string_view name, std::string_view signature) {
    auto answer = withHostMethod(name, signature,
                                 [](platform::HostCalls& host, platform::HostMethod& method) {
                                     return host.callInt(method);
                                 });
    // Flattens two levels of optional: the outer one is empty when the method wasn't found, the
    // inner one when the call gave no usable answer.
    return answer ? *answer : std::nullopt;
}

}  // namespace

void GlobalPlatform::playAd(bool flag) {
    // The value must be a real bool to fit the Z in the signature; an int would be refused before
    // the call.
    const std::array<HostValue, 1> arguments{flag};
    callHostVoid("playAd", "(Z)V", arguments);
}

bool GlobalPlatform::isZh() {
    // The host answers with an int, and anything but 0 means yes.
    const auto answer = callHostInt("isZh", "()I");
    return answer ? *answer != 0 : true;
}

void GlobalPlatform::showLeaderboards() {
    callHostVoid("showLeaderboards", "()V");
}

void GlobalPlatform::reportScore(const std::string& name, std::int32_t score) {
    // The order and exact types must match the signature, string first and 32-bit int second, as
    // they are compared position by position.
    const std::array<HostValue, 2> arguments{name, score};
    callHostVoid("reportScore", "(Ljava/lang/String;I)V", arguments);
}

void GlobalPlatform::showVedioAd() {
    // The host's method has a different name from this one; so does the one behind isVedioAdReady.
    // Renaming on this side must leave these strings alone.
    callHostVoid("showRewardAd", "()V");
}

bool GlobalPlatform::isVedioAdReady() {
    const auto answer = callHostInt("isVideoAdLoaded", "()I");
    return answer ? *answer != 0 : false;
}

void GlobalPlatform::showFullAd() {
    callHostVoid("showFullAd", "()V");
}

void GlobalPlatform::showExit() {
    callHostVoid("showExit", "()V");
}

void GlobalPlatform::openURL(const std::string& url) {
    const std::array<HostValue, 1> arguments{url};
    callHostVoid("openURL", "(Ljava/lang/String;)V", arguments);
}

// Takes the same path as any other address, so a missing openURL method on the host makes this do
// nothing too.
void GlobalPlatform::openAnotherGameInThisApp() {
    openURL(std::string(BridgeSettings::kPartnerGameStorePage));
}

void GlobalPlatform::jumpToCommentArea() {
    openURL(std::string(BridgeSettings::kThisGameStorePage));
}

// Joins the pieces without adding spaces: the lead-in ends with one and the tail begins and ends
// with one. The score goes in unchanged, so "1200" appears just like that.
std::string GlobalPlatform::shareText(const std::string& score) {
    std::string text(BridgeSettings::kShareLeadIn);
    text += score;
    text += BridgeSettings::kShareTail;
    text += BridgeSettings::kThisGameStorePage;
    return text;
}

void GlobalPlatform::share(std::int32_t /*kind*/, const std::string& score) {
    const std::array<HostValue, 1> arguments{shareText(score)};
    callHostVoid("share", "(Ljava/lang/String;)V", arguments);
}

std::optional<std::string_view> GlobalPlatform::productForPack(std::int32_t pack) {
    // The upper limit follows the product table, so its order is part of the contract: pack 3
    // reads entry 2. Checking for less than 1 first keeps pack - 1 from going negative before the
    // cast.
    if (pack < 1 || pack > static_cast<std::int32_t>(BridgeSettings::kGoldPackProducts.size())) {
        return std::nullopt;
    }
    return BridgeSettings::kGoldPackProducts[static_cast<std::size_t>(pack - 1)];
}

// An unknown pack ends here and never reaches the purchase service.
void GlobalPlatform::Buy(std::int32_t pack) {
    if (const auto product = productForPack(pack)) {
        platform::purchaseService().purchase(std::string(*product));
    }
}

// True for a tall frame or a narrow window. A 1125 by 2436 frame has a ratio of about 2.17 and
// passes at once; 1080 by 2160 gives 2.0 and falls through to the window test, where a width of
// 600 passes and 640 doesn't.
bool GlobalPlatform::isIphoneX() {
    const platform::ScreenSource& screen = platform::currentScreen();
    const platform::ScreenSize frame = screen.frameSize();
    // Single-precision ratio, compared in double; an empty or broken frame has no ratio.
    if (std::isfinite(frame.width) && std::isfinite(frame.height) && frame.width > 0.0F &&
        frame.height > 0.0F) {
        const float ratio = frame.height / frame.width;
        if (static_cast<double>(ratio) > 2.08) {
            return true;
        }
    }
    // The window width cut towards zero is at most 619, i.e. the width is below 620. An
    // unknown (non-positive or not finite) width does not count as a narrow window.
    const float width = screen.windowSize().width;
    return std::isfinite(width) && width > 0.0F && width < 620.0F;
}

// Level start, finish and failure are accepted and ignored; nothing is sent to the host.
void GlobalPlatform::startLevel(const std::string& /*level*/) {}

void GlobalPlatform::finishLevel(const std::string& /*level*/) {}

void GlobalPlatform::failLevel(const std::string& /*level*/) {}
