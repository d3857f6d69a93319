// A game process killed at any step of a purchase, and started again over the same data
// folder, ends up with the purchase credited exactly once and nothing left open with the
// store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/standins/PurchaseStandIn.h"
#include "engine/store/SettingsStore.h"
#include "state/SettingsKeys.h"
#include "tests/support/TemporaryFolder.h"

namespace {

struct HelperRun {
    bool killed = false;  // by SIGKILL
    int exitCode = -1;
    std::string output;
};

// Runs the helper with `arguments`, its standard output kept.
HelperRun runHelper(const std::vector<std::string>& arguments) {
    HelperRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    std::vector<std::string> words{PURCHASE_RUN_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "the helper did not run";
        return run;
    }
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct KillCase {
    const char* step;
};

class PurchaseKill : public ::testing::TestWithParam<KillCase> {
protected:
    PurchaseKill() {
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("orchard-kill-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
    }
    ~PurchaseKill() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string data() const { return folder_.string(); }
    int storedGold() const {
        return engine::SettingsStore((folder_ / "settings.json").string())
            .getInteger(settings_keys::kGold, -1);
    }
    std::size_t openWithTheStore() const {
        desktop::PurchaseStandIn store;
        store.openJournal((folder_ / "store-purchases.json").string());
        return store.openPurchases().size();
    }

private:
    std::filesystem::path folder_;
};

// Pack 1 bought first is worth 124; the restart must come to exactly that, whether the
// kill came before the game heard of the payment, between its save and the finish, or
// after the finish.
TEST_P(PurchaseKill, TheRestartCreditsThePurchaseExactlyOnce) {
    const HelperRun killed =
        runHelper({"--data", data(), "--buy", "1", "--kill-at", GetParam().step});
    ASSERT_TRUE(killed.killed) << "exit " << killed.exitCode << ": " << killed.output;

    const HelperRun restarted = runHelper({"--data", data()});
    ASSERT_EQ(restarted.exitCode, 0) << restarted.output;
    EXPECT_EQ(restarted.output, "gold 124\n");
    EXPECT_EQ(storedGold(), 124);
    EXPECT_EQ(openWithTheStore(), 0U) << "the store was told to finish";

    const HelperRun again = runHelper({"--data", data()});
    EXPECT_EQ(again.output, "gold 124\n") << "nothing is told a third time";
}

INSTANTIATE_TEST_SUITE_P(Steps, PurchaseKill,
                         ::testing::Values(KillCase{"paid"}, KillCase{"finish"},
                                           KillCase{"finished"}),
                         [](const auto& info) { return std::string(info.param.step); });

// Without a kill the first run credits and finishes at once.
TEST(PurchaseRun, AnUninterruptedPurchaseIsCreditedAndFinished) {
    const testsupport::TemporaryFolder folder("orchard-run");
    const HelperRun run = runHelper({"--data", folder.string(), "--buy", "4"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "gold 3136\n");
    desktop::PurchaseStandIn store;
    store.openJournal((folder / "store-purchases.json").string());
    EXPECT_TRUE(store.openPurchases().empty());
}

}  // namespace
