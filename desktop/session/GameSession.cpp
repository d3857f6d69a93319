#include "desktop/session/GameSession.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/GameApplication.h"
#include "desktop/DataFolder.h"
#include "desktop/LaunchTimer.h"
#include "desktop/Recording.h"
#include "desktop/Shell.h"
#include "desktop/session/DataFolderLock.h"
#include "desktop/session/PackGifts.h"
#include "desktop/standins/HostStandIn.h"
#include "desktop/standins/PurchaseStandIn.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/store/FileLookup.h"
#include "engine/store/PathContainment.h"
#include "platform/HostCalls.h"
#include "platform/HostEntryPoints.h"
#include "platform/PurchaseService.h"
#include "state/Calendar.h"
#include "state/GameManage.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPurchaseJournal = "store-purchases.json";
// What the game reads from the player's data folder at its start, and so what a recording
// carries: the settings (progress, gold, stock) and the store's open payments.
constexpr const char* kDataFiles[] = {"settings.json", kPurchaseJournal};
constexpr std::size_t kLargestDataFile = 16u << 20;
constexpr int kReplayDiffers = 3;

constexpr std::string_view kReplayFolderPrefix = "orchard-replay-";

// A data folder of the replay's own, filled from the recording and removed at the end. It
// is locked before anything goes into it, so that a folder left by a replay that was
// killed can be told apart from one in use (see removeAbandonedReplayFolders).
class ReplayFolder {
public:
    ~ReplayFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }

    bool create(const std::vector<RecordedFile>& files, std::string& error) {
        std::error_code code;
        const fs::path base = fs::temp_directory_path(code);
        if (code) {
            error = "no temporary folder: " + code.message();
            return false;
        }
        std::string pattern = (base / (std::string(kReplayFolderPrefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "cannot create a folder in " + base.string();
            return false;
        }
        path_ = pattern;
        if (lock_.acquire(path_, error) != DataFolderLock::Result::Held) {
            return false;
        }
        for (const RecordedFile& file : files) {
            // The names were checked as plain names when the recording was read.
            std::ofstream out(fs::path(path_) / file.name, std::ios::binary);
            out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
            if (!out) {
                error = "cannot write " + file.name + " into " + path_;
                return false;
            }
        }
        return true;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    DataFolderLock lock_;
};

// Replays killed before their end leave their folders (each a copy of a player's data)
// in the temporary folder; any whose lock nobody holds is removed.
void removeAbandonedReplayFolders() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) {
        return;
    }
    int removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (!name.starts_with(kReplayFolderPrefix) || ::lstat(entry.path().c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
            continue;
        }
        DataFolderLock abandoned;
        if (abandoned.takeAbandoned(entry.path().string())) {
            std::error_code ignored;
            removed += fs::remove_all(entry.path(), ignored) > 0 ? 1 : 0;
        }
    }
    if (removed > 0) {
        engine::log(engine::LogLevel::Info, "replay",
                    "removed " + std::to_string(removed) +
                        " replay folder(s) left behind by replays that never ended");
    }
}

// Refuses an output path that would land among the player's files; false after one line.
bool refuseOutputInDataFolders(const char* what, const std::string& output,
                               const std::vector<std::string>& folders) {
    if (output.empty()) {
        return true;
    }
    for (const std::string& folder : folders) {
        if (engine::landsInFolder(output, folder)) {
            std::fprintf(stderr,
                         "Cannot write the %s %s: it would land in the data folder %s, "
                         "among the player's files\n",
                         what, output.c_str(), folder.c_str());
            return false;
        }
    }
    return true;
}

double clockSeconds() {
    const engine::Clock* clock = engine::director().getClock();
    return clock != nullptr ? clock->now() : 0.0;
}

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Whether the replay ended where the recording did; says so on standard output or error.
bool sameEnd(const RecordingEnd& recorded, const RecordingEnd& replayed) {
    bool same = true;
    if (recorded.passes != replayed.passes) {
        std::fprintf(stderr, "replay: ran %ld passes, the recording %ld\n", replayed.passes,
                     recorded.passes);
        same = false;
    }
    if (recorded.settingsHash != replayed.settingsHash) {
        std::fprintf(stderr, "replay: the stored settings differ (recorded %s, replayed %s)\n",
                     hex(recorded.settingsHash).c_str(), hex(replayed.settingsHash).c_str());
        same = false;
    }
    // Pixels drawn by another renderer (a window on a GPU) may differ in their last bits;
    // only the same kind of drawing at the same size is compared.
    const bool comparable = recorded.renderer == replayed.renderer &&
                            recorded.pixelsWidth == replayed.pixelsWidth &&
                            recorded.pixelsHeight == replayed.pixelsHeight;
    if (comparable && recorded.pixelsHash != replayed.pixelsHash) {
        std::fprintf(stderr, "replay: the last frame differs (recorded %s, replayed %s)\n",
                     hex(recorded.pixelsHash).c_str(), hex(replayed.pixelsHash).c_str());
        same = false;
    }
    if (same) {
        std::printf("replay: %ld passes, the same end as recorded (settings%s)\n", replayed.passes,
                    comparable ? " and last frame" : "; frame not compared");
    } else if (!comparable) {
        std::fprintf(stderr, "replay: the last frame was not compared (recorded by %s at %dx%d)\n",
                     recorded.renderer.c_str(), recorded.pixelsWidth, recorded.pixelsHeight);
    }
    return same;
}

}  // namespace

std::string windowTitleFor(std::string_view language) {
    // As the desktop's menu names the game.
    return language == "zh" ? "果园连连看" : "Orchard Tiles";
}

int runGame(const Options& given, const SessionHooks& hooks) {
    // The process's first run counts from the process's start (fork, exec, linking, static
    // set-up), as a player waits; later runs in the same process (tests, the monkey) from
    // their own start.
    static bool firstRun = true;
    const auto launched =
        std::exchange(firstRun, false) ? LaunchTimer::processStart() : LaunchTimer::Clock::now();
    Options options = given;

    // A replay starts from what the recording says, in a data folder of its own.
    engine::files().setApplicationName(kApplicationName);
    removeAbandonedReplayFolders();
    std::optional<Recording> recording;
    std::unique_ptr<RecordingScript> replayScript;
    ReplayFolder replayFolder;
    if (!options.replay.empty()) {
        RecordingParse parsed = readRecording(options.replay);
        if (!parsed.recording) {
            std::fprintf(stderr, "%s\n", parsed.error.c_str());
            return 2;
        }
        recording = std::move(parsed.recording);
        std::string error;
        if (!replayFolder.create(recording->start.files, error)) {
            std::fprintf(stderr, "Cannot replay %s: %s\n", options.replay.c_str(), error.c_str());
            return 1;
        }
        const RecordingStart& start = recording->start;
        options.frameWidth = start.frameWidth;
        options.frameHeight = start.frameHeight;
        options.frameGiven = true;
        options.language = start.language;
        options.level = start.level;
        options.stage = start.stage;
        options.seed = start.seed;
        options.dataDir = replayFolder.path();
        options.drawEvery = start.drawEvery;
        replayScript = std::make_unique<RecordingScript>(*recording);
        options.frames =
            options.frames < 0
                ? static_cast<int>(replayScript->passes())
                : std::min<int>(options.frames, static_cast<int>(replayScript->passes()));
    }
    if (!options.seed) {
        options.seed = static_cast<unsigned>(std::time(nullptr));
    }

    // The data folder is checked, the outputs checked against it, and the folder claimed,
    // all before any file in it is touched: a second copy of the game on it would save
    // over the first one's progress.
    const std::optional<std::string> dataFolder = prepareDataFolder(options.dataDir);
    if (!dataFolder) {
        return 1;
    }
    options.dataDir = *dataFolder;
    // No output of the run may land on the player's files: neither this run's folder nor,
    // for a replay, the player's own.
    std::vector<std::string> guarded{*dataFolder};
    if (recording) {
        guarded.push_back(engine::files().writableFolderPath());
    }
    if (!refuseOutputInDataFolders("recording", options.record, guarded) ||
        !refuseOutputInDataFolders("screenshot", options.screenshot, guarded)) {
        return 2;
    }

    DataFolderLock lock;
    if (!recording) {
        std::string error;
        switch (lock.acquire(*dataFolder, error)) {
            case DataFolderLock::Result::Held:
                break;
            case DataFolderLock::Result::HeldElsewhere:
                std::fprintf(stderr, "Cannot start: %s\n", error.c_str());
                return 1;
            case DataFolderLock::Result::Failed:
                engine::log(engine::LogLevel::Warning, "shell",
                            error + "; a second copy of the game on this folder is not stopped");
                break;
        }
    }
    RecordingWriter writer;
    if (!options.record.empty()) {
        std::string error;
        if (!writer.open(options.record, error)) {
            std::fprintf(stderr, "Cannot write the recording %s: %s\n", options.record.c_str(),
                         error.c_str());
            return 1;
        }
    }
    const bool recordingOrReplaying = writer.isOpen() || recording;

    // The host half of the app and the store, as the desktop plays them.
    HostStandIn host;
    host.setLanguage(options.language.empty() ? HostStandIn::languageFromLocale()
                                              : options.language);
    host.setFullAdverts(recording ? recording->start.adverts : options.adverts);
    if (recording) {
        // A replay shows what the player saw, but opens nothing outside the game.
        host.setUrlOpener([](const std::string&) { return true; });
        host.setClipboard([](const std::string&) { return true; });
    }
    const platform::ScopedHostCalls hostInstalled(host);
    PurchaseStandIn purchases;
    purchases.setLanguage(host.language());
    tellPackGifts(purchases);
    if (recording && !recording->start.purchaseSession.empty()) {
        purchases.setSession(recording->start.purchaseSession);
    }
    const platform::ScopedPurchaseService purchasesInstalled(purchases);

    Shell shell(options, launched);
    shell.setTitle(windowTitleFor(host.language()));
    InputScript* script = replayScript ? replayScript.get() : hooks.script;
    shell.setScript(script);
    if (writer.isOpen()) {
        shell.setRecorder(&writer);
    }
    if (hooks.afterEvent) {
        shell.setEventObserver(hooks.afterEvent);
    }
    if (hooks.afterPass) {
        shell.setPassObserver(hooks.afterPass);
    }
    if (!shell.start()) {
        return 1;
    }

    if (recordingOrReplaying) {
        // Dates move with the game's own clock from the recorded start, so the daily gift
        // and the other dated checks come out the same however fast the replay runs.
        RecordingStart start;
        if (recording) {
            start = recording->start;
        } else {
            const std::time_t now = std::time(nullptr);
            start.frameWidth = options.frameWidth;
            start.frameHeight = options.frameHeight;
            start.language = host.language();
            start.seed = *options.seed;
            start.level = options.level;
            start.stage = options.stage;
            start.calendarSeconds = static_cast<long long>(now);
            start.utcOffsetSeconds = state::localUtcOffset(now);
            start.purchaseSession = purchases.session();
            start.drawEvery = options.drawEvery;
            start.adverts = options.adverts;
            const std::string folder = engine::files().writableFolder();
            for (const char* name : kDataFiles) {
                if (auto bytes = readSmallFile(folder + name, kLargestDataFile)) {
                    start.files.push_back({name, std::move(*bytes)});
                }
            }
            writer.writeStart(start);
        }
        state::installCalendar(std::make_unique<state::ClockedCalendar>(
            static_cast<std::time_t>(start.calendarSeconds), start.utcOffsetSeconds, clockSeconds));
    }

    // Payments the game never finished, from an earlier run, are told again at launch.
    purchases.openJournal(engine::files().writableFolder() + kPurchaseJournal);
    // Runs also while the frame loop is stopped: the host's end of a video restarts it.
    shell.setIdleTask([&](double seconds) {
        host.update(seconds);
        platform::deliverHostCallbacks();
        purchases.deliverResults();
        GameManage::watchVideo(seconds);
    });
    shell.setIdleDue([&] { return host.secondsUntilDue(); });
    int code = 0;
    {
        GameApplication app({options.level, options.seed, options.stage});
        code = shell.run(app);
    }
    if (recordingOrReplaying) {
        state::installCalendar(nullptr);
    }
    if (recording && recording->end && shell.endState() && code == 0) {
        if (shell.endState()->passes < recording->end->passes) {
            std::printf("replay: stopped after %ld of %ld passes; the end was not compared\n",
                        shell.endState()->passes, recording->end->passes);
        } else if (!sameEnd(*recording->end, *shell.endState())) {
            code = kReplayDiffers;
        }
    }
    return code;
}

}  // namespace desktop
