#pragma once

#include <cstdint>
#include <ios>
#include <string>

class StringConverter {
public:
    // Decimal text of `value` through an output string stream. `flags`, when not empty,
    // replace the stream's format flags (so std::ios::hex alone gives hexadecimal);
    // `width` and `fill` pad the field as the stream does.
    static std::string toString(std::int32_t value, std::streamsize width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags());
};
