#include "platform/HostCalls.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace platform {
namespace {

// The only object type understood; a signature with any other class is rejected as a whole.
constexpr std::string_view kStringType = "Ljava/lang/String;";

// Reads one type from the front of the text and moves the view past it, so repeated calls walk the
// list: "ILjava/lang/String;)V" gives Int and leaves the string type next. On failure the text
// stays as it was.
std::optional<HostType> parseType(std::string_view& text, bool allowVoid) {
    if (text.empty()) {
        return std::nullopt;
    }
    const char code = text.front();
    if (code == 'Z' || code == 'I' || (code == 'V' && allowVoid)) {
        text.remove_prefix(1);
        return code == 'Z' ? HostType::Bool : code == 'I' ? HostType::Int : HostType::Void;
    }
    if (text.starts_with(kStringType)) {
        text.remove_prefix(kStringType.size());
        return HostType::String;
    }
    return std::nullopt;
}

// The alternative must match exactly, with no conversion: a bool doesn't fit an Int parameter.
// Void is never a parameter, so nothing fits it.
bool fits(HostType type, const HostValue& value) {
    switch (type) {
        case HostType::Bool:
            return std::holds_alternative<bool>(value);
        case HostType::Int:
            return std::holds_alternative<std::int32_t>(value);
        case HostType::String:
            return std::holds_alternative<std::string>(value);
        case HostType::Void:
            return false;
    }
    return false;
}

// Wording for the log line in checkedInvoke, which reads "returns ..., not ...".
const char* typeName(HostType type) {
    switch (type) {
        case HostType::Void:
            return "no result";
        case HostType::Bool:
            return "a bool";
        case HostType::Int:
            return "an int";
        case HostType::String:
            return "a string";
    }
    return "?";
}

// Stands in while nothing is installed: every method is missing.
class NoHost final : public HostCalls {
public:
protected:
    bool lookUp(HostMethod& method) override {
        engine::log(engine::LogLevel::Warning, "host",
                    "no host is connected; " +
                        describeMethod(method.className, method.name, method.signature) +
                        " is missing, the default is used");
        // Makes findStaticMethod return nothing, so callers end up with their defaults, just as
        // for a method that a real host lacks.
        return false;
    }

    // lookUp never finds a method here, so this can only be reached with a HostMethod that came
    // from elsewhere.
    std::optional<HostResult> invoke(const HostMethod&, std::span<const HostValue>) override {
        return std::nullopt;
    }
};

// Created on first use and kept until the program ends, so hostCalls can hand out a reference to
// it.
NoHost& noHost() {
    static NoHost host;
    return host;
}

// Returns the pointer by reference so that installHostCalls can assign through it. Being a local
// static, it is ready even for a call made during static initialisation.
HostCalls*& installed() {
    static HostCalls* calls = nullptr;
    return calls;
}

}  // namespace

// Accepts exactly "(", any number of parameter types, ")" and one result type.
// "(Ljava/lang/String;I)V" gives String and Int with a Void result; "()I" skips the loop and has
// no parameters.
std::optional<HostSignature> HostSignature::parse(std::string_view text) {
    if (!text.starts_with('(')) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    HostSignature signature;
    while (!text.empty() && text.front() != ')') {
        // Void is allowed only as a result, so "(V)V" is refused.
        auto type = parseType(text, false);
        if (!type) {
            return std::nullopt;
        }
        signature.parameters.push_back(*type);
    }
    // The text ran out before a closing bracket, as in "(Z".
    if (text.empty()) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    auto result = parseType(text, true);
    // Anything after the result type is an error too, so "(Z)VV" is refused rather than cut short.
    if (!result || !text.empty()) {
        return std::nullopt;
    }
    signature.result = *result;
    return signature;
}

bool HostSignature::accepts(std::span<const HostValue> arguments) const {
    // The sizes must be compared first: std::equal gets no end for the arguments and would read
    // past them if there were fewer than parameters.
    return arguments.size() == parameters.size() &&
           std::equal(parameters.begin(), parameters.end(), arguments.begin(), fits);
}

// Unlike a parameter, a Void result does have a matching value: monostate, which says that the
// call ran and had nothing to return.
bool HostSignature::answers(const HostResult& value) const {
    switch (result) {
        case HostType::Void:
            return std::holds_alternative<std::monostate>(value);
        case HostType::Bool:
            return std::holds_alternative<bool>(value);
        case HostType::Int:
            return std::holds_alternative<std::int32_t>(value);
        case HostType::String:
            return std::holds_alternative<std::string>(value);
    }
    return false;
}

// Yields class, dot, name and signature in one run, for example a name and signature ending in
// "showExit()V". Used only to identify the method in log lines.
std::string describeMethod(std::string_view className, std::string_view name,
                           std::string_view signature) {
    std::string text(className);
    text += '.';
    text += name;
    text += signature;
    return text;
}

std::optional<HostMethod> HostCalls::findStaticMethod(std::string_view className,
                                                      std::string_view name,
                                                      std::string_view signature) {
    // Parsed before the host is asked, so lookUp never sees a method whose signature is malformed.
    auto parsed = HostSignature::parse(signature);
    if (!parsed) {
        engine::log(engine::LogLevel::Error, "host",
                    describeMethod(className, name, signature) +
                        ": signature not understood; treated as missing");
        return std::nullopt;
    }
    // The names are copied into the method's own strings, so it can outlive the views passed in.
    // lookUp receives it by reference and may still change it.
    HostMethod method{std::string(className), std::string(name), std::string(signature),
                      std::move(*parsed), nullptr};
    if (!lookUp(method)) {
        return std::nullopt;
    }
    return method;
}

// The common path of the four typed calls. The first two checks stop before the host does
// anything, whereas the last one rejects an answer after the method has already run. An empty
// result from invoke itself is passed on without a log line here.
std::optional<HostResult> HostCalls::checkedInvoke(const HostMethod& method, HostType expected,
                                                   std::span<const HostValue> arguments) {
    const std::string who = describeMethod(method.className, method.name, method.signature);
    // Catches a typed call that doesn't suit the method, such as callInt on one whose signature
    // ends in V.
    if (method.parsed.result != expected) {
        engine::log(engine::LogLevel::Error, "host",
                    who + " returns " + typeName(method.parsed.result) + ", not " +
                        typeName(expected) + "; not called, the default is used");
        return std::nullopt;
    }
    if (!method.parsed.accepts(arguments)) {
        engine::log(engine::LogLevel::Error, "host",
                    who +
                        " was handed arguments that do not fit its signature; not called, "
                        "the default is used");
        return std::nullopt;
    }
    auto result = invoke(method, arguments);
    if (result && !method.parsed.answers(*result)) {
        engine::log(engine::LogLevel::Error, "host",
                    who + " answered with a value of the wrong type; the default is used");
        return std::nullopt;
    }
    return result;
}

bool HostCalls::callVoid(const HostMethod& method, std::span<const HostValue> arguments) {
    // True means the method ran and answered as a void method should; the value itself carries
    // nothing.
    return checkedInvoke(method, HostType::Void, arguments).has_value();
}

std::optional<std::int32_t> HostCalls::callInt(const HostMethod& method,
                                               std::span<const HostValue> arguments) {
    auto result = checkedInvoke(method, HostType::Int, arguments);
    if (!result) {
        return std::nullopt;
    }
    // std::get can't throw here: checkedInvoke lets a value through only when the signature's
    // result is Int and the answer holds an int32.
    return std::get<std::int32_t>(*result);
}

std::optional<bool> HostCalls::callBool(const HostMethod& method,
                                        std::span<const HostValue> arguments) {
    auto result = checkedInvoke(method, HostType::Bool, arguments);
    if (!result) {
        return std::nullopt;
    }
    return std::get<bool>(*result);
}

std::optional<std::string> HostCalls::callString(const HostMethod& method,
                                                 std::span<const HostValue> arguments) {
    auto result = checkedInvoke(method, HostType::String, arguments);
    if (!result) {
        return std::nullopt;
    }
    // The local result is about to go away, so its string is moved out instead of copied.
    return std::get<std::string>(std::move(*result));
}

// There is always a host to return. The reference is only good while the installed object lives,
// so fetch it anew for each use rather than keeping it.
HostCalls& hostCalls() {
    HostCalls* calls = installed();
    return calls != nullptr ? *calls : noHost();
}

HostCalls* installHostCalls(HostCalls* calls) {
    HostCalls* previous = installed();
    installed() = calls;
    return previous;
}

}  // namespace platform
