#include "state/GameManage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "board/LevelFiles.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/store/NotificationCenter.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "platform/PurchaseService.h"
#include "state/GameEnvironment.h"
#include "state/GameNotifications.h"
#include "state/PurchaseListener.h"
#include "state/PurchaseRequests.h"
#include "state/SettingsKeys.h"

namespace keys = settings_keys;

std::int32_t GameManage::gameLevel = 1;
std::int32_t GameManage::gameMode = 1;
bool GameManage::SoundOn = true;
bool GameManage::MusicOn = true;
PurchaseOverlayLink* GameManage::pPurchaseLayer = nullptr;
std::int32_t GameManage::Gold = 0;
std::int32_t GameManage::refreshNum = 0;
std::int32_t GameManage::mirrorNum = 0;
std::int32_t GameManage::bombNum = 0;
bool GameManage::isWin = false;
Json::Value GameManage::levelJson;
bool GameManage::GameState = false;
std::int32_t GameManage::PlayTimes = 0;
std::int32_t GameManage::NowStar = 0;
std::int32_t GameManage::TotalScore = 0;
bool GameManage::isShowingAds = false;

namespace {

GameManage* instance = nullptr;

PurchaseRequests& purchaseRequests() {
    static PurchaseRequests requests;
    return requests;
}

constexpr char kMenuMusic[] = "link_kais_bj1.mp3";
constexpr char kTileAtlas[] = "iconList.plist";
constexpr std::array<const char*, 4> kEffectArmatures{
    "xiaochutexiao.ExportJson", "commb.ExportJson", "xuanzhong_1.ExportJson", "duipeng.ExportJson"};
constexpr float kEffectsVolume = 0.5f;
constexpr std::int32_t kFirstLaunchProps = 2;

// A star record too short for a level grows by this many levels at a time.
constexpr std::size_t kStarRecordGrowth = 125;
// The star total sums at most this many levels.
constexpr std::size_t kStarsCounted = 500;
constexpr std::int32_t kMaxStars = 3;
constexpr char kStarsLeaderboard[] = "T_MStars";

// Gold of packs 1 to 4; the first successful purchase is credited twice.
constexpr std::array<std::int32_t, 4> kPackGold{62, 188, 340, 1568};

bool firstPurchaseDoubles() {
    return engine::settings().getInteger(keys::kFirstPay, 0) == 0;
}

std::vector<std::string> creditedPurchases() {
    std::vector<std::string> credited;
    const std::string list = engine::settings().getString(keys::kCreditedPurchases, "");
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start) {
            credited.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return credited;
}

// Notes a credited transaction in the store (no flush), dropping the oldest beyond the
// list's length. An identity that could not be read back whole is not kept.
void rememberCredited(const std::string& transactionId) {
    if (transactionId.empty()) {
        return;
    }
    if (transactionId.find('\n') != std::string::npos) {
        engine::log(engine::LogLevel::Warning, "purchase",
                    "a transaction identity holds a line break; it is credited but not kept");
        return;
    }
    std::vector<std::string> credited = creditedPurchases();
    credited.push_back(transactionId);
    const std::size_t drop = credited.size() > keys::kCreditedPurchasesKept
                                 ? credited.size() - keys::kCreditedPurchasesKept
                                 : 0;
    std::string list;
    for (std::size_t i = drop; i < credited.size(); ++i) {
        list += credited[i];
        list += '\n';
    }
    engine::settings().setString(keys::kCreditedPurchases, list);
}

// Stars of one level as stored. Anything but the digits 0 to 3 is damage and reads as no
// stars, so a damaged record still reads and is repaired by the next better result.
std::int32_t starsOf(char digit) {
    return digit >= '0' && digit <= '0' + kMaxStars ? digit - '0' : 0;
}

// Stars of the unbroken run of won levels from level 1.
std::int32_t countStars(const std::string& record) {
    std::int32_t total = 0;
    const std::size_t end = std::min(record.size(), kStarsCounted);
    for (std::size_t i = 0; i < end; ++i) {
        const std::int32_t stars = starsOf(record[i]);
        if (stars == 0) {
            break;
        }
        total += stars;
    }
    return total;
}

// A balance read from a damaged store may sit near the limit; it stops there.
std::int32_t addGold(std::int32_t gold, std::int32_t amount) {
    const std::int64_t sum = std::int64_t{gold} + amount;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

GameManage::GameManage() = default;
GameManage::~GameManage() = default;

GameManage* GameManage::getInstance() {
    if (instance == nullptr) {
        GameManage* created =
            engine::createInitialised<GameManage>([](GameManage&) { return true; });
        if (created == nullptr) {
            return nullptr;
        }
        // Lives for the process; the creation reference goes to the pool.
        created->retain();
        instance = created;
        instance->initGame();
    }
    return instance;
}

void GameManage::initGame() {
    auto& store = engine::settings();
    SoundOn = store.getInteger(keys::kSoundEffect, keys::kSwitchOn) == keys::kSwitchOn;
    MusicOn = store.getInteger(keys::kSoundMusic, keys::kSwitchOn) == keys::kSwitchOn;

    engine::audio().preloadMusic(kMenuMusic);
    engine::audio().setEffectsVolume(kEffectsVolume);

    // The host starts loading a reward video at once.
    GlobalPlatform::showVedioAd();

    if (store.getInteger(keys::kFirstPlay, 0) == 0) {
        store.setInteger(keys::kGold, 0);
        store.setInteger(keys::kBombNum, kFirstLaunchProps);
        store.setInteger(keys::kMirrorNum, kFirstLaunchProps);
        store.setInteger(keys::kRefreshNum, kFirstLaunchProps);
        store.setInteger(keys::kFirstPlay, 1);
        store.flush();
    }
    Gold = store.getInteger(keys::kGold, 0);
    bombNum = store.getInteger(keys::kBombNum, 0);
    mirrorNum = store.getInteger(keys::kMirrorNum, 0);
    refreshNum = store.getInteger(keys::kRefreshNum, 0);

    // The play scene's effect animations load behind the menu; nobody waits for them.
    for (const char* file : kEffectArmatures) {
        engine::armatureData().addArmatureFileInfoAsync(file);
    }

    // The tile atlas, before any screen asks for a tile frame.
    engine::spriteFrames().addSpriteFramesWithFile(kTileAtlas);

    purchaseListener = std::make_unique<PurchaseListener>();
    platform::purchaseService().setListener(purchaseListener.get());
    platform::purchaseService().refreshProducts();
}

void GameManage::writePlayerInfo() {
    auto& store = engine::settings();
    store.setInteger(keys::kBombNum, bombNum);
    store.setInteger(keys::kMirrorNum, mirrorNum);
    store.setInteger(keys::kRefreshNum, refreshNum);
    store.setInteger(keys::kGold, Gold);
}

void GameManage::playSoundEffect(const std::string& name) {
    if (!SoundOn) {
        return;
    }
    engine::audio().playEffect(name, false, 1.0f, 0.0f, 1.0f);
}

void GameManage::playMusic(const std::string& name, bool loop) {
    if (!MusicOn) {
        return;
    }
    engine::audio().stopMusic(false);
    engine::audio().playMusic(name, loop);
}

void GameManage::initCurrentStar() {
    playedStar = engine::settings().getInteger(keys::playedStarKey(gameMode), 0);
    everyPlayedStar =
        engine::settings().getString(keys::everyPlayedStarKey(gameMode), keys::defaultStarRecord());
}

std::int32_t GameManage::getStar(std::int32_t level) {
    if (level < 1) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(level) - 1;
    if (index >= everyPlayedStar.size()) {
        // One growth step reaches the next levels; a level beyond that has no record.
        if (index >= everyPlayedStar.size() + kStarRecordGrowth) {
            return 0;
        }
        everyPlayedStar.append(kStarRecordGrowth, '0');
    }
    return starsOf(everyPlayedStar[index]);
}

void GameManage::setStar(std::int32_t level, std::int32_t stars) {
    stars = std::clamp(stars, 0, kMaxStars);
    if (getStar(level) >= stars) {
        return;
    }
    // Only a level too far beyond the record gets here without a digit of its own.
    const auto index = static_cast<std::size_t>(level) - 1;
    if (index >= everyPlayedStar.size()) {
        return;
    }
    everyPlayedStar[index] = static_cast<char>('0' + stars);
    engine::settings().setString(keys::everyPlayedStarKey(gameMode), everyPlayedStar);

    // A record about to run out gets room for the next levels.
    if (everyPlayedStar.size() < keys::kStarRecordLength) {
        everyPlayedStar.append(kStarRecordGrowth, '0');
    }
    const std::int32_t total = countStars(everyPlayedStar);
    if (playedStar < total) {
        playedStar = total;
        engine::settings().setInteger(keys::playedStarKey(gameMode), total);
        GlobalPlatform::reportScore(kStarsLeaderboard, total);
    }
}

void GameManage::saveHighScore() {
    saveHighScore(gameLevel, TotalScore);
}

void GameManage::saveHighScore(std::int32_t level, std::int32_t score) {
    const std::string key = keys::highScoreKey(gameMode, level);
    if (engine::settings().getInteger(key, 0) < score) {
        engine::settings().setInteger(key, score);
    }
}

std::int32_t GameManage::getHighScore() {
    return engine::settings().getInteger(keys::highScoreKey(gameMode, gameLevel), 0);
}

bool GameManage::wasCredited(const std::string& transactionId) {
    if (transactionId.empty()) {
        return false;
    }
    const std::vector<std::string> credited = creditedPurchases();
    return std::find(credited.begin(), credited.end(), transactionId) != credited.end();
}

std::uint64_t GameManage::startPurchase(std::int32_t pack) {
    if (!GlobalPlatform::productForPack(pack)) {
        return PurchaseRequests::kNone;
    }
    // On record before the store is asked: a store may answer from inside the request.
    const PurchaseRequests::Ticket ticket = purchaseRequests().started(pack);
    GlobalPlatform::Buy(pack);
    return ticket;
}

GameManage::PackCredit GameManage::packCredit(std::int32_t pack) {
    if (pack < 1 || pack > static_cast<std::int32_t>(kPackGold.size())) {
        return {};
    }
    const std::int32_t gold = kPackGold[static_cast<std::size_t>(pack) - 1];
    return {gold, firstPurchaseDoubles() ? 2 * gold : gold};
}

namespace {

// Credits kept for one save at the end (see beginCredits): how deeply nested, and the
// payments to finish once that save is on disk.
struct CreditBatch {
    int depth = 0;
    int credited = 0;
    std::vector<std::string> toFinish;
};

CreditBatch& creditBatch() {
    static CreditBatch batch;
    return batch;
}

}  // namespace

void GameManage::beginCredits() {
    ++creditBatch().depth;
}

void GameManage::endCredits() {
    CreditBatch& batch = creditBatch();
    if (batch.depth == 0 || --batch.depth > 0) {
        return;
    }
    std::vector<std::string> toFinish;
    toFinish.swap(batch.toFinish);
    const int credited = std::exchange(batch.credited, 0);
    if (!engine::settings().flush()) {
        if (credited > 0) {
            engine::log(engine::LogLevel::Warning, "purchase",
                        std::to_string(credited) +
                            " gold pack(s) are credited but could not be saved; the purchases "
                            "stay open with the store");
        }
        return;
    }
    for (const std::string& transactionId : toFinish) {
        platform::purchaseService().finishPurchase(transactionId);
    }
}

void GameManage::PayCallBack(std::int32_t pack, bool success, const std::string& transactionId) {
    auto& store = engine::settings();
    CreditBatch& batch = creditBatch();
    const PurchaseRequests::Ticket answered = purchaseRequests().answered(pack);
    if (success && wasCredited(transactionId)) {
        // The store is repeating a purchase it has paid out already: after a restart when
        // the process ended before finishing, twice in one go, or as its answer to a new
        // purchase of a pack still open. Finish it once the credit is on disk; until then
        // it is safer that the store asks again.
        if (batch.depth > 0) {
            batch.toFinish.push_back(transactionId);
        } else if (store.flush()) {
            platform::purchaseService().finishPurchase(transactionId);
        }
    } else if (success) {
        std::int32_t factor = 1;
        if (store.getInteger(keys::kFirstPay, 0) == 0) {
            store.setInteger(keys::kFirstPay, 1);
            factor = 2;
        }
        if (pack >= 1 && pack <= static_cast<std::int32_t>(kPackGold.size())) {
            Gold = addGold(Gold, factor * kPackGold[static_cast<std::size_t>(pack) - 1]);
        }
        store.setInteger(keys::kGold, Gold);
        rememberCredited(transactionId);
        // The gold and the note that it was paid reach the disk in one save; only then may
        // the store forget the purchase.
        if (batch.depth > 0) {
            ++batch.credited;
            if (!transactionId.empty()) {
                batch.toFinish.push_back(transactionId);
            }
        } else if (store.flush()) {
            if (!transactionId.empty()) {
                platform::purchaseService().finishPurchase(transactionId);
            }
        } else {
            engine::log(engine::LogLevel::Warning, "purchase",
                        "gold pack " + std::to_string(pack) +
                            " is credited but could not be saved; the purchase stays open "
                            "with the store");
        }
        if (gEnv.currentGame != nullptr) {
            gEnv.currentGame->refreshProps();
        }
        engine::notifications().post(kRefreshPropsNotification);
    } else if (!transactionId.empty()) {
        // A failed payment has nothing to save.
        platform::purchaseService().finishPurchase(transactionId);
    }

    if (pPurchaseLayer == nullptr || answered == PurchaseRequests::kNone ||
        pPurchaseLayer->awaitedPurchase() != answered) {
        return;
    }
    PurchaseOverlayLink* overlay = pPurchaseLayer;
    pPurchaseLayer = nullptr;
    overlay->closeWithOutcome(success);
}

void GameManage::resetForTests() {
    if (instance != nullptr) {
        if (instance->purchaseListener != nullptr) {
            platform::purchaseService().setListener(nullptr);
            instance->purchaseListener.reset();
        }
        instance->release();
        instance = nullptr;
    }
    gameLevel = 1;
    gameMode = 1;
    SoundOn = true;
    MusicOn = true;
    pPurchaseLayer = nullptr;
    purchaseRequests().clear();
    creditBatch() = {};
    Gold = 0;
    refreshNum = 0;
    mirrorNum = 0;
    bombNum = 0;
    isWin = false;
    levelJson = Json::Value();
    GameState = false;
    PlayTimes = 0;
    NowStar = 0;
    TotalScore = 0;
    isShowingAds = false;
}

// A catalogue that does not load leaves the mode without levels: nothing can be started,
// rather than stages that are won before they begin.
void GameManage::loadLevelData() {
    getInstance()->initCurrentStar();
    std::optional<Json::Value> levels = loadLevelCatalogue(gameMode);
    levelJson = levels ? std::move(*levels) : Json::Value(Json::arrayValue);
}
