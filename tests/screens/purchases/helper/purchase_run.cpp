// One run of the game's purchase path in a process of its own: the player state made as
// at launch over a data folder, the desktop's store with its journal there, an optional
// purchase of one gold pack, the store's results delivered, and the gold printed.
//
// --kill-at ends the process with SIGKILL at one step, as a phone ends an app:
//   paid      the store has taken the payment, before the game hears of it;
//   finish    the game has saved the credit and asks the store to finish;
//   finished  the store has finished the payment.
//
// Usage: purchase-run --data DIR [--buy PACK] [--kill-at STEP]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "desktop/standins/PurchaseStandIn.h"
#include "engine/media/ArmatureDataManager.h"
#include "engine/media/SilentAudio.h"
#include "engine/store/FileLookup.h"
#include "engine/store/SettingsStore.h"
#include "platform/GlobalPlatform.h"
#include "platform/PurchaseService.h"
#include "state/GameManage.h"

namespace {

// The store, with the kill points around its finish.
class KillingStore final : public platform::PurchaseService {
public:
    KillingStore(desktop::PurchaseStandIn& store, std::string killAt)
        : store_(store), killAt_(std::move(killAt)) {}

    void initialise() override { store_.initialise(); }
    void setListener(platform::PurchaseServiceListener* listener) override {
        store_.setListener(listener);
    }
    void refreshProducts() override { store_.refreshProducts(); }
    void purchase(const std::string& productId) override { store_.purchase(productId); }
    void finishPurchase(const std::string& transactionId) override {
        killAt("finish");
        store_.finishPurchase(transactionId);
        killAt("finished");
    }

    void killAt(const std::string& step) const {
        if (killAt_ == step) {
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    }

private:
    desktop::PurchaseStandIn& store_;
    std::string killAt_;
};

}  // namespace

int main(int argc, char* argv[]) {
    std::string data;
    std::string killAt;
    int pack = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--data") {
            data = argv[i + 1];
        } else if (option == "--buy") {
            pack = std::atoi(argv[i + 1]);
        } else if (option == "--kill-at") {
            killAt = argv[i + 1];
        } else {
            std::fprintf(stderr, "purchase-run: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (data.empty()) {
        std::fprintf(stderr, "usage: purchase-run --data DIR [--buy PACK] [--kill-at STEP]\n");
        return 2;
    }

    engine::files().setAssetRoots({ORCHARD_ASSET_DIR});
    engine::files().setSearchPaths({"data", "gameui", "sound", "effect", "game_en"});
    engine::files().setWritableFolder(data);
    const std::string folder = engine::files().writableFolder();
    engine::installSettings(std::make_unique<engine::SettingsStore>(folder + "settings.json"));
    engine::installAudio(std::make_unique<engine::SilentAudio>());

    desktop::PurchaseStandIn store;
    store.openJournal(folder + "store-purchases.json");
    store.setDefaultOutcome(desktop::PurchaseOutcome::Succeed);
    KillingStore service(store, killAt);
    const platform::ScopedPurchaseService installed(service);

    service.initialise();
    GameManage::getInstance();
    if (pack != 0) {
        GlobalPlatform::Buy(pack);
        service.killAt("paid");
    }
    store.deliverResults();
    std::printf("gold %d\n", GameManage::Gold);

    engine::settings().flush();
    engine::armatureData().waitForBackgroundLoads();
    GameManage::resetForTests();
    engine::armatureData().clear();
    engine::installAudio(nullptr);
    engine::installSettings(nullptr);
    return 0;
}
