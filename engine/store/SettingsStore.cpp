/*
 * Keeps named integers and strings in memory and mirrors them in one JSON file. Construction
 * clears old temporaries, then reads and parses the file. The outcome is loaded values, an empty
 * start, a file renamed out of the way, or a block on saving for the rest of the run. Setters
 * touch only the map and mark it dirty. Nothing reaches the settings file until flush(), which
 * writes a temporary, syncs it and renames it over the old file. A value of the wrong type makes
 * the store copy the loaded text aside before a save may replace it.
 */
#include "engine/store/SettingsStore.h"

#include <fcntl.h>
#include <json/writer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/JsonReader.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "settings";
// serialise() writes this number and parse() accepts no other, so raising it alone makes load()
// set aside files written with the old one.
constexpr int kFormatVersion = 1;
// Bounds the search for a free number for both the ".corrupt-N" and the ".wrong-type-N" names.
constexpr int kMaxSetAsideAttempts = 1000;
// An interrupted call is tried again, but a signal storm must not hold start-up for ever.
constexpr int kMaxInterruptedRetries = 8;
// Stand-ins for "<file>.tmp" when a folder that is not ours sits there.
constexpr int kAlternateTemporaries = 8;
// A settings file nests two levels; anything far deeper is not one.
constexpr int kMaxNesting = 64;

std::string errnoText(int error) {
    return std::strerror(error);
}

// Gives a folder that can be opened in every case: "a/b.json" gives "a", "/b.json" gives "/", and
// a bare "b.json" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Words for a message about something that is not a regular file. Callers deal with regular files
// first, as the last line would describe one wrongly.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// Reads at most limit + 1 bytes so that an oversized file is told apart from one of
// exactly the limit. Returns errno on failure.
int readAll(FileSystemOps& ops, int fd, std::size_t limit, std::string& out) {
    char buffer[64 * 1024];
    int interrupted = 0;
    while (out.size() <= limit) {
        // The loop condition keeps this at 1 or more, so a read of 0 bytes can only mean the end
        // of the file. With a limit of 10 and 8 bytes held it asks for 3; an 11th byte ends the
        // loop and shows the caller that the file is too large.
        const std::size_t want = std::min(sizeof buffer, limit + 1 - out.size());
        const ssize_t got = ops.read(fd, buffer, want);
        if (got < 0) {
            const int error = errno;
            // Only interruptions in a row count, since progress resets the counter below: eight
            // are retried and the ninth is returned as EINTR.
            if (error == EINTR && ++interrupted <= kMaxInterruptedRetries) {
                continue;
            }
            return error;
        }
        if (got == 0) {
            break;
        }
        interrupted = 0;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return 0;
}

// What parse() hands to load(). The error is a phrase that continues "settings file <path> ...",
// so it starts with a verb such as "is" or "has". It is also filled when notTheFilesFault is set,
// so that flag has to be looked at first.
struct Parsed {
    std::map<std::string, std::variant<int, std::string>, std::less<>> values;
    std::string error;  // empty when the text is a valid settings file
    // The text may be fine: parsing it ran out of memory.
    bool notTheFilesFault = false;
};

Parsed parse(const std::string& text) {
    Parsed result;
    json::Fault fault;
    // The limits are, in order, the size, the nesting depth and whether a byte-order mark is
    // allowed; here a file that starts with one is refused.
    const std::optional<Json::Value> root =
        json::parse(text, {SettingsStore::kMaxFileBytes, kMaxNesting, false}, fault);
    if (!root) {
        result.error = "is " + fault.message();
        result.notTheFilesFault = fault.kind == json::Fault::Kind::OutOfMemory;
        return result;
    }
    if (!root->isObject()) {
        result.error = "does not hold a JSON object";
        return result;
    }
    // An unknown field refuses the whole file because serialise() writes just these two, so the
    // next save would silently drop anything else.
    for (const auto& member : root->getMemberNames()) {
        if (member != "version" && member != "values") {
            result.error = "has an unknown field \"" + json::printable(member) + "\"";
            return result;
        }
    }
    // With IntegerLiterals a version written as 1 is accepted, while 1.0 counts as no integer and
    // is refused.
    const Json::Value* version = json::member(*root, "version");
    const std::optional<int> number =
        version != nullptr ? json::toInt(*version, json::Integers::IntegerLiterals) : std::nullopt;
    if (!number) {
        result.error = "has no 32-bit integer field \"version\"";
        return result;
    }
    if (*number != kFormatVersion) {
        result.error = "has a \"version\" other than " + std::to_string(kFormatVersion);
        return result;
    }
    const Json::Value* values = json::member(*root, "values");
    if (values == nullptr || !values->isObject()) {
        result.error = "has no object field \"values\"";
        return result;
    }
    for (auto it = values->begin(); it != values->end(); ++it) {
        const std::string key = it.name();
        // Integers are tried before strings and nothing is converted: 7 becomes an int, "7" stays
        // a string, and 7.0, true, null or a nested object refuses the file. The reader has
        // already refused duplicate keys, so emplace never meets a key twice.
        if (const auto integer = json::toInt(*it, json::Integers::IntegerLiterals)) {
            result.values.emplace(key, *integer);
        } else if (auto string = json::toString(*it)) {
            result.values.emplace(key, std::move(*string));
        } else {
            result.error = "has a value under \"values\".\"" + json::printable(key) +
                           "\" that is neither a 32-bit integer nor a string";
            // Drops the entries gathered so far, so that a refused file never yields half its
            // values.
            result.values.clear();
            return result;
        }
    }
    return result;
}

// Builds the text that parse() accepts. Exceptions from the encoder are logged and become nullopt,
// so save() fails while the old file is still untouched.
std::optional<std::string> serialise(
    const std::map<std::string, std::variant<int, std::string>, std::less<>>& values) {
    try {
        Json::Value root(Json::objectValue);
        root["version"] = kFormatVersion;
        // The reference points into root, so the values filled in below become part of the
        // document without another copy.
        Json::Value& out = root["values"] = Json::Value(Json::objectValue);
        for (const auto& [key, value] : values) {
            if (const int* number = std::get_if<int>(&value)) {
                out[key] = *number;
            } else {
                out[key] = std::get<std::string>(value);
            }
        }
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "  ";
        // Strings are stored byte for byte, so any text round-trips, valid UTF-8 or not.
        builder["emitUTF8"] = true;
        std::string text = Json::writeString(builder, root) + '\n';
        if (text.size() > SettingsStore::kMaxFileBytes) {
            // Layout must not make a file that was read unsavable: with none at all the
            // text is no longer than any file that reads to these values.
            builder["indentation"] = "";
            text = Json::writeString(builder, root);
        }
        return text;
    } catch (const std::exception& error) {
        log(LogLevel::Error, kTag, std::string("cannot encode the settings: ") + error.what());
    } catch (...) {
        log(LogLevel::Error, kTag, "cannot encode the settings");
    }
    return std::nullopt;
}

const char* typeName(const std::variant<int, std::string>& value) {
    return std::holds_alternative<int>(value) ? "a whole number" : "a string";
}

}  // namespace

SettingsStore::SettingsStore() = default;

// A null ops selects the system's own file operations. With an empty path the constructor returns
// before any of them is used.
SettingsStore::SettingsStore(std::string path, std::shared_ptr<FileSystemOps> ops)
    : path_(std::move(path)), ops_(ops ? std::move(ops) : systemFileSystemOps()) {
    if (path_.empty()) {
        log(LogLevel::Warning, kTag, "empty settings file name; values are kept in memory only");
        return;
    }
    load();
}

// Destruction does not save: changes made since the last successful flush() are gone with the
// object.
SettingsStore::~SettingsStore() = default;

void SettingsStore::load() {
    // Runs before the read, so leftovers are cleared even when the settings file turns out to be
    // missing or unusable.
    removeLeftoverTemporaries();

    std::string text;
    std::string reason;
    switch (readWhole(text, reason)) {
        case ReadResult::Missing:
            return;
        case ReadResult::Unusable:
            blockSaving(reason);
            return;
        case ReadResult::Read:
            break;
    }
    // We never write more than this, so a larger file is not one of ours.
    if (text.size() > kMaxFileBytes) {
        setAside("is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
        return;
    }
    Parsed parsed = parse(text);
    // Has to come before the check of parsed.error, which is set in this case too: otherwise a
    // possibly healthy file would be renamed away just because memory ran short.
    if (parsed.notTheFilesFault) {
        blockSaving("could not be parsed: out of memory");
        return;
    }
    if (!parsed.error.empty()) {
        setAside(parsed.error);
        return;
    }
    // Reached only by a file that was accepted in full. fromFile_ marks the keys whose values
    // still come from disk, and loadedText_ keeps the exact bytes, in case keepLoadedCopy() needs
    // them later.
    values_ = std::move(parsed.values);
    for (const auto& entry : values_) {
        fromFile_.insert(entry.first);
    }
    loadedText_ = std::move(text);
}

// Fills text with up to kMaxFileBytes + 1 bytes and leaves the size check to load(). The reason is
// set only for Unusable and is worded to follow the file's path in a message.
SettingsStore::ReadResult SettingsStore::readWhole(std::string& text, std::string& reason) const {
    // Non-blocking, so that a pipe in the file's place cannot hold start-up; it is then
    // refused below like anything else that is not a regular file.
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt <= kMaxInterruptedRetries; ++attempt) {
        fd = ops_->open(path_, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
        error = errno;
        if (fd >= 0 || error != EINTR) {
            break;
        }
    }
    if (fd < 0) {
        // Only ENOENT counts as a first run, after which saving is allowed. With any other error a
        // file may exist that could not be read, and saving would overwrite it.
        if (error == ENOENT) {
            return ReadResult::Missing;
        }
        if (error == ENOTDIR) {
            struct stat folder {};
            const std::string folderPath = folderOf(path_);
            // Looks at the immediate folder only. For "a/b/s.json" where "a/b" is a file, the
            // message names "a/b"; where "a" itself is the file, lstat of "a/b" fails and the
            // general wording is used.
            reason = ops_->lstat(folderPath, folder) == 0 && !S_ISDIR(folder.st_mode)
                         ? "cannot be opened: its folder " + folderPath + " is " +
                               (S_ISREG(folder.st_mode) ? "a file" : kindOf(folder.st_mode)) +
                               ", not a folder"
                         : "cannot be opened: a part of its folder's path is a file, not a "
                           "folder";
        } else {
            reason = "cannot be opened (" + errnoText(error) + ")";
        }
        return ReadResult::Unusable;
    }
    struct stat info {};
    // Examines the open descriptor rather than the name, so the check holds for the very file that
    // is read below, even if the name is pointed elsewhere meanwhile.
    if (ops_->fstat(fd, info) != 0) {
        error = errno;
        ops_->close(fd);
        reason = "cannot be examined (" + errnoText(error) + ")";
        return ReadResult::Unusable;
    }
    if (!S_ISREG(info.st_mode)) {
        ops_->close(fd);
        reason = "is " + kindOf(info.st_mode) + ", not a settings file";
        return ReadResult::Unusable;
    }
    error = readAll(*ops_, fd, kMaxFileBytes, text);
    ops_->close(fd);
    if (error != 0) {
        reason = "cannot be read (" + errnoText(error) + ")";
        return ReadResult::Unusable;
    }
    return ReadResult::Read;
}

// For "s.json", 0 gives "s.json.tmp" and 3 gives "s.json.tmp-3". The clean-up at load and
// openTemporary() both walk 0 to kAlternateTemporaries; a name that only the latter used would
// never be cleared.
std::string SettingsStore::temporaryName(int alternate) const {
    return alternate == 0 ? path_ + ".tmp" : path_ + ".tmp-" + std::to_string(alternate);
}

void SettingsStore::removeLeftoverTemporaries() {
    // A temporary left by a save that never finished is of no use: the file it would have
    // replaced is still whole. An empty folder under its name is debris too; a folder with
    // something in it is not ours to empty, so the save goes round it.
    for (int alternate = 0; alternate <= kAlternateTemporaries; ++alternate) {
        const std::string name = temporaryName(alternate);
        struct stat info {};
        // lstat does not follow links, and neither does unlink, so a link under this name is
        // removed itself and its target stays.
        if (ops_->lstat(name, info) != 0) {
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            ops_->unlink(name);
        } else if (ops_->rmdir(name) != 0 && alternate == 0) {
            log(LogLevel::Warning, kTag,
                name +
                    " is a folder with something in it; it is left alone and saves go "
                    "through another temporary name");
        }
    }
}

// The reason must read on from the path, as in "settings file s.json is a folder ...". Nothing
// here lifts the block again, so it lasts as long as this store; reads and setters go on working
// in memory.
void SettingsStore::blockSaving(const std::string& reason) {
    savingBlocked_ = true;
    blockReason_ = reason;
    log(LogLevel::Error, kTag,
        "settings file " + path_ + " " + reason +
            "; it is left as it is, the game starts from defaults, and progress will not be "
            "saved this run");
}

// Renames the refused file to the first free ".corrupt-N". Once it is moved, path_ is free and
// saving stays allowed. Where the move is impossible saving is blocked instead, since the next
// save would replace the only copy.
void SettingsStore::setAside(const std::string& reason) {
    for (int n = 1; n <= kMaxSetAsideAttempts; ++n) {
        const std::string candidate = path_ + ".corrupt-" + std::to_string(n);
        struct stat info {};
        if (ops_->lstat(candidate, info) == 0) {
            continue;
        }
        // Only ENOENT proves the name free. Renaming on any other error could replace an earlier
        // copy, because rename overwrites an existing target.
        if (errno != ENOENT) {
            const int error = errno;
            blockSaving(reason + " and cannot be moved aside: " + candidate +
                        " cannot be checked (" + errnoText(error) + ")");
            return;
        }
        const int renamed = ops_->rename(path_, candidate);
        const int error = errno;
        if (renamed == 0) {
            setAsidePath_ = candidate;
            log(LogLevel::Warning, kTag,
                "settings file " + path_ + " " + reason + "; kept aside as " + candidate +
                    ", starting from defaults");
            return;
        }
        blockSaving(reason + " and cannot be moved to " + candidate + " (" + errnoText(error) +
                    ")");
        return;
    }
    blockSaving(reason + " and " + std::to_string(kMaxSetAsideAttempts) +
                " earlier copies are already kept aside");
}

// Never converts: if the file holds "7" as a string, the caller gets the default. That mismatch is
// also reported, so this const read may log a line and write a copy of the file.
int SettingsStore::getInteger(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    const int* number = std::get_if<int>(&it->second);
    if (number == nullptr) {
        noteUnexpectedType(key, it->second, "a whole number", false);
        return defaultValue;
    }
    return *number;
}

std::string SettingsStore::getString(const std::string& key,
                                     const std::string& defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    const std::string* text = std::get_if<std::string>(&it->second);
    if (text == nullptr) {
        noteUnexpectedType(key, it->second, "a string", false);
        return defaultValue;
    }
    return *text;
}

void SettingsStore::setInteger(const std::string& key, int value) {
    set(key, Value(value));
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
    set(key, Value(value));
}

// Storing an equal value changes nothing, so it causes no later write. The int 3 and the string
// "3" are not equal, because the variant compares the type as well.
void SettingsStore::set(const std::string& key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) {
            return;
        }
        // Must run before the assignment and before the key leaves fromFile_: the report describes
        // the old value and skips keys that are no longer from the file.
        if (it->second.index() != value.index()) {
            noteUnexpectedType(key, it->second, typeName(value), true);
        }
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    // From here on the value belongs to this run, so a later read as another type gives the
    // default without a report.
    fromFile_.erase(key);
    dirty_ = true;
}

// Logs a mismatch once per key, as the insert into reported fails the second time. Before the
// first such line it tries to keep a copy of the loaded file, and flush() relies on the result.
void SettingsStore::noteUnexpectedType(const std::string& key, const Value& held,
                                       const char* wanted, bool replaced) const {
    // Only the file's own values: what this run stored it may read as it likes.
    if (fromFile_.count(key) == 0 || !typeFaults_.reported.insert(key).second) {
        return;
    }
    std::string line = "settings file " + path_ + ": \"" + json::printable(key) + "\" holds " +
                       typeName(held) + " where " + wanted + " was expected; " +
                       (replaced ? "it is replaced" : "the default is used");
    // The copy is attempted once for the whole run. Later keys find one of the two strings filled
    // and reuse that result.
    if (typeFaults_.keptCopy.empty() && typeFaults_.copyFailure.empty()) {
        std::string kept;
        std::string why;
        if (keepLoadedCopy(kept, why)) {
            typeFaults_.keptCopy = kept;
        } else {
            // Must never stay empty after a failure, because flush() takes a non-empty copyFailure
            // as the sign to block saving.
            typeFaults_.copyFailure = why.empty() ? "it could not be copied" : why;
        }
    }
    if (!typeFaults_.keptCopy.empty()) {
        line += ", and the file as it was is kept as " + typeFaults_.keptCopy;
    } else {
        line += ", and since the file as it was cannot be kept (" + typeFaults_.copyFailure +
                "), nothing is saved this run";
    }
    log(LogLevel::Warning, kTag, line);
}

// Writes the text held from start-up rather than copying the file on disk, so the copy shows what
// was loaded even if a flush has replaced the file since.
bool SettingsStore::keepLoadedCopy(std::string& kept, std::string& why) const {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int n = 1; n <= kMaxSetAsideAttempts; ++n) {
        const std::string candidate = path_ + ".wrong-type-" + std::to_string(n);
        const int fd = ops_->open(candidate, flags, 0600);
        if (fd < 0) {
            // O_EXCL makes checking and creating a single step: a taken name, even a dangling
            // link, gives EEXIST and the next number is tried, so no earlier copy is overwritten.
            if (errno == EEXIST) {
                continue;
            }
            why = candidate + " cannot be created (" + errnoText(errno) + ")";
            return false;
        }
        int error = 0;
        std::size_t written = 0;
        while (written < loadedText_.size()) {
            const ssize_t got =
                ops_->write(fd, loadedText_.data() + written, loadedText_.size() - written);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                // A write that accepts nothing sets no errno, so it is treated as a full disk;
                // going on could loop for ever.
                error = got < 0 ? errno : ENOSPC;
                break;
            }
            written += static_cast<std::size_t>(got);
        }
        if (error == 0 && ops_->fsync(fd) != 0) {
            error = errno;
        }
        // The descriptor is closed whatever happened before, but an earlier error is kept, as it
        // is the one that explains the failure.
        if (ops_->close(fd) != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            // Removes the incomplete copy, so that it cannot be mistaken for the original file.
            ops_->unlink(candidate);
            why = candidate + " cannot be written (" + errnoText(error) + ")";
            return false;
        }
        kept = candidate;
        return true;
    }
    why = std::to_string(kMaxSetAsideAttempts) + " earlier copies are already kept";
    return false;
}

// True means nothing is left to save, which also holds for a blocked store without changes. On
// false dirty_ stays set, so the next call tries again or is refused again.
bool SettingsStore::flush() {
    if (path_.empty()) {
        dirty_ = false;
        return true;
    }
    if (!dirty_) {
        return true;
    }
    // Turns a failed copy into a lasting block: saving now would destroy the value of unexpected
    // type with no copy of it kept.
    if (!savingBlocked_ && !typeFaults_.copyFailure.empty()) {
        savingBlocked_ = true;
        blockReason_ = "holds a value of an unexpected type and cannot be kept aside";
        refusalLogged_ = true;  // the line about the value said so
    }
    if (savingBlocked_) {
        // Said once: the game flushes often, and the reason was logged at start-up.
        if (!refusalLogged_) {
            refusalLogged_ = true;
            log(LogLevel::Error, kTag,
                "settings not saved: " + path_ + " " + blockReason_ +
                    ", so it is left untouched and nothing is saved this run");
        }
        return false;
    }
    if (!save()) {
        return false;
    }
    dirty_ = false;
    return true;
}

// Returns an open, empty regular file and puts its name in temporary. On failure it returns -1
// with error set, and temporary holds the name to show in the message.
int SettingsStore::openTemporary(std::string& temporary, int& error) {
    // Not through a link, and never blocking on a pipe: only a regular file of our own
    // may become the settings file.
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int alternate = 0; alternate <= kAlternateTemporaries; ++alternate) {
        const std::string name = temporaryName(alternate);
        // Set in advance so that, when every name is taken, the message still names the plain
        // ".tmp".
        if (alternate == 0) {
            temporary = name;
        }
        int fd = ops_->open(name, flags, 0600);
        error = errno;
        // An empty folder there is debris that rmdir alone can clear.
        if (fd < 0 && error == EISDIR && ops_->rmdir(name) == 0) {
            fd = ops_->open(name, flags, 0600);
            error = errno;
        }
        if (fd >= 0) {
            struct stat info {};
            // A pipe that has a reader opens without error, so success alone does not prove a
            // regular file. Such a descriptor is closed and the next name tried; EEXIST is what
            // gets reported if this was the last one.
            if (ops_->fstat(fd, info) == 0 && S_ISREG(info.st_mode)) {
                temporary = name;
                return fd;
            }
            ops_->close(fd);
            error = EEXIST;
            continue;
        }
        // Taken by a folder, a link or a pipe: try the next name. Anything else (no such
        // folder, no space, no permission) would fail for every name alike.
        if (error != EISDIR && error != ELOOP && error != ENXIO) {
            temporary = name;
            return -1;
        }
    }
    return -1;
}

// Order matters: write and sync the temporary, close it, rename it, then sync the folder. Until
// the rename the old file is whole, so a failure up to there costs only the temporary.
bool SettingsStore::save() {
    const std::optional<std::string> text = serialise(values_);
    if (!text) {
        return false;
    }
    // load() sets aside a file above this size, so writing one would lose the settings at the next
    // start.
    if (text->size() > kMaxFileBytes) {
        log(LogLevel::Error, kTag,
            "settings not saved to " + path_ + ": they would take more than " +
                std::to_string(kMaxFileBytes >> 20) + " MiB and could not be read back");
        return false;
    }

    std::string temporary;
    const auto fail = [&](const std::string& step, int error) {
        log(LogLevel::Error, kTag,
            "settings not saved to " + path_ + ": " + step + " failed (" + errnoText(error) +
                "); the previous file is unchanged");
        return false;
    };

    int openError = 0;
    const int fd = openTemporary(temporary, openError);
    if (fd < 0) {
        return fail("creating " + temporary, openError);
    }
    // Called with errno of the failed step still intact.
    const auto abandon = [&](const char* step, bool closeFirst) {
        // Taken first because close and unlink may change errno.
        const int error = errno;
        if (closeFirst) {
            ops_->close(fd);
        }
        ops_->unlink(temporary);
        return fail(step + (" " + temporary), error);
    };

    std::size_t written = 0;
    while (written < text->size()) {
        // A write may take only part: if 60 of 100 bytes go through, the next call starts at byte
        // 60 and offers the remaining 40.
        const ssize_t n = ops_->write(fd, text->data() + written, text->size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon("writing", true);
        }
        if (n == 0) {
            // abandon() reads errno, which a write of 0 bytes does not set.
            errno = ENOSPC;
            return abandon("writing", true);
        }
        written += static_cast<std::size_t>(n);
    }
    // Must precede the rename: otherwise a power cut could leave the settings name pointing at a
    // file whose contents never reached the disk.
    if (ops_->fsync(fd) != 0) {
        return abandon("syncing", true);
    }
    // A failed close may mean the data never arrived; the descriptor is gone either way.
    if (ops_->close(fd) != 0) {
        return abandon("closing", false);
    }
    // Replaces the old file in one step, so a reader sees either the old or the new text. The
    // temporary's name is path_ plus a suffix, which keeps both in one folder, as rename cannot
    // cross file systems.
    if (ops_->rename(temporary, path_) != 0) {
        return abandon("renaming", false);
    }

    // The rename itself is durable only once the folder reaches the disk. The new file is
    // in place already, so a failure here only means the next flush writes it again.
    const std::string folder = folderOf(path_);
    // Returning false keeps dirty_ set in flush(), which is what makes the next flush save again.
    const auto folderFailed = [&](int error) {
        log(LogLevel::Error, kTag,
            "settings saved to " + path_ + " but its folder could not be synced (" +
                errnoText(error) + "); the next flush saves again");
        return false;
    };
    const int folderFd = ops_->open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folderFd < 0) {
        const int error = errno;
        return folderFailed(error);
    }
    const int syncResult = ops_->fsync(folderFd);
    // Copied before the close, which may change errno; it has a meaning only when syncResult is
    // not 0.
    const int syncError = errno;
    ops_->close(folderFd);
    // Some file systems cannot sync a folder at all, and say so with EINVAL.
    if (syncResult != 0 && syncError != EINVAL) {
        return folderFailed(syncError);
    }
    return true;
}

namespace {

// Created on first use, so code that runs during static initialisation can reach it too.
std::unique_ptr<SettingsStore>& currentStore() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

}  // namespace

// Without an installed store this creates one in memory, and the warning appears only on that
// call. The reference is valid until installSettings() is called, so it should not be held across
// that.
SettingsStore& settings() {
    std::unique_ptr<SettingsStore>& store = currentStore();
    if (!store) {
        store = std::make_unique<SettingsStore>();
        log(LogLevel::Warning, kTag,
            "no settings store installed; values are kept in memory only and not saved");
    }
    return *store;
}

// Destroys the previous store without flushing it, so flush it first if its changes matter. After
// a null pointer the next settings() call makes a store in memory.
void installSettings(std::unique_ptr<SettingsStore> store) {
    currentStore() = std::move(store);
}

}  // namespace engine
