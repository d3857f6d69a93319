#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Widget.h"
#include "platform/HostCalls.h"
#include "screens/ChooseLayer.h"
#include "screens/MainMenuLayer.h"
#include "state/GameManage.h"
#include "state/SettingsKeys.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ManualCalendar.h"

namespace screentest {

namespace keys = settings_keys;

// The main menu and the level chooser in the engine's running scene on the manual clock:
// the shipped layouts and pictures, a 45-level catalogue of mode 1 (shipped stages) in a
// scratch folder found before the shipped data, a settings file of its own there, a host
// that speaks English, a calendar set by hand and sounds recorded. Taps and keys go
// through the engine's dispatcher. Checks on the way out that nothing was leaked.
class ScreensTest : public testsupport::EngineTest {
protected:
    static constexpr int kLevels = 45;

    void SetUp() override {
        liveBefore_ = engine::Ref::liveObjects();
        EngineTest::SetUp();
        GameManage::resetForTests();
        static std::atomic<int> counter{0};
        folder_ =
            std::filesystem::temp_directory_path() /
            ("orchard-screens-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_ / "data");
        std::filesystem::create_directories(folder_ / "gameui");
        writeCatalogue(kLevels);
        savedRoots_ = engine::files().assetRoots();
        savedSearchPaths_ = engine::files().searchPaths();
        engine::files().setAssetRoots({folder_.string(), ORCHARD_ASSET_DIR});
        useLanguage("game_en");
        engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
            logLines.push_back(std::string(tag) + ": " + std::string(text));
        });
        auto silent = std::make_unique<engine::SilentAudio>();
        sounds = silent.get();
        engine::installAudio(std::move(silent));
        host.addBridgeMethods();
        openStore();
        calendar->set(2024, 3, 15);
        GameManage::getInstance();
        engine::armatureData().waitForBackgroundLoads();
    }

    void TearDown() override {
        engine::armatureData().clear();
        EngineTest::TearDown();
        GameManage::resetForTests();
        engine::installAudio(nullptr);
        engine::spriteFrames().removeSpriteFrames();
        engine::textures().removeAllTextures();
        engine::drainAutoreleasePool();
        engine::setLogSink({});
        engine::installSettings(nullptr);
        engine::files().setAssetRoots(savedRoots_);
        engine::files().setSearchPaths(savedSearchPaths_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        EXPECT_EQ(engine::Ref::liveObjects(), liveBefore_) << "objects leaked or freed twice";
    }

    // The game's search paths ending in one language folder.
    static void useLanguage(const std::string& folder) {
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", folder});
    }

    // A catalogue of mode 1 with `levels` levels of one shipped stage each.
    void writeCatalogue(int levels) {
        std::string text = "{\"leveldata\": [";
        for (int level = 0; level < levels; ++level) {
            text += level == 0 ? "[\"6x6_1_1\"]" : ", [\"6x6_1_1\"]";
        }
        text += "]}";
        writeFile("data/llk_mode1.txt", text);
    }

    // A file found before the shipped one of the same name.
    void writeFile(const std::string& relative, const std::string& text) {
        std::FILE* out = std::fopen((folder_ / relative).c_str(), "wb");
        ASSERT_NE(out, nullptr) << relative;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

    std::string settingsFile() const { return (folder_ / "settings.json").string(); }
    // A fresh store on the settings file: what a new process reads.
    void openStore() {
        engine::installSettings(std::make_unique<engine::SettingsStore>(settingsFile()));
    }

    // Stars of levels 1, 2, ... of mode 1 as stored (one digit each), and the catalogue
    // loaded as the main menu loads it.
    void setStars(const std::string& digits) {
        std::string record = digits;
        record.resize(std::max<std::size_t>(record.size(), keys::kStarRecordLength), '0');
        engine::settings().setString(keys::everyPlayedStarKey(1), record);
        GameManage::gameMode = 1;
        GameManage::loadLevelData();
    }
    static std::string wonLevels(int count, char stars = '1') {
        return std::string(static_cast<std::size_t>(count), stars);
    }

    // Replaces the running scene at once with the given one and returns its screen layer.
    template <class Layer>
    Layer* show(engine::Scene* next) {
        EXPECT_NE(next, nullptr);
        if (next == nullptr) {
            return nullptr;
        }
        engine::director().replaceScene(next);
        return layerIn<Layer>(next);
    }
    MainMenuLayer* openMenu() { return show<MainMenuLayer>(MainMenuLayer::scene()); }
    ChooseLayer* openChooser() { return show<ChooseLayer>(ChooseLayer::scene()); }

    template <class Layer>
    static Layer* layerIn(const engine::Node* scene) {
        return engine::firstChildOfKind<Layer>(scene);
    }
    template <class Layer>
    static Layer* running() {
        return layerIn<Layer>(engine::director().getRunningScene());
    }
    template <class Panel>
    static int panelCount(const engine::Node* scene) {
        if (scene == nullptr) {
            return 0;
        }
        return static_cast<int>(std::count_if(
            scene->getChildren().begin(), scene->getChildren().end(),
            [](engine::Node* child) { return dynamic_cast<Panel*>(child) != nullptr; }));
    }
    template <class Panel>
    static std::vector<Panel*> panelsIn(const engine::Node* scene) {
        std::vector<Panel*> found;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* panel = dynamic_cast<Panel*>(child)) {
                found.push_back(panel);
            }
        }
        return found;
    }
    // Runs out a scene change so that the next screen is in place and past its entry.
    void finishTransition() { runSeconds(1.05); }

    static engine::ui::Widget* widgetIn(const engine::Node* root, const std::string& name) {
        return engine::ui::findChildByName<engine::ui::Widget>(root, name);
    }
    static engine::Vec2 centreOf(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    static void touchAt(engine::Vec2 at) {
        engine::director().eventDispatcher().touchBegan(1, at);
        engine::director().eventDispatcher().touchEnded(1, at);
    }
    void tap(const engine::Node* node) {
        ASSERT_NE(node, nullptr);
        touchAt(centreOf(node));
    }
    static void key(engine::KeyCode code) {
        engine::director().eventDispatcher().keyReleased(code);
    }
    // A sideways swipe: down at `from`, moved in steps to `to`, lifted there.
    static void swipe(engine::Vec2 from, engine::Vec2 to) {
        auto& dispatcher = engine::director().eventDispatcher();
        dispatcher.touchBegan(1, from);
        for (int step = 1; step <= 4; ++step) {
            dispatcher.touchMoved(1, from + (to - from) * (static_cast<float>(step) / 4.0f));
        }
        dispatcher.touchEnded(1, to);
    }

    int hostCalls(const std::string& name) const {
        return static_cast<int>(std::count_if(host.calls().begin(), host.calls().end(),
                                              [&](const auto& call) { return call.name == name; }));
    }
    int played(const std::string& name) const {
        return static_cast<int>(std::count_if(
            sounds->calls().begin(), sounds->calls().end(), [&](const engine::AudioCall& call) {
                return call.op == engine::AudioOp::PlayEffect && call.path == name;
            }));
    }
    int audioCalls(engine::AudioOp op) const {
        return static_cast<int>(
            std::count_if(sounds->calls().begin(), sounds->calls().end(),
                          [&](const engine::AudioCall& call) { return call.op == op; }));
    }
    static int stored(const char* key, int fallback = -999) {
        return engine::settings().getInteger(key, fallback);
    }
    static std::string pictureOf(const engine::Node* node) {
        const auto* image = dynamic_cast<const engine::ui::ImageView*>(node);
        return image == nullptr ? "<not an image>" : image->getPicture().name();
    }

    static constexpr char kClick[] = "fk_button_tongyong.mp3";

    testing_support::FakeHost host;
    platform::ScopedHostCalls installHost{host};
    testing_support::ScopedManualCalendar calendar;
    engine::SilentAudio* sounds = nullptr;
    std::vector<std::string> logLines;

private:
    std::int64_t liveBefore_ = 0;
    std::filesystem::path folder_;
    std::vector<std::string> savedRoots_;
    std::vector<std::string> savedSearchPaths_;
};

}  // namespace screentest
