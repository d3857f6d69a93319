#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/ArmatureData.h"

namespace engine {

// The process-wide cache of skeletal-animation data, filled from ".ExportJson" files.
//
// Files may be loaded on the spot or by one background thread. The background thread only
// reads the file and parses it into plain data; everything else (log lines, call-backs,
// textures and sprite frames) happens on the engine thread. Finished background loads are
// handed over once a frame by the scheduler, or at once by waitForBackgroundLoads().
//
// Creating an armature whose file is still waiting in the background queue loads that file
// on the spot; one being read right now is waited for. Either way creation never sees half
// a file and never races the loader.
//
// All members are called on the engine thread.
class ArmatureDataManager {
public:
    // `loaded` is false when the file is missing or malformed (already logged).
    using LoadCallback = std::function<void(const std::string& file, bool loaded)>;

    ArmatureDataManager();
    ~ArmatureDataManager();
    ArmatureDataManager(const ArmatureDataManager&) = delete;
    ArmatureDataManager& operator=(const ArmatureDataManager&) = delete;

    // Loads the file now (a file already loaded is not read again). False, with one log
    // line naming the file and the field, when it is missing or malformed.
    bool addArmatureFileInfo(const std::string& file);
    // Queues the file for the background thread; files are read in the order asked for.
    // `done` runs on the engine thread at the first frame after the load ends.
    void addArmatureFileInfoAsync(const std::string& file, LoadCallback done = {});
    // Forgets the file's armatures (armatures already created keep their data). A queued
    // load is cancelled without its call-back; one being read is waited for first.
    void removeArmatureFileInfo(const std::string& file);
    // Forgets everything and stops the background thread; queued loads are cancelled
    // without their call-backs.
    void clear();

    // The armature's data, or nullptr when no loaded (or loading) file holds it.
    std::shared_ptr<const ArmatureData> getArmatureData(const std::string& armatureName);
    bool isFileLoaded(const std::string& file) const;
    // Files queued or being read in the background.
    std::size_t pendingBackgroundLoads() const;

    // Blocks until the background queue is empty, then (unless told not to) delivers the
    // finished loads at once instead of at the next frame.
    void waitForBackgroundLoads(bool deliver = true);
    // Logs the faults of finished background loads and runs their call-backs.
    void deliverFinishedLoads();

    // Tests: runs on the background thread when it takes a file, before reading it, so a
    // test can hold a load part-way. Empty removes it.
    using BackgroundLoadGate = std::function<void(const std::string& file)>;
    void setBackgroundLoadGate(BackgroundLoadGate gate);

private:
    enum class Status { Queued, Loading, Loaded, Failed };
    struct FileState {
        Status status = Status::Queued;
        std::string path;
        std::vector<std::string> armatureNames;
    };
    struct Finished {
        std::string file;
        bool loaded = false;
        std::string error;
    };
    class DeliveryTick;

    static void readAndParse(const std::string& path, const std::string& file,
                             std::optional<ArmatureFile>& result, std::string& error);
    // With the lock held.
    void publishLocked(const std::string& file, std::optional<ArmatureFile>& result);
    void waitWhileLoadingLocked(std::unique_lock<std::mutex>& lock, const std::string& file);
    void eraseFileLocked(const std::string& file);
    // Loads a queued file on this thread instead of the background one.
    // logNow: the fault goes to the log at once instead of with the delivery.
    bool takeOverQueuedLocked(std::unique_lock<std::mutex>& lock, const std::string& file,
                              bool logNow);
    void workerLoop();
    void startWorkerLocked();
    void joinFinishedWorker();
    void ensureDeliveryTick();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, FileState> files_;
    std::map<std::string, std::shared_ptr<const ArmatureData>> armatures_;
    std::deque<std::string> queue_;
    std::vector<Finished> finished_;
    bool workerRunning_ = false;
    BackgroundLoadGate gate_;
    std::thread worker_;

    // Engine thread only.
    std::map<std::string, std::vector<LoadCallback>> callbacks_;
    DeliveryTick* tick_ = nullptr;
};

// The process-wide armature data.
ArmatureDataManager& armatureData();

}  // namespace engine
