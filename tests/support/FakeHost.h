#pragma once

// A scriptable host for tests: which methods exist, what each answers, whether a call
// fails, and every lookup and call with its arguments. Install it with
// platform::ScopedHostCalls so no state leaks between tests.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "platform/HostCalls.h"

namespace testing_support {

class FakeHost : public platform::HostCalls {
public:
    struct Call {
        std::string className;
        std::string name;
        std::string signature;
        std::vector<platform::HostValue> arguments;
    };

    // Every host method of the game's bridge, with neutral answers (0 for int methods).
    static constexpr const char* kHostClass = "com/Tarnwick/tools/utils";
    void addBridgeMethods() {
        for (const auto& [name, signature] : bridgeMethods()) {
            addMethod(name, signature,
                      signature.back() == 'I' ? platform::HostResult{std::int32_t{0}}
                                              : platform::HostResult{});
        }
    }
    static const std::vector<std::pair<std::string, std::string>>& bridgeMethods() {
        static const std::vector<std::pair<std::string, std::string>> methods = {
            {"playAd", "(Z)V"},
            {"isZh", "()I"},
            {"showLeaderboards", "()V"},
            {"reportScore", "(Ljava/lang/String;I)V"},
            {"showRewardAd", "()V"},
            {"isVideoAdLoaded", "()I"},
            {"showFullAd", "()V"},
            {"showExit", "()V"},
            {"openURL", "(Ljava/lang/String;)V"},
            {"share", "(Ljava/lang/String;)V"},
        };
        return methods;
    }

    // Adds (or replaces) a method of the bridge's host class.
    void addMethod(const std::string& name, const std::string& signature,
                   platform::HostResult answer = {}) {
        addMethodOf(kHostClass, name, signature, std::move(answer));
    }
    void addMethodOf(const std::string& className, const std::string& name,
                     const std::string& signature, platform::HostResult answer = {}) {
        methods_[{className, name, signature}] = Behaviour{std::move(answer), false};
    }
    void removeMethod(const std::string& name, const std::string& signature) {
        methods_.erase({kHostClass, name, signature});
    }
    // The answer of an existing method of the host class, any type (nonsense included).
    void answer(const std::string& name, const std::string& signature, platform::HostResult value) {
        methods_.at({kHostClass, name, signature}).answer = std::move(value);
    }
    // The method exists but the host fails the call (as a host that throws).
    void failCalls(const std::string& name, const std::string& signature) {
        methods_.at({kHostClass, name, signature}).fails = true;
    }

    const std::vector<Call>& calls() const { return calls_; }
    // Lookups asked for, found or not: "name signature".
    const std::vector<std::string>& lookups() const { return lookups_; }
    void clearRecords() {
        calls_.clear();
        lookups_.clear();
    }
    // Runs at every call that reached the host, after it was recorded: a test can look at
    // the rest of the process at that moment.
    std::function<void(const Call&)> onCall;

protected:
    bool lookUp(platform::HostMethod& method) override {
        lookups_.push_back(method.name + " " + method.signature);
        if (methods_.count({method.className, method.name, method.signature}) == 0) {
            engine::log(engine::LogLevel::Warning, "host",
                        "fake host has no " + platform::describeMethod(
                                                  method.className, method.name, method.signature));
            return false;
        }
        return true;
    }

    std::optional<platform::HostResult> invoke(
        const platform::HostMethod& method,
        std::span<const platform::HostValue> arguments) override {
        calls_.push_back({method.className,
                          method.name,
                          method.signature,
                          {arguments.begin(), arguments.end()}});
        if (onCall) {
            onCall(calls_.back());
        }
        auto found = methods_.find({method.className, method.name, method.signature});
        if (found == methods_.end()) {
            engine::log(engine::LogLevel::Warning, "host",
                        "fake host lost " + method.name + " between lookup and call");
            return std::nullopt;
        }
        if (found->second.fails) {
            engine::log(engine::LogLevel::Warning, "host",
                        "fake host failed the call of " + method.name);
            return std::nullopt;
        }
        return found->second.answer;
    }

private:
    struct Behaviour {
        platform::HostResult answer;
        bool fails = false;
    };
    std::map<std::tuple<std::string, std::string, std::string>, Behaviour> methods_;
    std::vector<Call> calls_;
    std::vector<std::string> lookups_;
};

// Captures the engine's log for a scope.
class CapturedLog {
public:
    CapturedLog() {
        engine::setLogSink(
            [this](engine::LogLevel, std::string_view tag, std::string_view message) {
                lines_.push_back(std::string(tag) + ": " + std::string(message));
            });
    }
    ~CapturedLog() { engine::setLogSink({}); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

}  // namespace testing_support
