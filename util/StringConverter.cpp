/*
 * Sets width, fill and flags on a fresh stream before writing the value, since they affect only
 * later output.
 */
#include "util/StringConverter.h"

#include <sstream>

std::string StringConverter::toString(std::int32_t value, std::streamsize width, char fill,
                                      std::ios::fmtflags flags) {
    std::ostringstream stream;
    stream.width(width);
    stream.fill(fill);
    if (flags != std::ios::fmtflags()) {
        stream.flags(flags);
    }
    stream << value;
    return stream.str();
}
