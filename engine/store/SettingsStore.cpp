#include "engine/store/SettingsStore.h"

#include <fcntl.h>
#include <json/json.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "settings";
constexpr int kFormatVersion = 1;
constexpr int kMaxSetAsideAttempts = 1000;

std::string errnoText(int error) {
    return std::strerror(error);
}

// Keys and parser messages come from the file; the log gets a short, printable copy.
std::string printable(std::string_view text, std::size_t limit = 80) {
    std::string out;
    for (const char c : text.substr(0, limit)) {
        out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    if (text.size() > limit) {
        out += "...";
    }
    return out;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads at most limit + 1 bytes so that an oversized file is told apart from one of
// exactly the limit. Returns errno on failure.
int readAll(FileSystemOps& ops, int fd, std::size_t limit, std::string& out) {
    char buffer[64 * 1024];
    while (out.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - out.size());
        const ssize_t got = ops.read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return 0;
}

struct Parsed {
    std::map<std::string, std::variant<int, std::string>, std::less<>> values;
    std::string error;  // empty when the text is a valid settings file
};

// Every value is checked for type before it is touched: jsoncpp asserts (throws) on
// conversions that do not fit.
Parsed parse(const std::string& text) {
    Parsed result;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder.settings_["skipBom"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        // jsoncpp's report spans lines; the log gets it on one.
        std::string message;
        for (const char c : errors) {
            const bool space = c == '\n' || c == ' ' || c == '*';
            if (!space) {
                message += c;
            } else if (!message.empty() && message.back() != ' ') {
                message += ' ';
            }
        }
        while (!message.empty() && message.back() == ' ') {
            message.pop_back();
        }
        result.error = "is not valid JSON (" + printable(message, 200) + ")";
        return result;
    }
    if (!root.isObject()) {
        result.error = "does not hold a JSON object";
        return result;
    }
    for (const auto& member : root.getMemberNames()) {
        if (member != "version" && member != "values") {
            result.error = "has an unknown field \"" + printable(member) + "\"";
            return result;
        }
    }
    const Json::Value& version = root["version"];
    if (version.type() != Json::intValue && version.type() != Json::uintValue) {
        result.error = "has no integer field \"version\"";
        return result;
    }
    if (!version.isInt() || version.asInt() != kFormatVersion) {
        result.error = "has a \"version\" other than " + std::to_string(kFormatVersion);
        return result;
    }
    const Json::Value& values = root["values"];
    if (!values.isObject()) {
        result.error = "has no object field \"values\"";
        return result;
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        const std::string key = it.name();
        const Json::Value& value = *it;
        const bool integral = value.type() == Json::intValue || value.type() == Json::uintValue;
        if (integral && value.isInt()) {
            result.values.emplace(key, value.asInt());
        } else if (value.type() == Json::stringValue) {
            result.values.emplace(key, value.asString());
        } else {
            result.error = "has a value under \"values\".\"" + printable(key) +
                           "\" that is neither a 32-bit integer nor a string";
            result.values.clear();
            return result;
        }
    }
    return result;
}

std::optional<std::string> serialise(
    const std::map<std::string, std::variant<int, std::string>, std::less<>>& values) {
    try {
        Json::Value root(Json::objectValue);
        root["version"] = kFormatVersion;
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
        std::string text = Json::writeString(builder, root);
        text.push_back('\n');
        return text;
    } catch (const std::exception& error) {
        log(LogLevel::Error, kTag, std::string("cannot encode the settings: ") + error.what());
    } catch (...) {
        log(LogLevel::Error, kTag, "cannot encode the settings");
    }
    return std::nullopt;
}

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(std::string path, std::shared_ptr<FileSystemOps> ops)
    : path_(std::move(path)), ops_(ops ? std::move(ops) : systemFileSystemOps()) {
    if (path_.empty()) {
        log(LogLevel::Warning, kTag, "empty settings file name; values are kept in memory only");
        return;
    }
    load();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::load() {
    // A temporary left by a save that never finished is of no use: the file it would
    // have replaced is still whole.
    const std::string temporary = path_ + ".tmp";
    if (ops_->exists(temporary)) {
        ops_->unlink(temporary);
    }

    const int fd = ops_->open(path_, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return;
        }
        setAside("cannot be opened (" + errnoText(error) + ")");
        return;
    }
    std::string text;
    const int readError = readAll(*ops_, fd, kMaxFileBytes, text);
    ops_->close(fd);
    if (readError != 0) {
        setAside("cannot be read (" + errnoText(readError) + ")");
        return;
    }
    if (text.size() > kMaxFileBytes) {
        setAside("is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
        return;
    }

    Parsed parsed;
    try {
        parsed = parse(text);
    } catch (const std::exception& error) {
        parsed.values.clear();
        parsed.error = std::string("cannot be parsed (") + error.what() + ")";
    } catch (...) {
        parsed.values.clear();
        parsed.error = "cannot be parsed";
    }
    if (!parsed.error.empty()) {
        setAside(parsed.error);
        return;
    }
    values_ = std::move(parsed.values);
}

void SettingsStore::setAside(const std::string& reason) {
    for (int n = 1; n <= kMaxSetAsideAttempts; ++n) {
        const std::string candidate = path_ + ".corrupt-" + std::to_string(n);
        if (ops_->exists(candidate)) {
            continue;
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
        log(LogLevel::Error, kTag,
            "settings file " + path_ + " " + reason + " and cannot be moved to " + candidate +
                " (" + errnoText(error) + "); starting from defaults and never saving over it");
        savingBlocked_ = true;
        return;
    }
    log(LogLevel::Error, kTag,
        "settings file " + path_ + " " + reason + " and " + std::to_string(kMaxSetAsideAttempts) +
            " earlier copies are already kept aside; starting from defaults and never saving "
            "over it");
    savingBlocked_ = true;
}

int SettingsStore::getInteger(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    const int* number = std::get_if<int>(&it->second);
    return number != nullptr ? *number : defaultValue;
}

std::string SettingsStore::getString(const std::string& key,
                                     const std::string& defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    const std::string* text = std::get_if<std::string>(&it->second);
    return text != nullptr ? *text : defaultValue;
}

void SettingsStore::setInteger(const std::string& key, int value) {
    set(key, Value(value));
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
    set(key, Value(value));
}

void SettingsStore::set(const std::string& key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) {
            return;
        }
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    dirty_ = true;
}

bool SettingsStore::flush() {
    if (path_.empty()) {
        dirty_ = false;
        return true;
    }
    if (!dirty_) {
        return true;
    }
    if (savingBlocked_) {
        log(LogLevel::Error, kTag,
            "settings not saved: the unreadable file " + path_ +
                " could not be moved aside and is left untouched");
        return false;
    }
    if (!save()) {
        return false;
    }
    dirty_ = false;
    return true;
}

bool SettingsStore::save() {
    const std::optional<std::string> text = serialise(values_);
    if (!text) {
        return false;
    }
    if (text->size() > kMaxFileBytes) {
        log(LogLevel::Error, kTag,
            "settings not saved to " + path_ + ": they would take more than " +
                std::to_string(kMaxFileBytes >> 20) + " MiB and could not be read back");
        return false;
    }

    const std::string temporary = path_ + ".tmp";
    const auto fail = [&](const std::string& step, int error) {
        log(LogLevel::Error, kTag,
            "settings not saved to " + path_ + ": " + step + " failed (" + errnoText(error) +
                "); the previous file is unchanged");
        return false;
    };

    const int fd = ops_->open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        return fail("creating " + temporary, error);
    }
    // Called with errno of the failed step still intact.
    const auto abandon = [&](const char* step, bool closeFirst) {
        const int error = errno;
        if (closeFirst) {
            ops_->close(fd);
        }
        ops_->unlink(temporary);
        return fail(step + (" " + temporary), error);
    };

    std::size_t written = 0;
    while (written < text->size()) {
        const ssize_t n = ops_->write(fd, text->data() + written, text->size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon("writing", true);
        }
        if (n == 0) {
            errno = ENOSPC;
            return abandon("writing", true);
        }
        written += static_cast<std::size_t>(n);
    }
    if (ops_->fsync(fd) != 0) {
        return abandon("syncing", true);
    }
    // A failed close may mean the data never arrived; the descriptor is gone either way.
    if (ops_->close(fd) != 0) {
        return abandon("closing", false);
    }
    if (ops_->rename(temporary, path_) != 0) {
        return abandon("renaming", false);
    }

    // The rename itself is durable only once the folder reaches the disk. The new file is
    // in place already, so a failure here only means the next flush writes it again.
    const std::string folder = folderOf(path_);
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
    const int syncError = errno;
    ops_->close(folderFd);
    // Some file systems cannot sync a folder at all, and say so with EINVAL.
    if (syncResult != 0 && syncError != EINVAL) {
        return folderFailed(syncError);
    }
    return true;
}

namespace {

std::unique_ptr<SettingsStore>& currentStore() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

}  // namespace

SettingsStore& settings() {
    std::unique_ptr<SettingsStore>& store = currentStore();
    if (!store) {
        store = std::make_unique<SettingsStore>();
        log(LogLevel::Warning, kTag,
            "no settings store installed; values are kept in memory only and not saved");
    }
    return *store;
}

void installSettings(std::unique_ptr<SettingsStore> store) {
    currentStore() = std::move(store);
}

}  // namespace engine
