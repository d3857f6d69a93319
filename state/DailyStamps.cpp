// The once-a-day stamps of the daily gift, the rate prompt and the promotion.
#include "engine/store/SettingsStore.h"
#include "state/Calendar.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

namespace {

constexpr int kSignInSteps = 8;

// Each part alone: a later year, a later month or a later day number. Any date after the
// stamp passes; so does an earlier one whose month or day number is larger.
bool isNewDay(const keys::DateStampKeys& stamp) {
    const auto& store = engine::settings();
    const state::CalendarTime today = state::calendar().now();
    return today.year > store.getInteger(stamp.year, 0) ||
           today.month > store.getInteger(stamp.month, 0) ||
           today.day > store.getInteger(stamp.day, 0);
}

void writeStamp(const keys::DateStampKeys& stamp, const state::CalendarTime& today) {
    auto& store = engine::settings();
    store.setInteger(stamp.year, today.year);
    store.setInteger(stamp.month, today.month);
    store.setInteger(stamp.day, today.day);
}

}  // namespace

bool GameManage::checkSignInTime() {
    if (engine::settings().getInteger(keys::kSignInWeek, keys::kSignInWeekNever) ==
        keys::kSignInWeekNever) {
        return true;
    }
    return isNewDay(keys::kSignIn);
}

bool GameManage::checkChoujiangTime() {
    return isNewDay(keys::kChoujiang);
}

bool GameManage::checkJumpAdsTime() {
    return isNewDay(keys::kJumpAds);
}

void GameManage::writeSignInTime() {
    auto& store = engine::settings();
    const int taken = store.getInteger(keys::kSignIn.step, 0);
    // A count outside 0 to 7 (a damaged store) starts again rather than running on.
    const int next = taken >= 0 && taken < kSignInSteps - 1 ? taken + 1 : 0;
    const state::CalendarTime today = state::calendar().now();
    writeStamp(keys::kSignIn, today);
    store.setInteger(keys::kSignInWeek, today.weekday);
    store.setInteger(keys::kSignIn.step, next);
}

void GameManage::writeChoujiangTime() {
    writeStamp(keys::kChoujiang, state::calendar().now());
    engine::settings().setInteger(keys::kChoujiang.step, 0);
}

void GameManage::writeJumpAdsTime() {
    writeStamp(keys::kJumpAds, state::calendar().now());
    engine::settings().setInteger(keys::kJumpAds.step, 0);
}
