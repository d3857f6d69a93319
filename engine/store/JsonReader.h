#pragma once

#include <json/value.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The one strict JSON reader behind every content and settings file. It parses, bounds the
// input before the parser sees it, and offers typed reads that never throw and never
// convert between types, so a loader only decides what its fields mean and how to word a
// fault.
namespace engine::json {

struct Limits {
    // Matches the file lookup's default read limit.
    std::size_t maxBytes = std::size_t{64} << 20;
    // Objects and arrays inside one another; the top-level one is level 1.
    int maxDepth = 64;
    // A UTF-8 byte-order mark before the text is skipped rather than refused.
    bool allowByteOrderMark = true;
};

struct Fault {
    enum class Kind {
        TooLarge,
        TooDeep,
        Syntax,
        // Not the text's fault: the same text may parse on a later try.
        OutOfMemory,
    };
    Kind kind = Kind::Syntax;
    // One printable line: "Line 1, Column 12: Syntax error: value, object or array
    // expected.", "nested deeper than 16 levels", "larger than 1048576 bytes", ...
    std::string detail;

    // The wording the loaders share: "larger than N bytes", "not valid JSON (<detail>)"
    // or "cannot be parsed (out of memory)".
    std::string message() const;
};

// Parses text strictly: one object or array at the top and nothing after it, no comments,
// no trailing commas, no duplicate keys, no NaN or Infinity, no number too large for a
// double. Never throws; on failure fills fault and gives nullopt.
std::optional<Json::Value> parse(std::string_view text, const Limits& limits, Fault& fault);

enum class Integers {
    // 3 and 3.0 alike: what a hand-edited content file means by a whole number.
    WholeNumbers,
    // Only a number written without fraction or exponent, as our own writer does.
    IntegerLiterals,
};

// Typed reads: the value, or nullopt when it is not of the type (or does not fit).
std::optional<int> toInt(const Json::Value& value, Integers accept = Integers::WholeNumbers);
// Any finite number, integer or not.
std::optional<double> toNumber(const Json::Value& value);
std::optional<std::string> toString(const Json::Value& value);
std::optional<bool> toBool(const Json::Value& value);

// The member of an object under key (which may hold NUL bytes); nullptr when value is not
// an object or has no such member. Unlike Json::Value::operator[], never adds or throws.
const Json::Value* member(const Json::Value& object, std::string_view key);

// Field paths for messages: path("a", "b") is "a.b", path("a", 3) is "a[3]", and an empty
// parent gives the bare key.
std::string path(std::string_view parent, std::string_view key);
std::string path(std::string_view parent, std::size_t index);

// Text from a file made safe for one log line: bytes outside printable ASCII become '?',
// and anything past limit is cut off with "...".
std::string printable(std::string_view text, std::size_t limit = 80);

}  // namespace engine::json
