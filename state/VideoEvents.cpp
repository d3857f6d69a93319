// Reward videos as the host reports them: the gold they earn and the frame loop they hold.
#include <limits>

#include "engine/core/Director.h"
#include "engine/store/NotificationCenter.h"
#include "engine/store/SettingsStore.h"
#include "state/GameEnvironment.h"
#include "state/GameManage.h"
#include "state/GameNotifications.h"
#include "state/SettingsKeys.h"

namespace {

constexpr std::int32_t kRewardInPlay = 20;
constexpr std::int32_t kRewardElsewhere = 80;

// Foreground time for which a video has been reported showing.
double showingFor = 0.0;

void videoEnded() {
    GameManage::isShowingAds = false;
    showingFor = 0.0;
    // A video that ends while the app is away must not run frames in the background; the
    // foreground moment restarts the loop.
    if (!gEnv.inBackground) {
        engine::director().startAnimation();
    }
}

}  // namespace

void GameManage::onVideoEvent(std::int32_t code) {
    switch (code) {
        case 0:
            if (isShowingAds) {
                videoEnded();
            }
            break;
        case 1:
            videoEnded();
            break;
        case 3:
            VideoAdLoaded();
            break;
        case 4:
            isShowingAds = true;
            showingFor = 0.0;
            break;
        case 5:
            updateRewardInfo();
            break;
        default:
            break;
    }
}

void GameManage::updateRewardInfo() {
    const std::int32_t reward = gEnv.currentGame != nullptr ? kRewardInPlay : kRewardElsewhere;
    Gold = Gold > std::numeric_limits<std::int32_t>::max() - reward
               ? std::numeric_limits<std::int32_t>::max()
               : Gold + reward;
    engine::settings().setInteger(settings_keys::kGold, Gold);
    engine::settings().flush();
    if (gEnv.currentGame != nullptr) {
        gEnv.currentGame->refreshProps();
    }
    engine::notifications().post(kRefreshPropsNotification);
}

void GameManage::VideoAdLoaded() {
    engine::notifications().post(kRefreshVideoAdsNotification);
}

void GameManage::watchVideo(double seconds) {
    if (!isShowingAds) {
        showingFor = 0.0;
        return;
    }
    if (gEnv.inBackground || !(seconds > 0.0)) {
        return;
    }
    showingFor += seconds;
    if (showingFor >= kVideoGiveUpSeconds) {
        videoEnded();
    }
}
