/*
 * Turns text into a jsoncpp value under strict rules and reads typed values back out of it. The
 * text passes a size check, then a bracket count, then the parser itself, and the first stage to
 * refuse it fills the fault. Exceptions raised on the way are turned into faults as well, so
 * callers deal with a single kind of failure. The typed reads check the stored type before
 * converting, because jsoncpp's own accessors convert between types or throw. Nothing is shared
 * between calls.
 */
#include "engine/store/JsonReader.h"

#include <json/reader.h>

#include <cmath>
#include <exception>
#include <memory>
#include <new>

namespace engine::json {
namespace {

// Words on one line, single-spaced, whatever whitespace the parser put between them.
std::string squeeze(std::string_view text) {
    std::string out;
    // A space is owed here and paid only before the next visible character, so leading and
    // trailing whitespace vanish: " a \n b " becomes "a b".
    bool gap = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            gap = !out.empty();
            continue;
        }
        if (gap) {
            out += ' ';
            gap = false;
        }
        out += c;
    }
    return out;
}

// jsoncpp lists every error as "* Line L, Column C\n  message\n[See ...\n]"; the first
// one is enough, as "Line L, Column C: message".
std::string firstError(std::string_view errors) {
    // A line break followed by "*" starts the next error, so everything from there on is dropped.
    if (const auto next = errors.find("\n*"); next != std::string_view::npos) {
        errors = errors.substr(0, next);
    }
    if (errors.starts_with("* ")) {
        errors.remove_prefix(2);
    }
    const auto lineEnd = errors.find('\n');
    std::string out = squeeze(errors.substr(0, lineEnd));
    if (lineEnd != std::string_view::npos) {
        const std::string rest = squeeze(errors.substr(lineEnd + 1));
        if (!rest.empty()) {
            out += ": " + rest;
        }
    }
    return printable(out.empty() ? std::string("the parser gave no reason") : out, 200);
}

// jsoncpp reads nesting by recursion and throws past its stack limit; counting brackets
// first gives a plain fault instead, at a depth of our choosing. Brackets inside strings
// are text, not nesting.
bool nestedDeeperThan(std::string_view text, int maxDepth) {
    // With maxDepth 2, "[[1]]" passes and "[[[" is refused at its third bracket. Bracket kinds are
    // not matched up; that is left to the parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The guard above keeps stray closing brackets from driving the count below zero,
            // which would let later nesting go deeper than the limit.
            --depth;
        }
    }
    return false;
}

std::optional<Json::Value> parseBounded(std::string_view text, const Limits& limits, Fault& fault) {
    // Checked first, so that the bracket scan too runs only over text of bounded size.
    if (text.size() > limits.maxBytes) {
        fault = {Fault::Kind::TooLarge,
                 "larger than " + std::to_string(limits.maxBytes) + " bytes"};
        return std::nullopt;
    }
    if (nestedDeeperThan(text, limits.maxDepth)) {
        fault = {Fault::Kind::TooDeep,
                 "nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
        return std::nullopt;
    }
    Json::CharReaderBuilder builder;
    // Must come before the settings below: strictMode writes its own values for both of them and
    // would undo ours.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // Only a backstop: the count above already refused anything this deep.
    builder.settings_["stackLimit"] = limits.maxDepth + 2;
    builder.settings_["skipBom"] = limits.allowByteOrderMark;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        fault = {Fault::Kind::Syntax, firstError(errors)};
        return std::nullopt;
    }
    return root;
}

}  // namespace

// The size detail already reads as a full phrase after a file's name, so it goes out unwrapped.
std::string Fault::message() const {
    switch (kind) {
        case Kind::TooLarge:
            return detail;
        case Kind::OutOfMemory:
            return "cannot be parsed (" + detail + ")";
        case Kind::TooDeep:
        case Kind::Syntax:
            break;
    }
    return "not valid JSON (" + detail + ")";
}

std::optional<Json::Value> parse(std::string_view text, const Limits& limits, Fault& fault) {
    try {
        // std::bad_alloc is itself a std::exception, so its handler has to come first; otherwise
        // running out of memory would be reported as a fault in the text.
        return parseBounded(text, limits, fault);
    } catch (const std::bad_alloc&) {
        fault = {Fault::Kind::OutOfMemory, "out of memory"};
    } catch (const std::exception& error) {
        fault = {Fault::Kind::Syntax, printable(squeeze(error.what()), 200)};
    } catch (...) {
        fault = {Fault::Kind::Syntax, "the parser failed"};
    }
    return std::nullopt;
}

std::optional<int> toInt(const Json::Value& value, Integers accept) {
    // 3.0 is stored as a real, so it gives 3 for WholeNumbers but nullopt for IntegerLiterals. 3.5
    // and 2147483648 fail isInt and are refused in both modes.
    const bool literal = value.type() == Json::intValue || value.type() == Json::uintValue;
    // isInt also holds for a real with no fraction inside the int range.
    if (!value.isInt() || (accept == Integers::IntegerLiterals && !literal)) {
        return std::nullopt;
    }
    return value.asInt();
}

std::optional<double> toNumber(const Json::Value& value) {
    if (!value.isNumeric()) {
        return std::nullopt;
    }
    const double number = value.asDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::optional<std::string> toString(const Json::Value& value) {
    // The type check matters: asString would also turn numbers and booleans into text.
    return value.isString() ? std::optional<std::string>(value.asString()) : std::nullopt;
}

std::optional<bool> toBool(const Json::Value& value) {
    return value.isBool() ? std::optional<bool>(value.asBool()) : std::nullopt;
}

const Json::Value* member(const Json::Value& object, std::string_view key) {
    if (!object.isObject()) {
        return nullptr;
    }
    // An empty view may carry a null pointer, so a real empty string stands in for it. The result
    // points into object and is valid only while object lives unchanged.
    const char* begin = key.empty() ? "" : key.data();
    return object.find(begin, begin + key.size());
}

std::string path(std::string_view parent, std::string_view key) {
    std::string out(parent);
    if (!out.empty()) {
        out += '.';
    }
    out += key;
    return out;
}

// An empty parent gives just the index, such as "[3]".
std::string path(std::string_view parent, std::size_t index) {
    return std::string(parent) + "[" + std::to_string(index) + "]";
}

std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    for (const char c : text.substr(0, limit)) {
        out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    if (text.size() > limit) {
        out += "...";
    }
    return out;
}

}  // namespace engine::json
