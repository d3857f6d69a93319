// The autoplayer: the play scene driven by taps at tile positions, the manual clock moved
// by a player model's thinking time before each tap.
#include "tools/autoplay/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "board/GameBoard.h"
#include "board/LevelFiles.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "screens/GameOverLayer.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace autoplay {

namespace {

// The game's own re-deals are counted by this effect in the silent audio's call record, so the
// name must match the path the game plays.
constexpr const char* kReshuffleSound = "link_daoju_shuaxin.mp3";
constexpr const char* kRefreshButton = "_refresh";
// Enough refreshes that a stuck board never sends the player to the shop.
constexpr int kRefreshStock = 1000;
// What a player spends looking before deciding that the board offers no pair at all.
constexpr double kStuckLookSeconds = 1.0;
// Beyond the clock of every stage: banners, the win wait, and slack.
constexpr double kSlackSecondsPerStage = 10.0;
// Both paces are printed in the report's goals and nowhere else used here; a run's stars are read
// from GameManage::NowStar, so changing these numbers changes the text and not the stars.
constexpr double kThreeStarPace = 1.5;
constexpr double kTwoStarPace = 2.2;

// 32-bit FNV-1a. It is written out because std::hash may differ between libraries, which would
// change the seeds and so the runs. The cast keeps bytes above 127 from being sign-extended.
std::uint32_t nameHash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// mt19937's output is fixed by the standard, unlike the library's distributions, so the
// same seed gives the same run everywhere.
double unitInterval(std::mt19937& rng) {
    // The divisor is 2^32, one more than the generator's largest output, so the result lies in [0,
    // 1) and a double holds it exactly.
    return static_cast<double>(rng()) / 4294967296.0;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

// The list is built once and lives until the program ends, so pointers from findModel() stay
// valid. The names "fast" and "slow" are also what the goal checks below search for, and a name
// feeds the run's random seed, so renaming a model changes its runs.
const std::vector<PlayerModel>& standardModels() {
    static const std::vector<PlayerModel> models = {
        {"fast", 0.50, 0.010, 0.25, 0.25},
        {"average", 0.80, 0.018, 0.40, 0.25},
        {"slow", 1.20, 0.030, 0.60, 0.25},
    };
    return models;
}

// The match is exact, case included; an unknown name gives null.
const PlayerModel* findModel(const std::string& name) {
    for (const PlayerModel& model : standardModels()) {
        if (model.name == name) {
            return &model;
        }
    }
    return nullptr;
}

// Lives on the heap behind the session because others keep its address: the director points at
// `clock` and the log sink captures the State itself. `audio` is a borrowed pointer; the engine
// owns the object from installAudio() until the destructor installs null.
struct Session::State {
    engine::ManualClock clock;
    engine::SilentAudio* audio = nullptr;
    int logLines = 0;
    std::vector<std::string> savedRoots;
    std::vector<std::string> savedSearchPaths;
    std::int64_t frames = 0;

    // One frame of the real loop, the clock moved one frame first.
    void frame() {
        clock.advance(engine::ManualClock::kFrame);
        engine::director().mainLoop();
        ++frames;
    }
    // Frames for `seconds`, ending early once the stage stops playing.
    void think(double seconds, const Game* game) {
        // Rounds to the nearest whole frame: 0.25 s at 1/60 s a frame is 15 frames. The minimum of
        // one frame makes the clock move even for a tiny wait, as long as the stage is playing.
        const auto count = std::max<long>(1, std::lround(seconds / engine::ManualClock::kFrame));
        for (long i = 0; i < count && game->isPlaying; ++i) {
            frame();
        }
    }
};

// Takes over the engine's global services, then loads what play needs. The saved paths and
// replacement services are in place before the first check that can fail, so a constructor that
// stops early with `error_` set still leaves a state the destructor can undo. Since all of this is
// global, two sessions must not overlap.
Session::Session(const std::string& assetDir) : state_(std::make_unique<State>()) {
    engine::resetDirector();
    engine::Director& director = engine::director();
    director.setClock(&state_->clock);
    director.screen().setFrameSize({720, 1280});
    director.screen().setDesignResolution({720, 1280}, engine::ResolutionPolicy::FixedHeight);
    // Frames are stepped, never drawn: a whole run takes minutes, not hours.
    director.setFrameTarget(nullptr);

    state_->savedRoots = engine::files().assetRoots();
    state_->savedSearchPaths = engine::files().searchPaths();
    engine::files().setAssetRoots({assetDir});
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "new_ui", "game_en"});
    // The player's stored data is neither read nor written.
    engine::installSettings(std::make_unique<engine::SettingsStore>());
    auto silent = std::make_unique<engine::SilentAudio>();
    // The plain pointer is taken before the move, which leaves `silent` empty.
    state_->audio = silent.get();
    engine::installAudio(std::move(silent));
    State* state = state_.get();
    // Messages are counted and not printed; logLines() gives the total since the session began.
    engine::setLogSink(
        [state](engine::LogLevel, std::string_view, std::string_view) { ++state->logLines; });

    if (!engine::spriteFrames().addSpriteFramesWithFile("iconList.plist")) {
        error_ = assetDir + ": iconList.plist did not load";
        return;
    }
    for (const char* file : {"xuanzhong_1.ExportJson", "duipeng.ExportJson"}) {
        if (!engine::armatureData().addArmatureFileInfo(file)) {
            error_ = assetDir + ": " + file + " did not load";
            return;
        }
    }
    GameManage::resetForTests();
    // The mode is set after the reset and before loadLevelData(), whose catalogue the error below
    // names as that of mode 1.
    GameManage::gameMode = 1;
    GameManage::getInstance();
    engine::armatureData().waitForBackgroundLoads();
    GameManage::loadLevelData();
    if (!GameManage::levelJson.isArray() || GameManage::levelJson.empty()) {
        error_ = assetDir + ": the level catalogue of mode 1 has no levels";
        return;
    }
    // An empty scene starts the loop, so play() can swap its own scene in with replaceScene() for
    // each level.
    director.runWithScene(engine::Scene::create());
    director.mainLoop();  // the first frame only reads the clock
}

// Undoes the constructor from the users down to what they use: the director with its scenes goes
// first, then the game state, and after them the animation, audio, settings and picture stores.
// The pool is drained after the director and again after the stores, so objects released late in
// each half go too.
Session::~Session() {
    engine::director().setFrameTarget(nullptr);
    engine::resetDirector();
    engine::drainAutoreleasePool();
    GameManage::resetForTests();
    engine::armatureData().clear();
    engine::installAudio(nullptr);
    engine::installSettings(nullptr);
    engine::spriteFrames().removeSpriteFrames();
    engine::textures().removeAllTextures();
    engine::drainAutoreleasePool();
    // The sink holds a plain pointer to the State, so it must be removed before `state_` is
    // destroyed, which happens right after this body. Until here, lines logged during the teardown
    // are still counted.
    engine::setLogSink({});
    engine::files().setAssetRoots(state_->savedRoots);
    engine::files().setSearchPaths(state_->savedSearchPaths);
}

int Session::levelCount() const {
    return GameManage::levelJson.isArray() ? static_cast<int>(GameManage::levelJson.size()) : 0;
}

int Session::logLines() const {
    return state_->logLines;
}

// Plays one level from start to end. It first measures the stages on boards of its own, then
// resets the global game state, opens the play scene and loops: wait, choose a pair, tap twice,
// compare the game's counters. The results are read from the scene and GameManage before the scene
// is replaced. `loaded` turns false when the level has no stages, a layout fails or no scene can
// be made.
LevelRun Session::play(int level, const PlayerModel& model, unsigned seed) {
    LevelRun run;
    run.level = level;
    run.model = model.name;
    run.loaded = true;
    // The stages' sizes and clocks, read with the game's own board before play deals.
    for (int stage = 0;; ++stage) {
        const std::string name = stageLayoutName(GameManage::levelJson, level, stage);
        if (name.empty()) {
            break;
        }
        run.stages += 1;
        GameBoard board;
        board.stageIndex = stage;
        if (!board.initData(GameManage::levelJson, StageInputs{level, name})) {
            run.loaded = false;
            // The zeros keep both lists indexed by stage number, which the pair count below and
            // the report's limits column rely on.
            run.stageTiles.push_back(0);
            run.stageLimits.push_back(0.0);
            continue;
        }
        run.stageTiles.push_back(board.stageTiles);
        run.stageLimits.push_back(board.timeLimit);
        run.tiles += board.stageTiles;
    }
    engine::drainAutoreleasePool();
    if (run.stages == 0) {
        run.loaded = false;
        return run;
    }

    // The model's name is part of this seed, so models make their own choices, while the srand()
    // seed below leaves it out: models given the same level and seed start from the same rand()
    // sequence.
    std::seed_seq sequence{seed, static_cast<unsigned>(level), nameHash(model.name)};
    std::mt19937 rng(sequence);
    // Comes after the measuring boards, so any rand() calls they made do not shift the game's
    // sequence. The large factor keeps seeds and levels apart: seed 1 with level 2 gives 1000005,
    // seed 2 with level 1 gives 2000007.
    srand(seed * 1000003u + static_cast<unsigned>(level));
    GameManage::gameLevel = level;
    // The win flag, stars and score are global and would otherwise carry over from the level
    // before; the first two are read back as this run's result.
    GameManage::isWin = false;
    GameManage::NowStar = 0;
    GameManage::TotalScore = 0;
    GameManage::GameState = true;
    GameManage::SoundOn = true;
    // With no gold, bombs or mirrors, the refresh is the one prop in stock.
    GameManage::Gold = 0;
    GameManage::refreshNum = kRefreshStock;
    GameManage::bombNum = 0;
    GameManage::mirrorNum = 0;
    // The sound record and the frame count cover one level each: the first gives the re-deals, the
    // second is held against the frame budget.
    state_->audio->clear();
    state_->frames = 0;

    engine::Director& director = engine::director();
    engine::Scene* scene = Game::scene();
    if (scene == nullptr) {
        run.loaded = false;
        return run;
    }
    director.replaceScene(scene);
    state_->frame();
    Game* game = engine::firstChildOfKind<Game>(scene);

    // Caps the loop should the game-over panel never come. Stages with limits of 100 s and 80 s
    // give 100 + 10 + 80 + 10 = 200 s, about 12,000 frames.
    double budget = 0.0;
    for (const double limit : run.stageLimits) {
        budget += limit + kSlackSecondsPerStage;
    }
    const auto frameBudget = static_cast<std::int64_t>(budget / engine::ManualClock::kFrame);

    // Both halves of the touch are sent at one point with no frame between them, so a tap costs no
    // game time; waiting is left to think().
    const auto tap = [&](engine::Vec2 at) {
        director.eventDispatcher().touchBegan(1, at);
        director.eventDispatcher().touchEnded(1, at);
        run.taps += 1;
    };
    const auto tileAt = [&](int index) -> engine::Node* {
        return game->getChildByTag(index + Game::kTileTagBase);
    };
    // A picture id of 0 marks a cell without a tile. The index test comes first because a tile's
    // picture matches itself, and the node tests drop cells whose tile is no longer on the scene.
    const auto removable = [&](int a, int b) {
        return a != b && game->mapNodes[a]->imgid != 0 &&
               game->mapNodes[a]->imgid == game->mapNodes[b]->imgid &&
               game->canClearTwo(game->PointFromIndex(a), game->PointFromIndex(b)) &&
               tileAt(a) != nullptr && tileAt(b) != nullptr;
    };
    // Where a player taps to reach a tile: its centre, or else the part of it that its
    // neighbours drawn on top leave in view; none when nothing of it can be reached.
    const auto aimAt = [&](int index) -> std::optional<engine::Vec2> {
        const engine::Node* tile = tileAt(index);
        if (tile == nullptr) {
            return std::nullopt;
        }
        const engine::Vec2 centre = tile->getPosition();
        const engine::Size size = tile->getContentSize();
        const float w = size.width * tile->getScaleX();
        const float h = size.height * tile->getScaleY();
        const GridPoint cell = game->PointFromIndex(index);
        // Zero comes first in both lists, so the centre is tried before any other point. The
        // offsets are shares of the tile's drawn size, where 0.5 would be its edge: a tile 100
        // wide is probed at 30 and 42 to each side. At most 25 points are tried.
        for (const float fy : {0.0f, -0.3f, 0.3f, -0.42f, 0.42f}) {
            for (const float fx : {0.0f, -0.3f, 0.3f, -0.42f, 0.42f}) {
                const engine::Vec2 at{centre.x + fx * w, centre.y + fy * h};
                // The game's own lookup decides which cell a tap at this point would reach, so a
                // point covered by another tile is passed over.
                if (GameBoard::isSamePoints(game->pointOfView(at), cell)) {
                    return at;
                }
            }
        }
        return std::nullopt;
    };
    // A pair the player sees: any removable one, or the tutorial's while it points.
    const auto choosePair = [&]() -> std::optional<std::pair<int, int>> {
        if (game->hintStep == 1) {
            return std::pair{game->hintFirst, game->hintSecond};
        }
        // Filtering single tiles first keeps the pair search short: 20 free tiles leave 190 pairs
        // to test. The reach test stands last because it may need 25 lookups.
        std::vector<int> free;
        for (int i = 0; i < game->cellCount(); ++i) {
            if (game->mapNodes[i]->imgid != 0 && game->checkCanTouch(game->PointFromIndex(i)) &&
                aimAt(i)) {
                free.push_back(i);
            }
        }
        std::vector<std::pair<int, int>> pairs;
        for (std::size_t x = 0; x < free.size(); ++x) {
            for (std::size_t y = x + 1; y < free.size(); ++y) {
                if (removable(free[x], free[y])) {
                    pairs.emplace_back(free[x], free[y]);
                }
            }
        }
        // Must come before the draw below, as a remainder by zero is undefined.
        if (pairs.empty()) {
            return std::nullopt;
        }
        // Each call that gets here uses up one random number, even when the caller drops the pair,
        // so adding or removing a call changes the rest of the run. A plain remainder is used
        // because the library's distributions are not the same everywhere.
        return pairs[static_cast<std::size_t>(rng() % pairs.size())];
    };
    // Counts the cells that still hold a picture in the whole board, tiles covered by others
    // included, so the search time shrinks as the board empties.
    const auto tilesInView = [&] {
        int tiles = 0;
        for (const auto& node : game->mapNodes) {
            tiles += node->imgid != 0 ? 1 : 0;
        }
        return tiles;
    };

    int stage = game != nullptr ? game->stageIndex : 0;
    int completedPairs = 0;
    while (game != nullptr && state_->frames < frameBudget &&
           engine::firstChildOfKind<GameOverLayer>(director.getRunningScene()) == nullptr) {
        // A change of stage means the one before was emptied, so half its tiles are added as
        // pairs; `stage` must still be the old number here. With stages of 100 and 120 tiles and
        // 15 pairs gone in the second, the total at the end is 50 + 15 = 65.
        if (game->stageIndex != stage) {
            completedPairs += run.stageTiles[static_cast<std::size_t>(stage)] / 2;
            stage = game->stageIndex;
        }
        // Between stages and during the win wait, frames pass without a search. They count against
        // the budget, so the loop ends even if play does not resume.
        if (!game->isPlaying) {
            state_->frame();
            continue;
        }
        // The random factor runs from 1 - jitter up to just below 1 + jitter. For the fast model
        // with 100 tiles the base is 0.5 + 0.01 x 100 = 1.5 s, and a jitter of 0.25 spreads it
        // from 1.125 s to just under 1.875 s.
        const double search = (model.reaction + model.perTile * tilesInView()) *
                              (1.0 + model.jitter * (2.0 * unitInterval(rng) - 1.0));
        state_->think(search, game);
        if (!game->isPlaying) {
            continue;
        }
        // Chosen after the wait, because the board can change while the frames run and a pair
        // picked earlier might be gone.
        const std::optional<std::pair<int, int>> pair = choosePair();
        if (!pair) {
            state_->think(kStuckLookSeconds, game);
            // The board may offer a pair again after the longer look. That pair only tells the
            // player not to spend a prop; the next turn searches and chooses afresh.
            if (!game->isPlaying || choosePair()) {
                continue;
            }
            auto* button =
                engine::ui::findChildByName<engine::ui::Widget>(game->gameLayout, kRefreshButton);
            if (button == nullptr) {
                continue;  // nothing to do but wait for the clock
            }
            const engine::Size size = button->getContentSize();
            // The button's centre is given in its own coordinates and must be turned into scene
            // coordinates, which the touch dispatcher is fed with.
            tap(button->convertToWorldSpace({size.width / 2, size.height / 2}));
            run.propsUsed += 1;
            continue;
        }
        const auto [first, second] = *pair;
        const int clearedAtFirst = game->clearedPairs;
        tap(*aimAt(first));
        if (game->clearedPairs > clearedAtFirst) {
            // It made a pair with a tile left selected by a tap that missed.
            run.pairsTapped += 1;
            continue;
        }
        // The tap worked if the game now has this tile selected. If not, the second tap is left
        // out and the player starts a new search.
        if (!GameBoard::isSamePoints(game->selectedPoint, game->PointFromIndex(first))) {
            run.missedTaps += 1;
            continue;
        }
        state_->think(model.secondTap, game);
        // Frames have run since the first tap, so the stage may have ended or the pair may no
        // longer be removable; the aim is worked out anew below for the same reason.
        if (!game->isPlaying || !removable(first, second)) {
            continue;
        }
        const std::optional<engine::Vec2> secondAt = aimAt(second);
        if (!secondAt) {
            continue;
        }
        // Read right before the tap, so pairs the game removed during the wait are not credited to
        // the player.
        const int clearedBefore = game->clearedPairs;
        tap(*secondAt);
        if (game->clearedPairs > clearedBefore) {
            run.pairsTapped += 1;
        } else {
            run.missedTaps += 1;
        }
    }
    if (game != nullptr) {
        // Both signs are needed: the panel shows that the level ended, the flag that it was won. A
        // run cut off by the frame budget has no panel and counts as not won.
        run.won = GameManage::isWin &&
                  engine::firstChildOfKind<GameOverLayer>(director.getRunningScene()) != nullptr;
        run.stars = run.won ? GameManage::NowStar : 0;
        run.playedTime = game->playedTime;
        // Stage numbers start at 0, so the number of the stage where a lost run stopped equals the
        // stages finished before it.
        run.stagesCleared = run.won ? run.stages : stage;
        const int cleared = completedPairs + game->clearedPairs;
        // Pairs that went without a successful tap: 65 cleared and 60 tapped leave 5.
        run.forcedRemovals = std::max(0, cleared - run.pairsTapped);
        const auto reshuffles = std::count_if(
            state_->audio->calls().begin(), state_->audio->calls().end(),
            [](const engine::AudioCall& call) {
                return call.op == engine::AudioOp::PlayEffect && call.path == kReshuffleSound;
            });
        // The refresh prop is taken to play the same effect as the game's own re-deal, so its uses
        // are subtracted: 4 plays with 1 prop used leave 3 re-deals.
        run.reshuffles = std::max(0, static_cast<int>(reshuffles) - run.propsUsed);
    }
    run.frames = state_->frames;
    // The next level starts on a scene of its own; this one goes with its panels.
    director.replaceScene(engine::Scene::create());
    // This frame lets the scene change take effect. It runs after the frame count was stored, so
    // it is not part of the level's figure.
    state_->frame();
    state_->audio->clear();
    return run;
}

// Works in two passes: the first walks the catalogue and collects each layout once, in order of
// first use, with the levels that play it; the second samples each layout. A layout shared by
// several levels is thus dealt once, with the inputs of the first of them.
std::vector<StageDeals> Session::surveyDeals(int seeds, unsigned seed, int dealsPerStart) const {
    std::vector<StageDeals> deals;
    std::map<std::string, std::size_t> byName;
    for (int level = 1; level <= levelCount(); ++level) {
        for (int stage = 0;; ++stage) {
            const std::string name = stageLayoutName(GameManage::levelJson, level, stage);
            if (name.empty()) {
                break;
            }
            // The map keeps positions and not pointers, since the vector may move its entries as
            // it grows. deals.size() is the place a new entry is about to take.
            auto [at, added] = byName.try_emplace(name, deals.size());
            if (added) {
                StageDeals entry;
                entry.layout = name;
                entry.firstLevel = level;
                deals.push_back(entry);
            }
            deals[at->second].levels.push_back(level);
        }
    }
    for (StageDeals& entry : deals) {
        const std::optional<MapLayout> layout = loadMapLayout(entry.layout);
        if (!layout) {
            // A layout that does not load keeps its place in the list with no figures; the report
            // looks for an entry with `seeds` above 0 when it needs sample counts.
            continue;
        }
        levelcheck::DealPlan plan;
        plan.starts = seeds;
        plan.dealsPerStart = dealsPerStart;
        plan.seed = seed;
        // With the early stop off, the sampling is not cut short for stages that are plainly
        // clear, and the report can quote one set of counts for the whole table.
        plan.stopWhenClear = false;
        const levelcheck::DealEstimate estimate =
            levelcheck::estimateDeals(StageInputs{entry.firstLevel, entry.layout}, *layout, plan);
        entry.tiles = estimate.tiles;
        entry.seeds = estimate.starts;
        entry.stuck = estimate.stuckStarts;
        entry.deals = estimate.deals;
        entry.noPairDeals = estimate.noPairDeals;
        entry.stuckRate = estimate.stuckRate;
        entry.stuckBound = estimate.stuckBound;
    }
    return deals;
}

namespace {

// Null when this model has no run of the level; callers leave such a run out or print empty cells.
const LevelRun* runOf(const Report& report, int level, const std::string& model) {
    for (const LevelRun& run : report.runs) {
        if (run.level == level && run.model == model) {
            return &run;
        }
    }
    return nullptr;
}

// Drops a level that equals the one just before it, so the runs must be grouped by level: 1, 1, 2,
// 2 gives 1, 2, but 1, 2, 1 would list level 1 twice.
std::vector<int> levelsOf(const Report& report) {
    std::vector<int> levels;
    for (const LevelRun& run : report.runs) {
        if (levels.empty() || levels.back() != run.level) {
            levels.push_back(run.level);
        }
    }
    return levels;
}

std::string join(const std::vector<int>& levels) {
    if (levels.empty()) {
        return "none";
    }
    std::string text;
    for (const int level : levels) {
        text += (text.empty() ? "" : ", ") + std::to_string(level);
    }
    return text;
}

}  // namespace

// A loss, fewer than three stars or any prop used puts a level on the list. A level without a run
// of the "fast" model is left out, so a report made without that model lists nothing.
std::vector<int> levelsMissingFastGoal(const Report& report) {
    std::vector<int> missing;
    for (const int level : levelsOf(report)) {
        const LevelRun* run = runOf(report, level, "fast");
        if (run != nullptr && (!run->won || run->stars < 3 || run->propsUsed > 0)) {
            missing.push_back(level);
        }
    }
    return missing;
}

// Here a win is enough: stars and props do not matter, unlike in the fast goal.
std::vector<int> levelsMissingSlowGoal(const Report& report) {
    std::vector<int> missing;
    for (const int level : levelsOf(report)) {
        const LevelRun* run = runOf(report, level, "slow");
        if (run != nullptr && !run->won) {
            missing.push_back(level);
        }
    }
    return missing;
}

// Builds the whole page from the report and the constants above, so the text follows when those
// change. A report with runs must have at least one model, since the level table reads
// models.front().
std::string markdown(const Report& report) {
    std::ostringstream out;
    out << "# Balance report\n\n"
        << "Every shipped level of game mode 1 played through the real play scene by taps only, "
           "offscreen on the manual clock, by each player model below, from seed "
        << report.seed << ". Regenerate with `autoplay --out docs/balance.md --csv balance.csv` "
        << "and `python3 tools/plot_balance.py balance.csv docs/images/balance.png` (Debian's "
           "python3-matplotlib).\n\n"
        << "## Player models\n\n"
        << "Before each pair a model searches for `(reaction + perTile × n) × (1 + jitter × u)` "
           "seconds, n the tiles on the board and u uniform in [-1, 1), taps the pair's first "
           "tile, and taps the second `secondTap` seconds later. It picks any removable pair at "
           "random (the tutorial's pair while the hand points). When the board offers no pair it "
           "looks "
        << fixed(kStuckLookSeconds, 1) << " s more, then taps the refresh prop.\n\n"
        << "| model | reaction (s) | perTile (s) | secondTap (s) | jitter | per pair at n = 100 "
           "(s) |\n|---|---|---|---|---|---|\n";
    for (const PlayerModel& model : report.models) {
        out << "| " << model.name << " | " << fixed(model.reaction, 2) << " | "
            << fixed(model.perTile, 3) << " | " << fixed(model.secondTap, 2) << " | "
            << fixed(model.jitter, 2) << " | "
            << fixed(model.reaction + model.perTile * 100 + model.secondTap, 2) << " |\n";
    }
    const std::vector<int> fastMissing = levelsMissingFastGoal(report);
    const std::vector<int> slowMissing = levelsMissingSlowGoal(report);
    out << "\n## Goals\n\n"
        << "Stars come from the level's played seconds per tile: three at most "
        << fixed(kThreeStarPace, 1) << ", two at most " << fixed(kTwoStarPace, 1)
        << ", one for any other win.\n\n"
        << "- Three stars for the fast model without props: " << fastMissing.size()
        << " levels miss it: " << join(fastMissing) << ".\n"
        << "- A win for the slow model: " << slowMissing.size()
        << " levels miss it: " << join(slowMissing) << ".\n\n"
        << "![seconds per tile](images/balance.png)\n\n"
        << "## Levels\n\n"
        << "Time is the play scene's own clock of the level (banners excluded); limits are each "
           "stage's clock. Columns per model: seconds, seconds per tile, stars (0 = lost), "
           "re-deals by the game, forced removals, props used.\n\n"
        << "| level | tiles | limits (s) |";
    for (const PlayerModel& model : report.models) {
        out << " " << model.name << " s | s/tile | ★ | re-deals | forced | props |";
    }
    out << "\n|---|---|---|";
    // Six columns a model, here, in the header and in both kinds of row below; a column added to
    // one must be added to all or the table breaks.
    for (std::size_t i = 0; i < report.models.size(); ++i) {
        out << "---|---|---|---|---|---|";
    }
    out << "\n";
    for (const int level : levelsOf(report)) {
        // Tiles and limits were measured before play and do not depend on the model, so the first
        // model's run speaks for the level. Without that run both cells stay empty.
        const LevelRun* any = runOf(report, level, report.models.front().name);
        out << "| " << level << " | ";
        std::string tiles;
        std::string limits;
        // Stages are joined in order, so a level with stages of 100 and 120 tiles shows "100+120".
        for (std::size_t s = 0; any != nullptr && s < any->stageTiles.size(); ++s) {
            if (s != 0) {
                tiles += '+';
                limits += '+';
            }
            tiles += std::to_string(any->stageTiles[s]);
            limits += fixed(any->stageLimits[s], 0);
        }
        out << tiles << " | " << limits << " |";
        for (const PlayerModel& model : report.models) {
            const LevelRun* run = runOf(report, level, model.name);
            if (run == nullptr) {
                out << " | | | | | |";
                continue;
            }
            out << " " << fixed(run->playedTime, 1) << " | " << fixed(run->secondsPerTile(), 2)
                << " | " << run->stars << " | " << run->reshuffles << " | " << run->forcedRemovals
                << " | " << run->propsUsed << " |";
        }
        out << "\n";
    }
    if (!report.deals.empty()) {
        // The plan's figures, from a layout that loaded.
        const StageDeals* sample = &report.deals.front();
        for (const StageDeals& deal : report.deals) {
            if (deal.seeds > 0) {
                sample = &deal;
                break;
            }
        }
        const StageDeals& first = *sample;
        // Deals per start worked back from the totals: 20,000 deals over 400 starts give 50. The
        // test avoids a division by zero when no layout loaded.
        const long perStart = first.seeds > 0 ? first.deals / first.seeds : 0;
        out << "\n## Deals without a pair\n\n"
            << "Per stage layout, " << first.seeds
            << " stage starts, one seed each, dealt as the game deals them (a deal, then up to "
               "ten re-deals while no pair can be removed), and each start's pictures dealt "
            << perStart << " times more, " << first.deals
            << " deals a stage. The picture count depends on the level; each layout is dealt as "
               "at the first level that plays it.\n\n"
            << "Every deal is a fresh shuffle of the same pictures, so a start whose pictures "
               "leave no pair with chance p stays stuck with chance p^"
            << levelcheck::kDealsAtStart
            << " (the player then needs a prop or loses on the clock). The estimate is the mean "
               "of p^"
            << levelcheck::kDealsAtStart << " over the picture sets the starts draw: p^"
            << levelcheck::kDealsAtStart
            << " of the deals' p, corrected for the spread of p between starts; the bound takes "
               "p three standard errors higher. `validate-levels` refuses a stage whose bound "
               "exceeds "
            << levelcheck::oneIn(levelcheck::kMaxStuckRate)
            << " at any level that plays it. The starts seen stuck can only show rates above "
               "about "
            << levelcheck::oneIn(1.0 / std::max(first.seeds, 1))
            << "; the estimate tells the rest.\n\n"
            << "| stage | levels | tiles | deal without a pair | stuck starts seen | estimated "
               "stuck per 10 million | bound per 10 million |\n|---|---|---|---|---|---|---|\n";
        // Rates are scaled to 10 million starts to be readable: the validator's limit of 1e-5
        // would show as 100.0 in the bound column.
        for (const StageDeals& deal : report.deals) {
            out << "| `" << deal.layout << "` | " << join(deal.levels) << " | " << deal.tiles
                << " | " << fixed(100.0 * deal.noPair(), 1) << " % | " << deal.stuck << " | "
                << fixed(1e7 * deal.stuckRate, 1) << " | " << fixed(1e7 * deal.stuckBound, 1)
                << " |\n";
        }
    }
    return out.str();
}

// One row a run, with the stage limits summed into one number. Fields are written without quotes,
// so a model's name must not contain a comma.
std::string csv(const Report& report) {
    std::ostringstream out;
    out << "level,model,tiles,limit,played,seconds_per_tile,won,stars,reshuffles,forced,props\n";
    for (const LevelRun& run : report.runs) {
        double limit = 0.0;
        for (const double stageLimit : run.stageLimits) {
            limit += stageLimit;
        }
        out << run.level << "," << run.model << "," << run.tiles << "," << fixed(limit, 3) << ","
            << fixed(run.playedTime, 3) << "," << fixed(run.secondsPerTile(), 4) << ","
            << (run.won ? 1 : 0) << "," << run.stars << "," << run.reshuffles << ","
            << run.forcedRemovals << "," << run.propsUsed << "\n";
    }
    return out.str();
}

}  // namespace autoplay
