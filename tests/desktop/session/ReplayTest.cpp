#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/Recording.h"
#include "desktop/session/GameSession.h"
#include "screens/play/Game.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using desktop::InputEvent;
using testsupport::ChildResult;
using testsupport::ChildSetup;
using testsupport::runChild;

// Progress a player already had: the recording must carry it, or the replay would start
// from nothing.
constexpr const char* kStoredProgress =
    R"({"values" : {"FirstPlay" : 1, "gold" : 4321, "bombNum" : 5}, "version" : 1})";
constexpr long kPasses = 900;
constexpr long kFirstTap = 240;  // the stage's banner is gone by then
constexpr long kTapEvery = 9;
constexpr long kBackground = 800;
constexpr long kForeground = 830;

int tilesLeft(const Game& game) {
    int tiles = 0;
    for (int i = 0; i < game.cellCount(); ++i) {
        tiles += game.getChildByTag(i + Game::kTileTagBase) != nullptr ? 1 : 0;
    }
    return tiles;
}

// A player who taps the tiles on the board one after another (pairs come off whenever two
// taps in a row find the same free picture), swipes across the board, and leaves for the
// background and comes back at the end.
class TileTapper final : public desktop::InputScript {
public:
    void eventsAt(long pass, std::vector<InputEvent>& out) override {
        using Kind = InputEvent::Kind;
        if (pass == kBackground) {
            out.push_back(InputEvent::moment(Kind::Background));
        } else if (pass == kForeground) {
            out.push_back(InputEvent::moment(Kind::Foreground));
        } else if (pass == kBackground - 20) {
            out.push_back(InputEvent::touch(Kind::TouchBegan, 3, {600, 700}));
            out.push_back(InputEvent::touch(Kind::TouchMoved, 3, {400.25f, 690.5f}));
            out.push_back(InputEvent::touch(Kind::TouchEnded, 3, {120.125f, 680.75f}));
        } else if (pass >= kFirstTap && pass < kBackground - 40 && pass % kTapEvery == 0) {
            tapNextTile(out);
        }
    }
    bool endsAfter(long pass) const override { return pass + 1 >= kPasses; }

private:
    void tapNextTile(std::vector<InputEvent>& out) {
        const Game* game = Game::running();
        if (game == nullptr || game->cellCount() == 0) {
            return;
        }
        for (int tries = 0; tries < game->cellCount(); ++tries) {
            next_ = (next_ + 7) % game->cellCount();
            if (const engine::Node* tile = game->getChildByTag(next_ + Game::kTileTagBase)) {
                const engine::Vec2 at = tile->getParent()->convertToWorldSpace(tile->getPosition());
                out.push_back(InputEvent::touch(InputEvent::Kind::TouchBegan, 1, at));
                out.push_back(InputEvent::touch(InputEvent::Kind::TouchEnded, 1, at));
                return;
            }
        }
    }
    int next_ = 0;
};

using testsupport::readText;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The lines of a recording that the keep test does not throw away.
std::string keepLines(const std::string& text,
                      const std::function<bool(const std::string&)>& keep) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (keep(line)) {
            kept += line + '\n';
        }
    }
    return kept;
}

using testsupport::describe;

// One game of level 1 is recorded in this process; every test plays it back through the
// shipped command, in processes of their own, as a bug report would be.
class ReplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch() = std::make_unique<testsupport::TemporaryFolder>("orchard-replay-test");
        folder() = scratch()->path();
        fs::create_directories(folder() / "player");
        writeText(folder() / "player" / "settings.json", kStoredProgress);

        desktop::Options options;
        options.offscreen = true;
        options.assetDir = ORCHARD_ASSET_DIR;
        options.dataDir = (folder() / "player").string();
        // A small phone: the sanitizer build draws every pixel slowly.
        options.frameWidth = 360;
        options.frameHeight = 640;
        options.frameGiven = true;
        options.level = 1;
        options.seed = 20261224;
        options.language = "en";
        options.record = (folder() / "game.replay").string();
        options.screenshot = (folder() / "recorded.png").string();
        TileTapper tapper;
        options.frames = static_cast<int>(kPasses);
        desktop::SessionHooks hooks;
        hooks.script = &tapper;
        hooks.afterPass = [](long pass) {
            if (const Game* game = Game::running()) {
                if (pass == kFirstTap) {
                    tilesAtFirstTap() = tilesLeft(*game);
                }
                tilesAtEnd() = tilesLeft(*game);
            }
            return true;
        };
        exitCode() = desktop::runGame(options, hooks);
        playerDataAfterRecording() = readText(folder() / "player" / "settings.json");
    }
    static void TearDownTestSuite() { scratch().reset(); }

    void SetUp() override { ASSERT_EQ(exitCode(), 0); }

    static ChildResult replay(const fs::path& recording, const std::string& screenshot) {
        ChildSetup child;
        child.folder = folder().string();
        child.environment["SDL_AUDIODRIVER"] = "dummy";
        return runChild(ORCHARD_TILES_BINARY,
                        {"--offscreen", "--replay", recording.string(), "--screenshot", screenshot},
                        child);
    }
    // The recording with some of its lines left out, as a file of its own.
    static fs::path variant(const std::string& name,
                            const std::function<bool(const std::string&)>& keep) {
        const fs::path path = folder() / name;
        writeText(path, keepLines(readText(folder() / "game.replay"), keep));
        return path;
    }

    static std::unique_ptr<testsupport::TemporaryFolder>& scratch() {
        static std::unique_ptr<testsupport::TemporaryFolder> made;
        return made;
    }
    static fs::path& folder() {
        static fs::path path;
        return path;
    }
    static int& exitCode() {
        static int code = -1;
        return code;
    }
    static int& tilesAtFirstTap() {
        static int tiles = 0;
        return tiles;
    }
    static int& tilesAtEnd() {
        static int tiles = 0;
        return tiles;
    }
    static std::string& playerDataAfterRecording() {
        static std::string text;
        return text;
    }
};

TEST_F(ReplayTest, TheRecordedGameIsOneThatChangedTheBoard) {
    // Without pairs taken, a matching replay would prove little.
    EXPECT_GT(tilesAtFirstTap(), 0);
    EXPECT_LT(tilesAtEnd(), tilesAtFirstTap());
    const auto parsed = desktop::readRecording((folder() / "game.replay").string());
    ASSERT_TRUE(parsed.recording) << parsed.error;
    const desktop::Recording& recording = *parsed.recording;
    ASSERT_TRUE(recording.end);
    EXPECT_EQ(recording.end->passes, kPasses);
    EXPECT_EQ(recording.start.level, 1);
    EXPECT_EQ(recording.start.seed, 20261224u);
    ASSERT_EQ(recording.start.files.size(), 1u);
    EXPECT_EQ(recording.start.files[0].name, "settings.json");
    EXPECT_EQ(recording.start.files[0].bytes, kStoredProgress);
    EXPECT_GT(recording.events.size(), 100u);
}

TEST_F(ReplayTest, AReplayEndsOnTheRecordedScreenshotBitForBit) {
    const ChildResult run = replay(folder() / "game.replay", "replayed.png");
    ASSERT_TRUE(run.exited && run.status == 0) << describe(run);
    EXPECT_NE(run.out.find("the same end as recorded (settings and last frame)"), std::string::npos)
        << run.out;
    const std::string recorded = readText(folder() / "recorded.png");
    ASSERT_FALSE(recorded.empty());
    EXPECT_TRUE(recorded == readText(folder() / "replayed.png"));
    // The replay played on a copy: the player's own data is as the recorded run left it.
    EXPECT_EQ(readText(folder() / "player" / "settings.json"), playerDataAfterRecording());
}

TEST_F(ReplayTest, AReplayThatGoesAnotherWaySaysWhatDiffers) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> keep;
        const char* says;
    };
    const Case cases[] = {
        // Without the taps on the tiles no pair comes off, and the score shows it.
        {"taps left out",
         [](const std::string& line) {
             const long pass = std::atol(line.c_str());
             return !(pass >= kFirstTap && pass < kBackground - 40 &&
                      (line.find(" down ") != std::string::npos ||
                       line.find(" up ") != std::string::npos));
         },
         "the last frame differs"},
        // Without the stored progress the game starts with other gold.
        {"player's data left out",
         [](const std::string& line) { return !line.starts_with("file settings.json"); },
         "the stored settings differ"},
    };
    for (const Case& c : cases) {
        const fs::path path = variant(std::string(c.name) + ".replay", c.keep);
        const ChildResult run = replay(path, "variant.png");
        EXPECT_TRUE(run.exited && run.status == 3) << c.name << ": " << describe(run);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    }
}

TEST_F(ReplayTest, ARecordingCutShortByACrashStillPlays) {
    // Everything before a crash reached the file; the replay plays it and a second more.
    const fs::path path = variant("crashed.replay", [](const std::string& line) {
        return !line.starts_with("end ") && std::atol(line.c_str()) < 600;
    });
    const ChildResult run = replay(path, "crashed.png");
    EXPECT_TRUE(run.exited && run.status == 0) << describe(run);
    EXPECT_TRUE(fs::exists(folder() / "crashed.png"));
}

// Needs no recorded game: the file is refused before anything starts.
TEST(ReplayRefusalTest, ABrokenRecordingIsRefusedWithItsLine) {
    const testsupport::TemporaryFolder scratch("orchard-replay-refusal");
    const fs::path folder = scratch.path();
    writeText(folder / "broken.replay",
              "orchard-tiles recording 1\nscreen 720x1280\nlanguage en\nseed 1\n"
              "calendar 0 0\nfile ../../escape.json e30=\nstart\n");
    ChildSetup child;
    child.folder = folder.string();
    child.environment["SDL_AUDIODRIVER"] = "dummy";
    const ChildResult run =
        runChild(ORCHARD_TILES_BINARY, {"--offscreen", "--replay", "broken.replay"}, child);
    EXPECT_TRUE(run.exited && run.status == 2) << describe(run);
    EXPECT_NE(run.err.find("broken.replay cannot be played: line 6: the file name "
                           "../../escape.json is not a plain name"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.json"));
}

}  // namespace

namespace {

TEST(WindowTitleTest, TheWindowIsNamedInTheHostsLanguage) {
    EXPECT_EQ(desktop::windowTitleFor("en"), "Orchard Tiles");
    EXPECT_EQ(desktop::windowTitleFor("zh"), "果园连连看");
}

}  // namespace
