/*
 * Compares two colours channel by channel, alpha included, for use inside a gtest expectation.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Geometry.h"

namespace testsupport {

// Each channel of `actual` within `tolerance` of `expected`'s; the message gives both.
inline ::testing::AssertionResult coloursNear(engine::Color4B actual, engine::Color4B expected,
                                              int tolerance) {
    // The limit itself still passes: with a tolerance of 2, 100 against 102 is near and 103 is
    // not.
    const auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        // Converted to int so that the channels print as numbers, not characters.
        return ::testing::AssertionFailure()
               << "got (" << int{actual.r} << ", " << int{actual.g} << ", " << int{actual.b} << ", "
               << int{actual.a} << "), wanted (" << int{expected.r} << ", " << int{expected.g}
               << ", " << int{expected.b} << ", " << int{expected.a} << ") within " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
