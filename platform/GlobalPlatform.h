#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The game's one way to the host half of the app and to the in-app purchase service.
// Every operation is fire-and-forget: the host method is looked up afresh at each call,
// and when it is missing (or the host fails the call) the operation returns its default.
class GlobalPlatform {
public:
    static void playAd(bool flag);
    // True when the host's language is Chinese; true also when the host cannot say.
    static bool isZh();
    static void showLeaderboards();
    static void reportScore(const std::string& name, std::int32_t score);
    // Asks for a reward video; the outcome arrives only as video events.
    static void showVedioAd();
    // False when the host cannot say.
    static bool isVedioAdReady();
    static void showFullAd();
    static void showExit();
    static void openURL(const std::string& url);
    static void openAnotherGameInThisApp();
    static void jumpToCommentArea();
    // `kind` is accepted and ignored; `score` is the score as decimal text.
    static void share(std::int32_t kind, const std::string& score);
    // Packs 1 to 4; anything else does nothing. The result reaches the purchase listener.
    static void Buy(std::int32_t pack);
    static bool isIphoneX();
    static void startLevel(const std::string& level);
    static void finishLevel(const std::string& level);
    static void failLevel(const std::string& level);

    // The text `share` hands to the host.
    static std::string shareText(const std::string& score);
    // The product identifier of a gold pack, or nullopt outside 1 to 4.
    static std::optional<std::string_view> productForPack(std::int32_t pack);
};
