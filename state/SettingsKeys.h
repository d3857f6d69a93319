#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every key the game keeps in the settings store, with the default a read uses. All values
// are integers except the star string of a mode and the list of credited purchases.
namespace settings_keys {

// Sound switches: 1 = on, anything else = off.
inline constexpr char kSoundEffect[] = "soundeffect";
inline constexpr char kSoundMusic[] = "soundmusic";
inline constexpr int kSwitchOn = 1;

// 1 once the first-launch stock has been written.
inline constexpr char kFirstPlay[] = "FirstPlay";

// Gold and prop stock.
inline constexpr char kGold[] = "gold";
inline constexpr char kBombNum[] = "bombNum";
inline constexpr char kMirrorNum[] = "mirrorNum";
inline constexpr char kRefreshNum[] = "refreshNum";

// 1 after the first successful gold purchase (which is credited twice).
inline constexpr char kFirstPay[] = "FirstPay";
// The store's transaction identities of the purchases last credited, one a line, oldest
// first; saved with the gold they added, so a purchase the store reports again is not
// paid out twice. The store reports a purchase again only until the game finishes it,
// right after that save, so a short list is enough.
inline constexpr char kCreditedPurchases[] = "creditedPurchases";
inline constexpr std::size_t kCreditedPurchasesKept = 64;

// Star records of a mode: the total, and one digit per level ("everyPlayedStar_<mode>",
// the only string key). A mode never played reads as kStarRecordLength zero digits.
inline constexpr std::size_t kStarRecordLength = 500;
inline std::string playedStarKey(std::int32_t mode) {
    return "playedStar_" + std::to_string(mode);
}
inline std::string everyPlayedStarKey(std::int32_t mode) {
    return "everyPlayedStar_" + std::to_string(mode);
}
inline std::string defaultStarRecord() {
    return std::string(kStarRecordLength, '0');
}

// Best score of a level: "<mode>_<level>".
inline std::string highScoreKey(std::int32_t mode, std::int32_t level) {
    return std::to_string(mode) + "_" + std::to_string(level);
}

// A date stamp: full year, month 1 to 12, day 1 to 31 (each 0 when never written).
struct DateStampKeys {
    const char* year;
    const char* month;
    const char* day;
    // Written with the stamp: the gift count for the daily gift, always 0 for the others.
    const char* step;
};

// The daily gift, with the weekday of the last gift (0 = Sunday; -1 = never taken) and
// the gifts taken, counted 0 to 7 and back to 0.
inline constexpr DateStampKeys kSignIn{"signinyear", "signinmonth", "signinday", "signinStep"};
inline constexpr char kSignInWeek[] = "signinweek";
inline constexpr int kSignInWeekNever = -1;
// The rate prompt's last answer.
inline constexpr DateStampKeys kChoujiang{"choujiangyear", "choujiangmonth", "choujiangday",
                                          "choujiangstep"};
// The partner-game promotion's last answer.
inline constexpr DateStampKeys kJumpAds{"JumpAdsyear", "JumpAdsmonth", "JumpAdsday", "JumpAdsstep"};

// 1 after the level chooser has shown the help panel once.
inline constexpr char kFirstChoose[] = "FirstChoose";
// How often the promotion and the rate prompt were dismissed; kPromptNeverAgain stops them.
inline constexpr char kIsJumpToDrusset[] = "isJumpToDrusset";
inline constexpr char kIsRated[] = "isRated1.3";
inline constexpr int kPromptNeverAgain = 3;
// Reward videos started from the shop since the main menu last reset the count.
inline constexpr char kVedioWatchTime[] = "vedioWatchTime";

}  // namespace settings_keys
