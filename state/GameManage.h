#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"

class PurchaseListener;
class PurchaseOverlayLink;

// The player state that outlives any one screen. Screens read and write the static members
// directly; the one instance, made on first use, holds the star records of the current mode
// and the purchase listener.
class GameManage : public engine::Ref {
public:
    // --- Process-wide state ---

    static std::int32_t gameLevel;  // 1-based level within the current mode
    static std::int32_t gameMode;
    static bool SoundOn;
    static bool MusicOn;
    // The pending-purchase overlay on screen, or nullptr.
    static PurchaseOverlayLink* pPurchaseLayer;
    static std::int32_t Gold;
    static std::int32_t refreshNum;
    static std::int32_t mirrorNum;
    static std::int32_t bombNum;
    static bool isWin;  // outcome of the level that ended last
    // The "leveldata" array of the current mode's level catalogue.
    static Json::Value levelJson;
    // The running level's clock may run; false while a pause or shop panel covers play.
    static bool GameState;
    static std::int32_t PlayTimes;  // result panels shown since the last full-screen advert
    static std::int32_t NowStar;    // stars earned by the level that ended last
    static std::int32_t TotalScore;
    static bool isShowingAds;  // a full-screen video of the host covers the game

    // --- The instance ---

    // Creates the instance and runs initGame on the first call only.
    static GameManage* getInstance();
    // The first-use set-up; getInstance runs it, nothing else does.
    void initGame();

    // Stores the prop stock and gold from the statics (no flush).
    static void writePlayerInfo();
    // Both do nothing while their switch is off.
    static void playSoundEffect(const std::string& name);
    static void playMusic(const std::string& name, bool loop);

    // --- Stars and best scores of the current mode ---

    // Loads the star records of gameMode.
    void initCurrentStar();
    // 0 to 3; 0 for a level the record does not reach.
    std::int32_t getStar(std::int32_t level);
    // Keeps the better result; a rise of the star total is stored and reported.
    void setStar(std::int32_t level, std::int32_t stars);
    static void saveHighScore();
    // The same for a given level and score.
    static void saveHighScore(std::int32_t level, std::int32_t score);
    static std::int32_t getHighScore();

    // --- Daily date stamps ---

    // Whether a new day has begun on the calendar (state::calendar()) since the stamp:
    // the daily gift, the rate prompt's last answer, the promotion's last answer. A stamp
    // never written is always due.
    static bool checkSignInTime();
    static bool checkChoujiangTime();
    static bool checkJumpAdsTime();
    // Stamp today; the daily gift also counts the gifts taken, 1 to 7 and back to 0.
    static void writeSignInTime();
    static void writeChoujiangTime();
    static void writeJumpAdsTime();

    // --- Level catalogue ---

    // Loads the star records and the catalogue of gameMode into levelJson.
    static void loadLevelData();

    // --- Share picture ---

    // Writes the share picture to the writable folder under `name` (".png" or ".jpg";
    // anything else is refused with a log line): the score on the card "erweima.jpg" for
    // a Chinese-language host, the whole screen otherwise. `callback` gets the file's full
    // path once the next frame has been drawn.
    static void saveScreenshot(const std::string& name,
                               std::function<void(const std::string& path)> callback);

    // --- Purchases ---

    // Asks the store for gold pack `pack` (1 to 4) and names the purchase, for the wait
    // overlay to know its own result by; PurchaseRequests::kNone when the pack sells nothing.
    static std::uint64_t startPurchase(std::int32_t pack);
    // Credits a gold pack (1 to 4) on success and tells the screens. The result answers
    // the oldest unanswered purchase of the pack; when that is the one the wait overlay
    // waits for, the overlay goes with a message of the outcome (the late result of a
    // purchase the overlay gave up on leaves a newer overlay alone). A result that carries
    // the store's transaction identity is credited once however often it comes, and the
    // store is told to finish it only once the credit is saved.
    static void PayCallBack(std::int32_t pack, bool success, const std::string& transactionId = {});
    // Between these, credits are saved together at the end, in one save, and only then
    // finished with the store (many open payments told again at a start would otherwise
    // cost two synced saves each). They nest; the outermost end saves.
    static void beginCredits();
    static void endCredits();
    // Whether the store's transaction `transactionId` was credited (and is kept in the
    // list of kCreditedPurchasesKept).
    static bool wasCredited(const std::string& transactionId);
    // What a successful purchase of `pack` would credit now: the pack's gold, doubled
    // while no purchase has succeeded yet. Gold 0 for a pack that does not exist.
    struct PackCredit {
        std::int32_t gold = 0;      // as the shop shows it
        std::int32_t credited = 0;  // what the purchase adds
    };
    static PackCredit packCredit(std::int32_t pack);

    // --- Reward videos ---

    // What the host reports of its videos, by code: 0 and 1 ended (0 only while one was
    // showing), 3 loaded, 4 showing, 5 reward earned; anything else is ignored.
    static void onVideoEvent(std::int32_t code);
    // Credits one video reward: 20 gold during play, 80 elsewhere.
    static void updateRewardInfo();
    static void VideoAdLoaded();
    // A video the host never reports ended would keep the frame loop stopped for good once
    // the app has been away and back; after this long in the foreground the game takes the
    // video as ended. Called with the time passed on every pass of the shell's loop.
    static constexpr double kVideoGiveUpSeconds = 90.0;
    static void watchVideo(double seconds);

    // Puts every static back to its initial value and drops the instance, detaching its
    // purchase listener, so that a test starts as a fresh process would. Never called by
    // the game.
    static void resetForTests();

    std::unique_ptr<PurchaseListener> purchaseListener;
    std::int32_t playedStar = 0;
    std::string everyPlayedStar;

    // Made by getInstance only (public for the engine's creation step).
    GameManage();

protected:
    ~GameManage() override;
};
