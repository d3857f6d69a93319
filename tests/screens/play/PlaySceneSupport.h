#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/draw/LabelAtlas.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "platform/HostCalls.h"
#include "tests/screens/play/GameSceneSupport.h"
#include "tests/support/FakeHost.h"

namespace scenetest {

// Four tiles in a row, each with both sides open.
inline constexpr const char* kFourFree = R"({
  "mapSize": {"x": 7, "y": 1, "z": 1},
  "mapdata": [[1, 0, 1, 0, 1, 0, 1]]
})";

// Eight tiles in a row, each with both sides open.
inline constexpr const char* kEightFree = R"({
  "mapSize": {"x": 15, "y": 1, "z": 1},
  "mapdata": [[1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1]]
})";

// Three tiles in a row and one more lying on the last: cells 0, 2 and 4 of layer 0 and
// cell 4 of layer 1 (index 9), which covers cell 4.
inline constexpr const char* kOneOnAnother = R"({
  "mapSize": {"x": 5, "y": 1, "z": 2},
  "mapdata": [[1, 0, 1, 0, 1], [0, 0, 0, 0, 1]]
})";

// Three tiles side by side and one apart: cells 0, 1, 2 and 4. Cell 1 is not free.
inline constexpr const char* kRowWithGap = R"({
  "mapSize": {"x": 5, "y": 1, "z": 1},
  "mapdata": [[1, 1, 1, 0, 1]]
})";

// Two tiles lying on two others (cells 0 and 2 under 3 and 5).
inline constexpr const char* kTwoCovered = R"({
  "mapSize": {"x": 3, "y": 1, "z": 2},
  "mapdata": [[1, 0, 1], [1, 0, 1]]
})";

// The whole play scene in the test's running scene: its layout, HUD, banner, clock and
// props, with a host that speaks English, a memory-only settings store and the player
// state made as at launch. Taps go through the engine's touch dispatch at design points.
class PlaySceneTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // Frames are stepped, not drawn: these tests read the scene, not its pixels.
        engine::director().setFrameTarget(nullptr);
        host.addBridgeMethods();
        engine::installSettings(std::make_unique<engine::SettingsStore>());
        engine::files().setSearchPaths({"layouts", "data", "gameui", "sound", "effect", "game_en"});
        for (const char* file : {"xuanzhong_1.ExportJson", "duipeng.ExportJson"}) {
            ASSERT_TRUE(engine::armatureData().addArmatureFileInfo(file));
        }
        GameManage::getInstance();
        engine::armatureData().waitForBackgroundLoads();
        GameManage::Gold = 0;
        GameManage::bombNum = 0;
        GameManage::mirrorNum = 0;
        GameManage::refreshNum = 0;
    }

    void TearDown() override {
        engine::armatureData().clear();
        GameSceneTest::TearDown();
        engine::installSettings(nullptr);
    }

    // A play scene for `level`, whose stages are the given layouts (name, text), in the
    // running scene; the banner has not run yet.
    Game* openLevel(const std::vector<std::pair<std::string, std::string>>& stages, int level = 6,
                    unsigned seed = 1) {
        std::vector<std::string> names;
        for (const auto& [name, text] : stages) {
            writeLayout(name, text);
            names.push_back(name);
        }
        setCatalogue(level, names);
        GameManage::gameLevel = level;
        srand(seed);
        return addGame();
    }

    // The same, with the banner run and the stage in play.
    Game* playLevel(const std::vector<std::pair<std::string, std::string>>& stages, int level = 6,
                    unsigned seed = 1) {
        openLevel(stages, level, seed);
        runBanner();
        EXPECT_TRUE(game->isPlaying);
        return game;
    }

    void runBanner() { runSeconds(kBannerSeconds + 0.05); }

    // Stage 1 of a shipped level of the loaded mode, dealt from `seed`, past its banner.
    void playShippedLevel(int level, unsigned seed) {
        GameManage::loadLevelData();
        ASSERT_GT(GameManage::levelJson.size(), static_cast<unsigned>(level));
        GameManage::gameLevel = level;
        srand(seed);
        addGame();
        runBanner();
        ASSERT_TRUE(game->isPlaying);
    }

    // Gives cells the pictures asked for (index → picture id) and redraws them.
    void setPictures(const std::map<int, int>& pictures) {
        for (const auto& [index, id] : pictures) {
            game->mapNodes[index]->imgid = id;
        }
        std::fill(std::begin(game->imgCount), std::end(game->imgCount), 0);
        for (const auto& node : game->mapNodes) {
            if (node->imgid != 0) {
                game->imgCount[node->imgid] += 1;
            }
        }
        game->redrawPictures();
    }

    void touchAt(engine::Vec2 at) {
        engine::director().eventDispatcher().touchBegan(1, at);
        engine::director().eventDispatcher().touchEnded(1, at);
    }

    // Taps the centre of a cell's tile sprite; the tile must be on the board.
    void tapCell(int index) {
        engine::Sprite* sprite = tile(index);
        ASSERT_NE(sprite, nullptr) << "no tile sprite for cell " << index;
        touchAt(sprite->getPosition());
    }

    engine::ui::Widget* widget(const std::string& name) const {
        return engine::ui::findChildByName<engine::ui::Widget>(game->gameLayout, name);
    }

    void tapWidget(const std::string& name) {
        engine::ui::Widget* button = widget(name);
        ASSERT_NE(button, nullptr) << name;
        const engine::Size size = button->getContentSize();
        touchAt(button->convertToWorldSpace({size.width / 2, size.height / 2}));
    }

    std::string labelText(engine::ui::TextAtlas* label) const {
        return label == nullptr ? "<none>" : label->getString();
    }

    // How often an effect was asked for since the sounds were last cleared.
    int played(const std::string& name) const {
        return static_cast<int>(std::count_if(
            sounds->calls().begin(), sounds->calls().end(), [&](const engine::AudioCall& call) {
                return call.op == engine::AudioOp::PlayEffect && call.path == name;
            }));
    }

    // Panels standing in the given scene, of a given kind.
    template <class Panel>
    std::vector<Panel*> panelsIn(const engine::Node* parent) const {
        std::vector<Panel*> found;
        for (engine::Node* child : parent->getChildren()) {
            if (auto* panel = dynamic_cast<Panel*>(child)) {
                found.push_back(panel);
            }
        }
        return found;
    }

    // The number the stage banner shows, or "<none>" when no banner is up.
    std::string bannerNumber() const {
        const engine::Node* banner = game->getChildByTag(Game::kBannerTag);
        if (banner != nullptr) {
            for (const engine::Node* child : banner->getChildren()) {
                if (const auto* number = dynamic_cast<const engine::LabelAtlas*>(child)) {
                    return number->getString();
                }
            }
        }
        return "<none>";
    }

    int tilesOnBoard() const {
        int tiles = 0;
        for (const auto& node : game->mapNodes) {
            tiles += node->imgid != 0 ? 1 : 0;
        }
        return tiles;
    }

    static constexpr double kBannerSeconds = 2.4;

    testing_support::FakeHost host;
    platform::ScopedHostCalls installHost{host};
};

}  // namespace scenetest
