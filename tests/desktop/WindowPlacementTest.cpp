/*
 * Checks where a remembered window reopens, given the displays present now. The displays are
 * passed in as plain rectangles, so the result does not depend on the machine's own monitors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/WindowPlacement.h"

namespace {

using desktop::WindowPlacement;

TEST(WindowPlacementTest, AWindowLeftOnADisplayStaysAndOneOffEveryDisplayIsCentred) {
    const std::vector<SDL_Rect> displays{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        std::string what;
        WindowPlacement remembered;
        WindowPlacement expected;
    };
    // Centring uses the first display: (1920 - 400) / 2 = 760 and (1080 - 700) / 2 = 190. At y
    // -500 the window's lowest 200 rows still show, yet it is centred.
    for (const Case& c : {
             Case{"on the first display", {100, 50, 400, 700, false}, {100, 50, 400, 700, false}},
             Case{"on the second display", {2000, 20, 400, 700, true}, {2000, 20, 400, 700, true}},
             Case{"on a display unplugged since",
                  {5000, 40, 400, 700, false},
                  {760, 190, 400, 700, false}},
             Case{"dragged above the top",
                  {100, -500, 400, 700, false},
                  {760, 190, 400, 700, false}},
             Case{"taller than any display", {10, 0, 400, 3000, false}, {10, 0, 400, 1080, false}},
         }) {
        EXPECT_EQ(desktop::fitToDisplays(c.remembered, displays), c.expected) << c.what;
    }
}

}  // namespace
