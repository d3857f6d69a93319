#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "platform/HostCalls.h"
#include "platform/PurchaseService.h"
#include "state/GameManage.h"
#include "tests/support/FakeHost.h"

namespace state_test {

// Remembers what the game asked of the purchase service.
class RecordingPurchases final : public platform::PurchaseService {
public:
    void initialise() override { record("initialise"); }
    void setListener(platform::PurchaseServiceListener* newListener) override {
        listener = newListener;
        record(newListener != nullptr ? "setListener" : "detach");
    }
    void refreshProducts() override { record("refreshProducts"); }
    void purchase(const std::string& productId) override { record("purchase " + productId); }
    void finishPurchase(const std::string& transactionId) override {
        record("finish " + transactionId);
    }

    platform::PurchaseServiceListener* listener = nullptr;
    std::vector<std::string> requests;
    // Runs at every request, after it was recorded.
    std::function<void(const std::string&)> onRequest;

private:
    void record(const std::string& request) {
        requests.push_back(request);
        if (onRequest) {
            onRequest(request);
        }
    }
};

// A process as it starts: the player state reset, the shipped content found as the game
// finds it, a settings file of its own in a fresh temporary folder, a silent sound player
// that records, a host with every bridge method and a purchase service, all recording.
class StateTest : public ::testing::Test {
protected:
    StateTest() {
        GameManage::resetForTests();
        std::string pattern = (std::filesystem::temp_directory_path() / "orchard-state-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
        host.addBridgeMethods();
        engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
        engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "new_ui", "game_en"});
        engine::spriteFrames().removeSpriteFrames();
        openStore();
        auto player = std::make_unique<engine::SilentAudio>();
        audio = player.get();
        engine::installAudio(std::move(player));
    }

    ~StateTest() override {
        GameManage::resetForTests();
        engine::armatureData().clear();
        // The animations' delivery tick waits on the scheduler for a frame that never comes.
        engine::resetDirector();
        engine::installAudio(nullptr);
        engine::installSettings(nullptr);
        engine::spriteFrames().removeSpriteFrames();
        engine::files().setSearchPaths({});
        engine::files().setAssetRoots({});
        engine::drainAutoreleasePool();
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    const std::filesystem::path& folder() const { return folder_; }
    std::string settingsFile() const { return (folder_ / "settings.json").string(); }

    // A fresh store on the settings file: what a new process reads.
    void openStore() {
        engine::installSettings(std::make_unique<engine::SettingsStore>(settingsFile()));
    }

    // The process ends without saving and starts again: only what was flushed survives.
    void relaunch() {
        GameManage::resetForTests();
        engine::drainAutoreleasePool();
        openStore();
        audio->clear();
        host.clearRecords();
        purchases.requests.clear();
    }

    // Calls of a host method, in order.
    std::vector<testing_support::FakeHost::Call> hostCallsOf(const std::string& name) const {
        std::vector<testing_support::FakeHost::Call> found;
        for (const auto& call : host.calls()) {
            if (call.name == name) {
                found.push_back(call);
            }
        }
        return found;
    }

    // Star totals reported to the host, with the leaderboard each went to.
    std::vector<std::string> reportedScores() const {
        std::vector<std::string> reports;
        for (const auto& call : hostCallsOf("reportScore")) {
            reports.push_back(std::get<std::string>(call.arguments.at(0)) + "=" +
                              std::to_string(std::get<std::int32_t>(call.arguments.at(1))));
        }
        return reports;
    }

    testing_support::FakeHost host;
    platform::ScopedHostCalls installHost{host};
    RecordingPurchases purchases;
    platform::ScopedPurchaseService installPurchases{purchases};
    engine::SilentAudio* audio = nullptr;

private:
    std::filesystem::path folder_;
};

}  // namespace state_test
