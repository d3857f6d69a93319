/*
 * Tests a running game against rules that must hold after each input event and each frame, and
 * returns every broken rule as a line of text; an empty list means all held. The free functions
 * judge one moment: the board, the stock, the panels and the links. The rules about change, that
 * stars never fall and the play clock moves only in live play, need the past, so the
 * GameInvariants object keeps the best records, the last clock reading and the last look at the
 * settings file between calls. afterEvent and afterFrame both lead into checkAll, which runs the
 * checks in a fixed order.
 */
#include "tools/monkey/GameInvariants.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

#include "engine/core/Director.h"
#include "engine/store/JsonReader.h"
#include "engine/store/SettingsStore.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "screens/play/Game.h"
#include "state/GameEnvironment.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tools/monkey/GameScreens.h"

namespace monkey {
namespace {

namespace keys = settings_keys;

// One finding of a kind is enough to go on; a broken board could otherwise fill a screen.
constexpr int kMostPerRule = 3;

// A character outside '0' to '3' counts as no stars, so a garbled record shows up as a fall from
// its earlier stars.
int starsOf(char digit) {
    return digit >= '0' && digit <= '3' ? digit - '0' : 0;
}

// The highest level open in the chooser by this record: the first, and any whose
// predecessor has stars.
int unlockedBy(const std::string& digits) {
    // Searches from the end, so gaps earlier in the record do not matter: in "3020" the last
    // starred digit is the third, and the result is 4. A record starred to its end gives one more
    // than its length.
    for (std::size_t i = digits.size(); i > 0; --i) {
        if (starsOf(digits[i - 1]) > 0) {
            return static_cast<int>(i) + 1;
        }
    }
    // An empty record, or one without a star, still leaves the first level open.
    return 1;
}

std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

// The stock the game keeps, by store key, with its value in memory.
struct Stock {
    const char* key;
    std::int32_t memory;
};
std::array<Stock, 4> stockNow() {
    return {{{keys::kGold, GameManage::Gold},
             {keys::kBombNum, GameManage::bombNum},
             {keys::kMirrorNum, GameManage::mirrorNum},
             {keys::kRefreshNum, GameManage::refreshNum}}};
}

// Holds a star record and its total, as one source has them now, against the best seen from
// that source: reports every fall, and keeps the better of the two.
template <class Best>
void compareStars(int mode, const char* source, const std::string& digits, int total, Best& bests,
                  std::vector<std::string>& broken) {
    // Most checks find the record as the last one did.
    const auto last = bests.last.find(mode);
    // An unchanged record is skipped even if it stands below the best, so a lasting fall is
    // reported when it appears and not again on every frame. It is compared afresh once the digits
    // or the total change.
    if (last != bests.last.end() && last->second.first == total && last->second.second == digits) {
        return;
    }
    bests.last[mode] = {total, digits};
    std::string& best = bests.digits[mode];
    // Counts the falls of this one call, so a wiped record gives at most kMostPerRule level lines;
    // the lines for the total and the open level below are not capped.
    int falls = 0;
    for (std::size_t i = 0; i < best.size(); ++i) {
        const int was = starsOf(best[i]);
        // A level past the end of the record has no stars. With a best of "32" and a record of
        // "3", level 2 is reported as fallen from 2 to 0.
        const int is = i < digits.size() ? starsOf(digits[i]) : 0;
        if (is < was) {
            if (falls++ < kMostPerRule) {
                broken.push_back("stars: level " + std::to_string(i + 1) + " of mode " +
                                 std::to_string(mode) + " fell from " + std::to_string(was) +
                                 " to " + std::to_string(is) + " stars " + source);
            }
        } else if (is > was) {
            // Here the index lies within digits, because a missing digit counts as 0 and cannot
            // exceed the best.
            best[i] = digits[i];
        }
    }
    // Levels seen for the first time join the best without a report. Anything that is not a star
    // digit is stored as '0', which keeps the best made of '0' to '3' only.
    for (std::size_t i = best.size(); i < digits.size(); ++i) {
        best.push_back(starsOf(digits[i]) > 0 ? digits[i] : '0');
    }
    // The best total starts at 0, so a negative total is reported even on the first look.
    int& bestSum = bests.total.try_emplace(mode, 0).first->second;
    if (total < bestSum) {
        broken.push_back("stars: the star total of mode " + std::to_string(mode) + " fell from " +
                         std::to_string(bestSum) + " to " + std::to_string(total) + " " + source);
    }
    bestSum = std::max(bestSum, total);
    const int unlocked = unlockedBy(digits);
    // Starts at 1, the least that unlockedBy returns, so a first look can never be a fall.
    int& bestOpen = bests.unlocked.try_emplace(mode, 1).first->second;
    if (unlocked < bestOpen) {
        broken.push_back("stars: the highest open level of mode " + std::to_string(mode) +
                         " fell from " + std::to_string(bestOpen) + " to " +
                         std::to_string(unlocked) + " " + source);
    }
    bestOpen = std::max(bestOpen, unlocked);
}

// The settings file's values, or why it is not a settings file. The same shape the store
// reads: an object of an integer "version" and an object "values" of integers and
// strings, and nothing else.
struct ParsedSettings {
    std::map<std::string, int> integers;
    std::map<std::string, std::string> strings;
    // Empty when the file has the right shape. Otherwise it continues a sentence that begins with
    // the file's path, and the maps may be only partly filled.
    std::string fault;
};

ParsedSettings parseSettings(const std::string& text) {
    ParsedSettings parsed;
    engine::json::Fault fault;
    // The size limit is the store's own constant, so this check and the store share one figure.
    const std::optional<Json::Value> root =
        engine::json::parse(text, {engine::SettingsStore::kMaxFileBytes, 16, false}, fault);
    if (!root) {
        parsed.fault = "is " + fault.message();
        return parsed;
    }
    if (!root->isObject()) {
        parsed.fault = "does not hold a JSON object";
        return parsed;
    }
    for (const std::string& member : root->getMemberNames()) {
        if (member != "version" && member != "values") {
            parsed.fault = "has an unknown field \"" + member + "\"";
            return parsed;
        }
    }
    const Json::Value* version = engine::json::member(*root, "version");
    // Only the presence and the type of the version are tested; any integer passes.
    if (version == nullptr ||
        !engine::json::toInt(*version, engine::json::Integers::IntegerLiterals)) {
        parsed.fault = "has no integer \"version\"";
        return parsed;
    }
    const Json::Value* values = engine::json::member(*root, "values");
    if (values == nullptr || !values->isObject()) {
        parsed.fault = "has no object \"values\"";
        return parsed;
    }
    for (auto it = values->begin(); it != values->end(); ++it) {
        if (const auto integer =
                engine::json::toInt(*it, engine::json::Integers::IntegerLiterals)) {
            parsed.integers[it.name()] = *integer;
        } else if (auto text = engine::json::toString(*it)) {
            parsed.strings[it.name()] = std::move(*text);
        } else {
            parsed.fault = "holds \"" + it.name() + "\", neither an integer nor a string";
            return parsed;
        }
    }
    return parsed;
}

// An empty file gives an empty string, not nullopt, so it goes on to the parser instead of being
// reported as unreadable.
std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

// The board of a play scene against its count of tiles left: the count by picture, the
// cells of the model, and the tile sprites with a picture on them.
void checkBoard(const Game& game, std::vector<std::string>& broken) {
    const int cells = game.cellCount();
    // Index 0 stands for an empty cell and is never raised, so the comparison with imgCount
    // further down also demands that imgCount[0] is zero.
    std::array<int, kPictureIds + 1> inCells{};
    std::vector<int> drawnAt(static_cast<std::size_t>(cells), 0);
    // Shared by all the rules of this function: one check of the board adds at most kMostPerRule
    // lines, whichever rules they come from.
    int faults = 0;
    const auto report = [&](std::string line) {
        if (faults++ < kMostPerRule) {
            broken.push_back("board: " + std::move(line));
        }
    };
    for (int i = 0; i < cells; ++i) {
        const int picture = game.mapNodes[static_cast<std::size_t>(i)]->imgid;
        // The range test must come before the count, since the picture is used as an index into
        // inCells.
        if (picture < 0 || picture > kPictureIds) {
            report("cell " + std::to_string(i) + " holds picture " + std::to_string(picture) +
                   ", outside 0.." + std::to_string(kPictureIds));
        } else if (picture != 0) {
            inCells[static_cast<std::size_t>(picture)] += 1;
        }
    }
    int drawn = 0;
    for (const engine::Node* child : game.getChildren()) {
        // A tile sprite's tag is the base plus its cell, so base + 5 is the sprite of cell 5.
        // Children whose tags fall outside the cells are not tiles and are passed over.
        const int cell = child->getTag() - Game::kTileTagBase;
        if (cell < 0 || cell >= cells) {
            continue;
        }
        // Counted before the picture is looked for, so a second sprite on a cell is reported even
        // when it carries no picture.
        if (++drawnAt[static_cast<std::size_t>(cell)] > 1) {
            report("cell " + std::to_string(cell) + " has two tile sprites");
        }
        if (child->getChildByTag(Game::kPictureTag) == nullptr) {
            continue;
        }
        // Counts sprites, not cells: a doubled sprite with a picture raises this as well and can
        // also upset the total compared at the end.
        drawn += 1;
        if (game.mapNodes[static_cast<std::size_t>(cell)]->imgid == 0) {
            report("cell " + std::to_string(cell) + " is empty but a tile picture is drawn on it");
        }
    }
    int counted = 0;
    for (int picture = 0; picture <= kPictureIds; ++picture) {
        const int count = game.imgCount[picture];
        counted += count;
        if (count != inCells[static_cast<std::size_t>(picture)]) {
            report("imgCount[" + std::to_string(picture) + "] is " + std::to_string(count) +
                   " but " + std::to_string(inCells[static_cast<std::size_t>(picture)]) +
                   " cells hold picture " + std::to_string(picture));
        }
    }
    // Catches a tile that is counted but not shown, or the reverse: counts that add up to 10 with
    // 8 pictures drawn are reported even if every count agrees with the cells.
    if (counted != drawn) {
        report("imgCount counts " + std::to_string(counted) + " tiles left but " +
               std::to_string(drawn) + " tile pictures are on the board");
    }
}

// Memory and store are each tested for a negative value but not against each other. A key the
// store does not hold reads as 0 and passes.
void checkStock(std::vector<std::string>& broken) {
    const engine::SettingsStore& store = engine::settings();
    for (const Stock& stock : stockNow()) {
        if (stock.memory < 0) {
            broken.push_back(std::string("stock: ") + stock.key + " is " +
                             std::to_string(stock.memory) + " in memory");
        }
        const int stored = store.getInteger(stock.key, 0);
        if (stored < 0) {
            broken.push_back(std::string("stock: ") + stock.key + " is " + std::to_string(stored) +
                             " in the settings store");
        }
    }
}

void checkPanels(std::vector<std::string>& broken) {
    const engine::Scene* scene = engine::director().getRunningScene();
    std::map<const char*, int> panels;
    // A null link is in order and needs no overlay; a set one must be matched by an overlay found
    // in the loop.
    bool overlayShown = GameManage::pPurchaseLayer == nullptr;
    for (const FoundScreen& found : screensUnder(scene)) {
        // Testing for exactly 2 reports a kind once, however many more of its panels are open. The
        // map compares name pointers, not text, so panels are counted together when they share the
        // same name pointer.
        if (found.kind->role == ScreenRole::Panel && ++panels[found.kind->name] == 2) {
            broken.push_back(std::string("panels: the running scene holds two ") +
                             found.kind->name + " panels");
        }
        if (const auto* overlay = dynamic_cast<const PurchaseVerifyingLayer*>(found.node)) {
            // The link is held as the PurchaseOverlayLink part of the layer, so the overlay is
            // converted to that type before the addresses are compared.
            overlayShown = overlayShown || static_cast<const PurchaseOverlayLink*>(overlay) ==
                                               GameManage::pPurchaseLayer;
        }
    }
    // What the game reaches later through its links must still be there; a scene on its
    // way out keeps its own until the change of screen is over.
    const bool changing = engine::director().isInTransition();
    if (!overlayShown && !changing) {
        broken.push_back(
            "links: GameManage::pPurchaseLayer points at no purchase wait on the running scene");
    }
    if (const Game* game = currentPlayScene();
        game != nullptr && game->getScene() != scene && !changing) {
        broken.push_back("links: gEnv.currentGame is a play scene on no running scene");
    }
}

}  // namespace

// Meant to be called once the game has handled the event: the background flag kept here follows
// the events, and checkClock compares it at once with the game's own flag.
std::vector<std::string> GameInvariants::afterEvent(const desktop::InputEvent& event) {
    using Kind = desktop::InputEvent::Kind;
    if (event.kind == Kind::Background) {
        inBackground_ = true;
        // The shell saves the settings as the app goes.
        rereadSettings_ = true;
    } else if (event.kind == Kind::Foreground) {
        inBackground_ = false;
    }
    return checkAll(Moment::Event);
}

std::vector<std::string> GameInvariants::afterFrame() {
    return checkAll(Moment::Frame);
}

// checkStars must run before checkSettingsFile, because it adds the current mode to modes_, which
// the file check then walks through. The board is checked only while there is a play scene.
std::vector<std::string> GameInvariants::checkAll(Moment moment) {
    std::vector<std::string> broken;
    if (const Game* game = currentPlayScene()) {
        checkBoard(*game, broken);
    }
    checkStock(broken);
    checkStars(broken);
    checkPanels(broken);
    checkClock(moment, broken);
    checkSettingsFile(broken);
    return broken;
}

// Gives the first reason why the play clock must stand still, worded to follow "while", or an
// empty string when play is live.
std::string GameInvariants::whyNotLive(const Game& game) const {
    const engine::Director& director = engine::director();
    if (inBackground_ || gEnv.inBackground) {
        return "the app is in the background";
    }
    const engine::Scene* scene = game.getScene();
    // A play scene can outlive its time on screen, so it must be both the director's running scene
    // and running itself.
    if (scene == nullptr || scene != director.getRunningScene() || !game.isRunning()) {
        return "its scene is leaving";
    }
    if (director.isInTransition()) {
        return "the screen is changing";
    }
    const std::vector<FoundScreen> found = screensUnder(scene);
    if (const FoundScreen* panel = firstPanel(found)) {
        return std::string("a ") + panel->kind->name + " panel is open";
    }
    if (game.getChildByTag(Game::kBannerTag) != nullptr) {
        return "the stage banner is showing";
    }
    if (!game.isStageLoaded()) {
        return "no stage is in play";
    }
    if (game.isWinPending()) {
        return "the level is won";
    }
    // Written as a negation so that a time that is not a number also counts as up.
    if (!(game.timeLeft > 0.0f)) {
        return "the time is up";
    }
    // Two tiles make a pair, so a stage of 48 tiles is cleared at 24 pairs. Without the test for
    // more than 0, a stage with no tiles would count as cleared, since 0 >= 0.
    if (game.stageTiles > 0 && game.clearedPairs >= game.stageTiles / 2) {
        return "the stage is cleared";
    }
    return {};
}

void GameInvariants::checkClock(Moment moment, std::vector<std::string>& broken) {
    const bool background = inBackground_;
    if (background != gEnv.inBackground) {
        broken.push_back(background ? "background: the game does not know it is in the background"
                                    : "background: the game thinks it is in the background");
    }
    if (background && engine::director().isAnimating()) {
        broken.push_back("background: the frame loop runs in the background");
    }
    const Game* game = currentPlayScene();
    // Another play scene has a clock of its own, so its reading becomes the new baseline and
    // nothing is compared on this call. Otherwise a new level starting at 0 would look like a
    // clock running backwards.
    if (game != clockGame_) {
        clockGame_ = game;
        playedTime_ = game != nullptr ? game->playedTime : 0.0f;
        notLive_ = game != nullptr ? whyNotLive(*game) : std::string();
        return;
    }
    if (game == nullptr) {
        return;
    }
    const float was = playedTime_;
    const float is = game->playedTime;
    // An exact comparison is right here: the value was copied from the same field, so any
    // difference means the clock was written. Each move gives at most one line, with a backward
    // move taking precedence.
    if (is != was) {
        const std::string moved =
            "clock: the play clock moved from " + number(was) + " to " + number(is) + " s";
        if (is < was) {
            broken.push_back(moved + ", backwards");
        } else if (moment == Moment::Event) {
            broken.push_back(moved + " while an event was handled, outside any frame");
        } else if (!notLive_.empty()) {
            // notLive_ still holds the state found by the previous check, before this frame ran. A
            // frame that begins live and ends with the level won may therefore move the clock.
            broken.push_back(moved + " in a frame while " + notLive_);
        }
    }
    playedTime_ = is;
    // Must be renewed after the move has been judged, as it describes the starting point of
    // whatever comes next.
    notLive_ = whyNotLive(*game);
}

void GameInvariants::checkStars(std::vector<std::string>& broken) {
    // Modes are only ever added, so the record of a mode played earlier stays under watch after
    // the player switches to another.
    modes_.insert(GameManage::gameMode);
    const engine::SettingsStore& store = engine::settings();
    for (const int mode : modes_) {
        compareStars(mode, "in the settings store",
                     store.getString(keys::everyPlayedStarKey(mode), ""),
                     store.getInteger(keys::playedStarKey(mode), 0), storeStars_, broken);
    }
    // The chooser opens levels by the record in memory, which the store's may not lead.
    if (GameManage* manage = GameManage::getInstance()) {
        const int mode = GameManage::gameMode;
        // The mode is compared along with the record because the bests are kept per mode: the same
        // digits under another mode still need a look.
        if (manage->everyPlayedStar == lastMemoryRecord_ && mode == lastMemoryMode_) {
            return;
        }
        lastMemoryRecord_ = manage->everyPlayedStar;
        lastMemoryMode_ = mode;
        const int unlocked = unlockedBy(manage->everyPlayedStar);
        // For the record in memory only the highest open level is held against the past, not each
        // level's stars.
        int& best = memoryUnlocked_.try_emplace(mode, 1).first->second;
        if (unlocked < best) {
            broken.push_back("stars: the highest open level of mode " + std::to_string(mode) +
                             " fell from " + std::to_string(best) + " to " +
                             std::to_string(unlocked) + " in memory");
        }
        best = std::max(best, unlocked);
    }
}

void GameInvariants::checkSettingsFile(std::vector<std::string>& broken) {
    const std::string& path = engine::settings().path();
    if (path.empty()) {
        return;
    }
    // One look at the file a check: this runs after every event and frame.
    struct stat status {};
    // A missing file is no fault until it has been seen once. Clearing settingsSeen_ makes the
    // loss a single report and has the file read again if it comes back.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (settingsSeen_) {
            broken.push_back("settings file: " + path + " is gone");
            settingsSeen_ = false;
        }
        return;
    }
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    // Whole nanoseconds, so that two saves within the same second can still be told apart.
    const std::int64_t time =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    // A save that leaves both size and time unchanged would go unnoticed here, which is why going
    // to the background forces a reading.
    if (settingsSeen_ && size == settingsSize_ && time == settingsTime_ && !rereadSettings_) {
        return;
    }
    // Noted before the file is read, so an unreadable or malformed file is reported once and then
    // left alone until it changes or a reading is forced.
    settingsSeen_ = true;
    settingsSize_ = size;
    settingsTime_ = time;
    rereadSettings_ = false;
    const std::optional<std::string> text = readWhole(path);
    if (!text) {
        broken.push_back("settings file: " + path + " cannot be read");
        return;
    }
    const ParsedSettings parsed = parseSettings(*text);
    if (!parsed.fault.empty()) {
        broken.push_back("settings file: " + path + " " + parsed.fault);
        return;
    }
    // Only the keys are used here; the values in memory play no part. A key absent from the file
    // is accepted.
    for (const Stock& stock : stockNow()) {
        const auto found = parsed.integers.find(stock.key);
        if (found != parsed.integers.end() && found->second < 0) {
            broken.push_back(std::string("stock: ") + stock.key + " is " +
                             std::to_string(found->second) + " in the settings file");
        }
    }
    // A missing key counts as an empty record or a total of 0, so losing the entry of a mode with
    // stars is reported as a fall. The file has its own bests, so a file that lags behind the
    // store is not taken for a loss.
    for (const int mode : modes_) {
        const auto digits = parsed.strings.find(keys::everyPlayedStarKey(mode));
        const auto total = parsed.integers.find(keys::playedStarKey(mode));
        compareStars(mode, "in the settings file",
                     digits == parsed.strings.end() ? std::string() : digits->second,
                     total == parsed.integers.end() ? 0 : total->second, fileStars_, broken);
    }
}

}  // namespace monkey
