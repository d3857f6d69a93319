#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// What the game hands to a host method. Text goes over as a host string that the
// host-call layer creates just before the call and releases right after it.
using HostValue = std::variant<bool, std::int32_t, std::string>;

// What a host method answers; std::monostate for a method without a result.
using HostResult = std::variant<std::monostate, bool, std::int32_t, std::string>;

enum class HostType { Void, Bool, Int, String };

// A method type signature in the host's notation, limited to the types the bridge uses:
// Z (bool), I (int), Ljava/lang/String; (text), and V as a result.
struct HostSignature {
    std::vector<HostType> parameters;
    HostType result = HostType::Void;

    static std::optional<HostSignature> parse(std::string_view text);
    bool accepts(std::span<const HostValue> arguments) const;
    bool answers(const HostResult& result) const;
};

// A static method the host offers. `handle` is whatever the implementation that found
// it needs to call it; nobody else looks inside.
struct HostMethod {
    std::string className;
    std::string name;
    std::string signature;
    HostSignature parsed;
    std::shared_ptr<const void> handle;
};

// The host half of the app as the game sees it. The shell, a test or the phone's JNI
// layer provides one; implementations log every failure they report, once.
class HostCalls {
public:
    virtual ~HostCalls() = default;

    // Looks the method up afresh; nullopt when the class or the method with that
    // signature does not exist, or the signature is not one the bridge can pass.
    std::optional<HostMethod> findStaticMethod(std::string_view className, std::string_view name,
                                               std::string_view signature);

    // Typed calls. Each checks the arguments and the answer against the signature and
    // yields nullopt (false for callVoid) when they do not fit or the call failed.
    bool callVoid(const HostMethod& method, std::span<const HostValue> arguments = {});
    std::optional<std::int32_t> callInt(const HostMethod& method,
                                        std::span<const HostValue> arguments = {});
    std::optional<bool> callBool(const HostMethod& method,
                                 std::span<const HostValue> arguments = {});
    std::optional<std::string> callString(const HostMethod& method,
                                          std::span<const HostValue> arguments = {});

protected:
    // Fills in `method.handle`; false, after logging why, when the host lacks the method.
    // The names and the parsed signature are already set.
    virtual bool lookUp(HostMethod& method) = 0;

    // Arguments already fit the signature. nullopt when the host failed the call (it threw,
    // or is gone); the implementation logs that.
    virtual std::optional<HostResult> invoke(const HostMethod& method,
                                             std::span<const HostValue> arguments) = 0;

private:
    std::optional<HostResult> checkedInvoke(const HostMethod& method, HostType expected,
                                            std::span<const HostValue> arguments);
};

// The host the game talks to right now. Without an installed one, a built-in host
// answers that every method is missing (and logs each lookup).
HostCalls& hostCalls();

// Installs `calls` (not owned; nullptr for none) and returns the one it replaces.
HostCalls* installHostCalls(HostCalls* calls);

// Installs a host for a scope and puts the previous one back.
class ScopedHostCalls {
public:
    explicit ScopedHostCalls(HostCalls& calls) : previous_(installHostCalls(&calls)) {}
    ~ScopedHostCalls() { installHostCalls(previous_); }
    ScopedHostCalls(const ScopedHostCalls&) = delete;
    ScopedHostCalls& operator=(const ScopedHostCalls&) = delete;

private:
    HostCalls* previous_;
};

// "cls.name(signature)", the way log lines name a method.
std::string describeMethod(std::string_view className, std::string_view name,
                           std::string_view signature);

}  // namespace platform
