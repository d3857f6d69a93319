/*
 * Reads armature files, on the calling thread or on one background worker, and keeps the parsed
 * armatures by name for lookups. A file's state goes from queued to loading to loaded or failed,
 * and reading and parsing run with the mutex released. The files, armatures, queue, finished list
 * and worker flag are shared between threads and touched only under that mutex; the call-back map
 * has no lock, so it belongs to the engine thread. Background results gather in the finished list,
 * and a per-frame tick hands them to the call-backs. Methods ending in Locked need the mutex held
 * on entry.
 */
#include "engine/media/ArmatureDataManager.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/store/FileLookup.h"

namespace engine {

namespace {

constexpr const char* kTag = "armature";
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
constexpr const char* kTickKey = "armature-data-delivery";

}  // namespace

// Hands finished background loads to the engine thread once a frame. It is in no tree:
// it is marked running by hand, as scenes are, so the scheduler ticks it; it unschedules
// itself (and goes) when nothing is left to hand over.
class ArmatureDataManager::DeliveryTick : public Node {
public:
    ArmatureDataManager* owner = nullptr;
    // Clears the manager's pointer when the node goes, so the next background request makes a new
    // tick instead of using a dead one.
    ~DeliveryTick() override {
        if (owner != nullptr) {
            owner->tick_ = nullptr;
        }
    }
};

ArmatureDataManager::ArmatureDataManager() = default;

// The worker is joined inside clear() before any member goes away. Clearing the tick's owner stops
// a node that outlives the manager from writing into it.
ArmatureDataManager::~ArmatureDataManager() {
    clear();
    if (tick_ != nullptr) {
        tick_->owner = nullptr;
    }
}

// Touches no member, so it runs without the lock on either thread. Every failure leaves result
// empty and error set; the caller decides whether and when to log.
void ArmatureDataManager::readAndParse(const std::string& path, const std::string& file,
                                       std::optional<ArmatureFile>& result, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "armature file \"" + file + "\" cannot be opened";
        return;
    }
    std::string text;
    char buffer[65536];
    // The last, short block makes read() fail but still has a byte count, so the count is tested
    // too. Checking the size per block bounds memory: 256 full blocks of 65536 bytes are exactly
    // 16777216 and pass, and one more byte is rejected.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes) {
            error = "armature file \"" + file + "\" rejected: larger than 16 MiB";
            return;
        }
    }
    if (in.bad()) {
        error = "armature file \"" + file + "\" cannot be read";
        return;
    }
    result = parseArmatureFile(text, file, error);
}

// Records the outcome of a load, creating the file's entry if there is none. On failure the
// armatures of an earlier load stay in the map, but the file no longer lists them.
void ArmatureDataManager::publishLocked(const std::string& file,
                                        std::optional<ArmatureFile>& result) {
    FileState& state = files_[file];
    state.armatureNames.clear();
    if (!result) {
        state.status = Status::Failed;
        return;
    }
    for (ArmatureData& armature : result->armatures) {
        // The name is copied first because the armature is moved from two lines below. Replacing
        // an entry leaves holders of the old shared pointer with their data intact.
        const std::string name = armature.name;
        state.armatureNames.push_back(name);
        armatures_[name] = std::make_shared<const ArmatureData>(std::move(armature));
    }
    state.status = Status::Loaded;
}

// Returns at once for a file that is unknown or still queued, so callers deal with the queue
// first. The wait releases the lock, so iterators found before it must be looked up again.
void ArmatureDataManager::waitWhileLoadingLocked(std::unique_lock<std::mutex>& lock,
                                                 const std::string& file) {
    changed_.wait(lock, [&] {
        const auto it = files_.find(file);
        return it == files_.end() || it->second.status != Status::Loading;
    });
}

void ArmatureDataManager::eraseFileLocked(const std::string& file) {
    const auto it = files_.find(file);
    if (it == files_.end()) {
        return;
    }
    for (const std::string& name : it->second.armatureNames) {
        const auto armature = armatures_.find(name);
        // A later file may have replaced an armature of the same name; that one stays.
        if (armature != armatures_.end() && armature->second->file == file) {
            armatures_.erase(armature);
        }
    }
    files_.erase(it);
    std::erase(queue_, file);
    std::erase_if(finished_, [&](const Finished& done) { return done.file == file; });
}

// Loads a queued file on the calling thread instead of waiting for its turn. False means it was
// not queued and the lock was never released; true means the load ended, well or badly, and the
// caller must look the state up again.
bool ArmatureDataManager::takeOverQueuedLocked(std::unique_lock<std::mutex>& lock,
                                               const std::string& file, bool logNow) {
    const auto it = files_.find(file);
    if (it == files_.end() || it->second.status != Status::Queued) {
        return false;
    }
    // Leaving the queue and becoming Loading happen under one lock, so the worker cannot read the
    // file a second time and other threads wait for this read.
    std::erase(queue_, file);
    it->second.status = Status::Loading;
    const std::string path = it->second.path;
    lock.unlock();
    std::optional<ArmatureFile> result;
    std::string error;
    readAndParse(path, file, result, error);
    lock.lock();
    const bool loaded = result.has_value();
    publishLocked(file, result);
    if (logNow && !loaded) {
        log(LogLevel::Error, kTag, error);
        // An empty error tells the delivery that the fault is already logged.
        error.clear();
    }
    // The call-backs still run at the next delivery, as for any background load.
    finished_.push_back({file, loaded, error});
    changed_.notify_all();
    return true;
}

// Takes files in request order until the queue is empty. The gate and the read run unlocked, so
// the engine thread can add or look up files meanwhile.
void ArmatureDataManager::workerLoop() {
    std::unique_lock lock(mutex_);
    while (!queue_.empty()) {
        const std::string file = queue_.front();
        queue_.pop_front();
        FileState& state = files_[file];
        state.status = Status::Loading;
        const std::string path = state.path;
        const BackgroundLoadGate gate = gate_;
        lock.unlock();
        if (gate) {
            gate(file);
        }
        std::optional<ArmatureFile> result;
        std::string error;
        readAndParse(path, file, result, error);
        lock.lock();
        const bool loaded = result.has_value();
        publishLocked(file, result);
        finished_.push_back({file, loaded, error});
        changed_.notify_all();
    }
    // Set under the same lock that saw the queue empty. A file queued earlier is therefore still
    // picked up, and one queued later finds the flag false and starts a new worker.
    workerRunning_ = false;
    changed_.notify_all();
}

void ArmatureDataManager::startWorkerLocked() {
    if (workerRunning_) {
        return;
    }
    // A worker that ran dry has left its loop (it does not take the lock again).
    if (worker_.joinable()) {
        worker_.join();
    }
    workerRunning_ = true;
    worker_ = std::thread([this] { workerLoop(); });
}

void ArmatureDataManager::joinFinishedWorker() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !workerRunning_; });
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ArmatureDataManager::ensureDeliveryTick() {
    if (tick_ == nullptr) {
        auto* tick = createDefault<DeliveryTick>();
        if (tick == nullptr) {
            return;
        }
        tick->owner = this;
        tick->onEnter();
        tick_ = tick;
    }
    // It may have just unscheduled itself earlier in this very frame, or belong to a
    // director that was thrown away.
    if (tick_->isScheduled(kTickKey)) {
        return;
    }
    DeliveryTick* tick = tick_;
    tick->schedule(
        [this, tick](float) {
            // Delivery comes first, then the two checks. A load ending between them is no longer
            // pending but has left a finished entry, since both change under one lock, so the tick
            // stays for another frame. Unscheduling is the last step because the node can go with
            // it.
            deliverFinishedLoads();
            if (pendingBackgroundLoads() > 0) {
                return;
            }
            std::unique_lock lock(mutex_);
            if (finished_.empty()) {
                lock.unlock();
                tick->unschedule(kTickKey);
            }
        },
        0.0f, kTickKey);
}

// Blocks until the file is loaded or has failed. A queued file is read here, a loading one is
// waited for, a loaded one returns at once, and a failed one is tried again.
bool ArmatureDataManager::addArmatureFileInfo(const std::string& file) {
    std::unique_lock lock(mutex_);
    auto it = files_.find(file);
    if (it != files_.end()) {
        if (takeOverQueuedLocked(lock, file, true)) {
            return files_[file].status == Status::Loaded;
        }
        waitWhileLoadingLocked(lock, file);
        it = files_.find(file);
        if (it != files_.end() && it->second.status == Status::Loaded) {
            return true;
        }
        // Tried again below, which logs its own fault: the background one is not repeated.
        for (Finished& done : finished_) {
            if (done.file == file) {
                done.error.clear();
            }
        }
    }
    lock.unlock();
    if (!files().exists(file)) {
        log(LogLevel::Error, kTag, "armature file \"" + file + "\" not found");
        return false;
    }
    const std::string path = files().fullPath(file);
    std::optional<ArmatureFile> result;
    std::string error;
    readAndParse(path, file, result, error);
    if (!result) {
        log(LogLevel::Error, kTag, error);
    }
    lock.lock();
    const bool loaded = result.has_value();
    FileState& state = files_[file];
    state.path = path;
    publishLocked(file, result);
    if (!loaded) {
        // A failed direct load leaves no entry, so the file counts as never asked for.
        files_.erase(file);
    }
    return loaded;
}

// Call-backs never run inside this call, even for a file already loaded. Two requests for one
// queued file cause one read, and both call-backs run when it is delivered.
void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& file, LoadCallback done) {
    if (done) {
        callbacks_[file].push_back(std::move(done));
    }
    ensureDeliveryTick();
    std::unique_lock lock(mutex_);
    const auto it = files_.find(file);
    if (it != files_.end() && it->second.status != Status::Failed) {
        if (it->second.status == Status::Loaded) {
            // Nothing is read again; this entry only makes the next delivery run the call-back.
            finished_.push_back({file, true, {}});
        }
        // Queued or loading: its call-backs run when that load ends.
        return;
    }
    lock.unlock();
    // The lookup is the engine thread's; the background thread only gets the path.
    const bool found = files().exists(file);
    const std::string path = found ? files().fullPath(file) : std::string();
    lock.lock();
    if (!found) {
        files_.erase(file);
        finished_.push_back({file, false, "armature file \"" + file + "\" not found"});
        return;
    }
    FileState& state = files_[file];
    state.status = Status::Queued;
    state.path = path;
    state.armatureNames.clear();
    queue_.push_back(file);
#ifdef ORCHARD_NO_THREADS
    // Where there are no threads the file is read now; its call-backs still run at the
    // next frame, as after a background load.
    takeOverQueuedLocked(lock, file, false);
#else
    startWorkerLocked();
#endif
}

// Leaving the queue first keeps the worker from starting the file during the wait, and a read
// under way must end before its results can be erased. Call-backs still waiting are dropped
// without being called.
void ArmatureDataManager::removeArmatureFileInfo(const std::string& file) {
    {
        std::unique_lock lock(mutex_);
        std::erase(queue_, file);
        waitWhileLoadingLocked(lock, file);
        eraseFileLocked(file);
    }
    callbacks_.erase(file);
}

void ArmatureDataManager::clear() {
    {
        std::unique_lock lock(mutex_);
        for (const std::string& file : queue_) {
            files_.erase(file);
        }
        queue_.clear();
        // With the queue empty the worker stops after its current file. Waiting for that before
        // emptying the maps keeps its last result from reappearing in them.
        changed_.wait(lock, [&] { return !workerRunning_; });
        if (worker_.joinable()) {
            worker_.join();
        }
        files_.clear();
        armatures_.clear();
        finished_.clear();
    }
    callbacks_.clear();
}

// Looks among the loaded armatures, then in the file named after the armature ("hero" gives
// "hero.ExportJson"), then waits for the whole queue. An unknown name can thus block until every
// background load ends, but returns nullptr at once when none is under way.
std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(
    const std::string& armatureName) {
    std::unique_lock lock(mutex_);
    auto found = [&]() -> std::shared_ptr<const ArmatureData> {
        const auto it = armatures_.find(armatureName);
        return it == armatures_.end() ? nullptr : it->second;
    };
    if (auto data = found()) {
        return data;
    }
    // Files are named after their armature: that one is worth taking out of its turn.
    const std::string ownFile = armatureName + ".ExportJson";
    if (!takeOverQueuedLocked(lock, ownFile, false)) {
        waitWhileLoadingLocked(lock, ownFile);
    }
    if (auto data = found()) {
        return data;
    }
    // Another file still on its way may hold it.
    changed_.wait(lock, [&] { return queue_.empty() && !workerRunning_; });
    return found();
}

bool ArmatureDataManager::isFileLoaded(const std::string& file) const {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(file);
    return it != files_.end() && it->second.status == Status::Loaded;
}

// Counts loads that have not ended; results waiting for delivery are not included.
std::size_t ArmatureDataManager::pendingBackgroundLoads() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(files_.begin(), files_.end(), [](const auto& entry) {
            return entry.second.status == Status::Queued || entry.second.status == Status::Loading;
        }));
}

void ArmatureDataManager::waitForBackgroundLoads(bool deliver) {
    joinFinishedWorker();
    if (deliver) {
        deliverFinishedLoads();
    }
}

void ArmatureDataManager::deliverFinishedLoads() {
    std::vector<Finished> finished;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out lets call-backs run without the lock, which the loading methods
        // they may call take themselves. If a file is listed twice, the first entry runs all its
        // call-backs and the second finds none.
        finished.swap(finished_);
    }
    for (const Finished& done : finished) {
        if (!done.loaded && !done.error.empty()) {
            log(LogLevel::Error, kTag, done.error);
        }
        const auto it = callbacks_.find(done.file);
        if (it == callbacks_.end()) {
            continue;
        }
        // Call-backs may ask for more loads, of this file too.
        std::vector<LoadCallback> callbacks = std::move(it->second);
        callbacks_.erase(it);
        for (const LoadCallback& callback : callbacks) {
            callback(done.file, done.loaded);
        }
    }
}

// The worker copies the gate as it takes each file, so a change applies from the next file on.
// Loads done on the calling thread do not pass through it.
void ArmatureDataManager::setBackgroundLoadGate(BackgroundLoadGate gate) {
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
}

ArmatureDataManager& armatureData() {
    static ArmatureDataManager manager;
    return manager;
}

}  // namespace engine
