#include <chrono>
#include <cstdio>

#include "app/GameApplication.h"
#include "desktop/CommandLine.h"
#include "desktop/QuitSignals.h"
#include "desktop/Shell.h"
#include "desktop/standins/HostStandIn.h"
#include "desktop/standins/PurchaseStandIn.h"
#include "engine/store/FileLookup.h"
#include "platform/HostCalls.h"
#include "platform/HostEntryPoints.h"
#include "platform/PurchaseService.h"
#include "state/GameManage.h"

int main(int argc, char* argv[]) {
    const auto launched = std::chrono::steady_clock::now();
    desktop::installQuitSignals();
    const auto parsed = desktop::parseCommandLine(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), desktop::usage(argv[0]).c_str());
        return 2;
    }
    const desktop::Options& options = *parsed.options;
    if (options.help) {
        std::fputs(desktop::usage(argv[0]).c_str(), stdout);
        return 0;
    }

    // The host half of the app and the store, as the desktop plays them.
    desktop::HostStandIn host;
    host.setLanguage(options.language.empty() ? desktop::HostStandIn::languageFromLocale()
                                              : options.language);
    const platform::ScopedHostCalls hostInstalled(host);
    desktop::PurchaseStandIn purchases;
    const platform::ScopedPurchaseService purchasesInstalled(purchases);

    desktop::Shell shell(options, launched);
    if (!shell.start()) {
        return 1;
    }
    // Payments the game never finished, from an earlier run, are told again at launch.
    purchases.openJournal(engine::files().writableFolder() + "store-purchases.json");
    // Runs also while the frame loop is stopped: the host's end of a video restarts it.
    shell.setIdleTask([&](double seconds) {
        host.update(seconds);
        platform::deliverHostCallbacks();
        purchases.deliverResults();
        GameManage::watchVideo(seconds);
    });
    GameApplication app({options.level, options.seed});
    return shell.run(app);
}
