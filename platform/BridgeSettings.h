#pragma once

#include <array>
#include <string_view>

// Fixed settings of the host bridge. They ship with the build; there is no file to read.
struct BridgeSettings {
    static constexpr std::string_view kHostClass = "com/Tarnwick/tools/utils";

    static constexpr std::string_view kThisGameStorePage =
        "https://play.google.com/store/apps/details?id=com.quenbrook.orchardtiles";
    static constexpr std::string_view kPartnerGameStorePage =
        "https://play.google.com/store/apps/details?id=com.quenbrook.drusset";

    // The share sentence: lead-in, the score as given, tail, then this game's store page.
    static constexpr std::string_view kShareLeadIn = "I just got a high score of ";
    static constexpr std::string_view kShareTail = " in Orchard Tiles! Can you beat it? ";

    // Product identifiers of the gold packs 1 to 4.
    static constexpr std::array<std::string_view, 4> kGoldPackProducts = {
        "com.quenbrook.gold60", "com.quenbrook.gold180", "com.quenbrook.gold300",
        "com.quenbrook.gold1280"};
};
