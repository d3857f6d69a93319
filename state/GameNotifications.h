#pragma once

// Named notifications of the player state, posted without payload.

// Gold or prop stock changed outside the play scene.
inline constexpr char kRefreshPropsNotification[] = "refreshProps";
// The host has a reward video ready.
inline constexpr char kRefreshVideoAdsNotification[] = "refreshVideoAds";
