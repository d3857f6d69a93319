#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "screens/ChooseLayer.h"
#include "screens/GameOverLayer.h"
#include "screens/GamePause.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"
#include "tests/screens/play/PlaySceneSupport.h"

namespace paneltest {

// A level of four free tiles in play, under the real panels, with the settings kept in a
// file of a scratch folder (so that a flush can be read back) and the share picture's
// folder there too.
class PanelTest : public scenetest::PlaySceneTest {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        scratch_ =
            std::filesystem::temp_directory_path() /
            ("orchard-panels-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(scratch_ / "layouts");
        PlaySceneTest::SetUp();
        engine::installSettings(std::make_unique<engine::SettingsStore>(settingsPath()));
        engine::files().setWritableFolder((scratch_ / "data").string());
        // Panel layouts written by a test come before the shipped ones.
        std::vector<std::string> roots = engine::files().assetRoots();
        roots.insert(roots.begin(), scratch_.string());
        engine::files().setAssetRoots(roots);
    }

    void TearDown() override {
        PlaySceneTest::TearDown();
        engine::files().setWritableFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }

    std::string settingsPath() const { return (scratch_ / "settings.json").string(); }

    // What a fresh start would read from the settings file.
    int storedInteger(const std::string& key, int fallback) const {
        engine::SettingsStore reread(settingsPath());
        return reread.getInteger(key, fallback);
    }

    // A layout file of the test's own, found before the shipped one of the same name.
    void writePanelLayout(const std::string& file, const std::string& text) {
        std::FILE* out = std::fopen((scratch_ / "layouts" / file).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

    // Level `level` of a catalogue of `levels` levels of four free tiles, in play.
    Game* playFour(int level = 6, int levels = 10) {
        writeLayout("four", scenetest::kFourFree);
        setCatalogue(levels, {"four"});
        GameManage::gameLevel = level;
        srand(1);
        addGame();
        runBanner();
        EXPECT_TRUE(game->isPlaying);
        return game;
    }

    // The pause panel as the pause button opens it, popped in.
    GamePause* pauseByButton() {
        tapWidget("_pause");
        const std::vector<GamePause*> pauses = panelsIn<GamePause>(scene());
        EXPECT_EQ(pauses.size(), 1u);
        runSeconds(kPopInSeconds);
        return pauses.empty() ? nullptr : pauses.front();
    }

    // The level ends as the play scene ends it, with the outcome given.
    GameOverLayer* endLevel(bool win, int stars, int score) {
        GameManage::isWin = win;
        GameManage::NowStar = stars;
        GameManage::TotalScore = score;
        game->gameOver();
        const std::vector<GameOverLayer*> results = panelsIn<GameOverLayer>(scene());
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? nullptr : results.front();
    }

    template <class T = engine::ui::Widget>
    static T* part(const engine::Node* panel, const std::string& name) {
        return engine::ui::findChildByName<T>(panel, name);
    }

    // Taps the middle of a panel's widget through the dispatcher.
    void tapPart(const engine::Node* panel, const std::string& name) {
        engine::ui::Widget* widget = part(panel, name);
        ASSERT_NE(widget, nullptr) << name;
        touchAt(middleOf(widget));
    }

    static engine::Vec2 middleOf(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }

    // The running scene after a fade has had its time.
    engine::Scene* afterFade() {
        runSeconds(kFadeSeconds + 0.1);
        EXPECT_FALSE(engine::director().isInTransition());
        return engine::director().getRunningScene();
    }

    // Whether a point lies on a button of the panel that would take it.
    static bool isOnButton(const engine::Node* panel, engine::Vec2 at) {
        bool on = false;
        panel->walkInDrawingOrder(
            [&](engine::Node* node) {
                const auto* button = dynamic_cast<const engine::ui::Button*>(node);
                on = on || (button != nullptr && button->isEnabled() && button->hitTest(at));
            },
            true);
        return on;
    }

    // How often the host was asked for a method.
    int hostCalls(const std::string& name) const {
        int count = 0;
        for (const auto& call : host.calls()) {
            count += call.name == name ? 1 : 0;
        }
        return count;
    }

    static constexpr double kPopInSeconds = 0.5;
    static constexpr double kFadeSeconds = 1.0;

private:
    std::filesystem::path scratch_;
};

}  // namespace paneltest
