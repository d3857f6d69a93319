/*
 * Checks how a point in the desktop window becomes a point in the game's frame, and how SDL keys
 * and wheel steps become engine keys. The first test fixes where the picture lies in an output of
 * another shape, and the point and finger tests rest on the same kind of rectangle. The tests walk
 * tables or single values through free functions, so no window is opened and no state passes
 * between them.
 */
#include <gtest/gtest.h>

#include <optional>

#include "desktop/WindowInput.h"
#include "engine/draw/Renderer.h"

namespace {

struct LetterboxCase {
    int outerWidth, outerHeight, frameWidth, frameHeight;
    SDL_Rect picture;
};

// The tighter side sets the scale, the other is rounded to the nearest pixel and the spare space
// is halved, rounding down. For 1000 x 1000 the height fits, the width is 1000 * 720 / 1280 =
// 562.5, taken as 563, and x is (1000 - 563) / 2 = 218. A frame without width has no shape to
// keep, so the whole output comes back.
TEST(LetterboxTest, ThePictureKeepsTheFramesShapeCentredBetweenBars) {
    const LetterboxCase cases[] = {
        {720, 1280, 720, 1280, {0, 0, 720, 1280}},     // the window as made
        {691, 1228, 720, 1280, {0, 0, 691, 1228}},     // scaled to a monitor, rounding kept
        {1440, 1280, 720, 1280, {360, 0, 720, 1280}},  // wider: bars left and right
        {720, 2560, 720, 1280, {0, 640, 720, 1280}},   // taller: bars above and below
        {1000, 1000, 720, 1280, {218, 0, 563, 1000}},
        {1280, 720, 1080, 2340, {474, 0, 332, 720}},
        {3, 1000, 720, 1280, {0, 497, 3, 5}},
        {1, 1, 720, 1280, {0, 0, 1, 1}},  // never an empty picture
        {0, 0, 720, 1280, {0, 0, 0, 0}},
        {800, 600, 0, 1280, {0, 0, 800, 600}},  // no frame: the whole output
    };
    for (const LetterboxCase& c : cases) {
        const SDL_Rect got =
            engine::letterbox(c.outerWidth, c.outerHeight, c.frameWidth, c.frameHeight);
        EXPECT_EQ(got.x, c.picture.x) << c.outerWidth << "x" << c.outerHeight;
        EXPECT_EQ(got.y, c.picture.y) << c.outerWidth << "x" << c.outerHeight;
        EXPECT_EQ(got.w, c.picture.w) << c.outerWidth << "x" << c.outerHeight;
        EXPECT_EQ(got.h, c.picture.h) << c.outerWidth << "x" << c.outerHeight;
    }
}

struct PointCase {
    int windowWidth, windowHeight;
    float x, y;
    std::optional<engine::Vec2> frame;  // nothing: on a bar
};

TEST(WindowToFrameTest, PointsOnThePictureMapToTheFrameAndPointsOnTheBarsToNothing) {
    // The far edges lie outside: with the picture 720 wide from x 360, 1079 is its last column and
    // 1080 is already bar. The bar is taken off before scaling, so in the tall window y 640
    // becomes (640 - 320) * 2 = 640.
    const PointCase cases[] = {
        {720, 1280, 180, 320, engine::Vec2{180, 320}},
        {360, 640, 90, 160, engine::Vec2{180, 320}},  // half size, same shape
        // Wide window: the picture is 720 x 1280 from x 360.
        {1440, 1280, 360, 0, engine::Vec2{0, 0}},
        {1440, 1280, 540, 320, engine::Vec2{180, 320}},
        {1440, 1280, 1079, 1279, engine::Vec2{719, 1279}},
        {1440, 1280, 359, 640, std::nullopt},
        {1440, 1280, 1080, 640, std::nullopt},
        {1440, 1280, 10, 10, std::nullopt},
        // Tall window: the picture is 360 x 640 from y 320, at half scale.
        {360, 1280, 180, 640, engine::Vec2{360, 640}},
        {360, 1280, 0, 320, engine::Vec2{0, 0}},
        {360, 1280, 180, 319, std::nullopt},
        {360, 1280, 180, 960, std::nullopt},
        {720, 1280, -1, 10, std::nullopt},
    };
    for (const PointCase& c : cases) {
        const auto got = desktop::windowToFrame(c.x, c.y, c.windowWidth, c.windowHeight, 720, 1280);
        // ASSERT leaves the test when only one side holds a point, so c.frame can be read without
        // a check below.
        ASSERT_EQ(got.has_value(), c.frame.has_value())
            << c.windowWidth << "x" << c.windowHeight << " at " << c.x << "," << c.y;
        if (got) {
            EXPECT_FLOAT_EQ(got->x, c.frame->x) << c.windowWidth << "x" << c.windowHeight;
            EXPECT_FLOAT_EQ(got->y, c.frame->y) << c.windowWidth << "x" << c.windowHeight;
        }
    }
}

TEST(WindowToFrameTest, AFingerSlidOntoTheBarsStaysAtThePicturesEdge) {
    // The clamped call returns a plain point, so every row here must hold a frame. The limits are
    // the first and last pixel: 1400, 2000 ends at 719, 1279 and not at 720, 1280.
    const PointCase cases[] = {
        {1440, 1280, 100, 640, engine::Vec2{0, 640}},
        {1440, 1280, 1400, 2000, engine::Vec2{719, 1279}},
        {1440, 1280, 540, 320, engine::Vec2{180, 320}},
        {360, 1280, 180, 0, engine::Vec2{360, 0}},
    };
    for (const PointCase& c : cases) {
        const engine::Vec2 got =
            desktop::windowToFrameClamped(c.x, c.y, c.windowWidth, c.windowHeight, 720, 1280);
        EXPECT_FLOAT_EQ(got.x, c.frame->x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(got.y, c.frame->y) << c.x << "," << c.y;
    }
}

TEST(WindowToFrameTest, AFingerPlacedOnThePictureBySdlMapsToTheFrameAndOnTheBarsToNothing) {
    struct FingerCase {
        int windowWidth, windowHeight;
        float x, y;  // across the picture, as SDL's renderer hands them over
        std::optional<engine::Vec2> frame;
        std::optional<engine::Vec2> slid;  // when it slid there from the picture
    };
    // On an axis with bars, exactly 0 or 1 counts as a bar unless the finger slid there. On an
    // axis without bars it is the window's own edge: 0.5, 1.0 in the wide window gives y 1280,
    // held at 1279.
    const FingerCase cases[] = {
        // No bars: the picture is the window, and its edges are the picture's.
        {720, 1280, 0.25f, 0.25f, engine::Vec2{180, 320}, engine::Vec2{180, 320}},
        {720, 1280, 0.0f, 1.0f, engine::Vec2{0, 1279}, engine::Vec2{0, 1279}},
        // Wide window: the same place on the picture, wherever the picture lies.
        {1440, 1280, 0.25f, 0.25f, engine::Vec2{180, 320}, engine::Vec2{180, 320}},
        {1440, 1280, 0.0f, 0.5f, std::nullopt, engine::Vec2{0, 640}},
        {1440, 1280, 1.0f, 0.5f, std::nullopt, engine::Vec2{719, 640}},
        {1440, 1280, 0.5f, 1.0f, engine::Vec2{360, 1279}, engine::Vec2{360, 1279}},
        // Tall window: bars above and below.
        {360, 1280, 0.5f, 0.0f, std::nullopt, engine::Vec2{360, 0}},
        {360, 1280, 0.0f, 0.5f, engine::Vec2{0, 640}, engine::Vec2{0, 640}},
    };
    for (const FingerCase& c : cases) {
        for (const bool slid : {false, true}) {
            const auto got =
                desktop::fingerToFrame(c.x, c.y, c.windowWidth, c.windowHeight, 720, 1280, slid);
            // The place stays the same in both rounds; the flag alone decides which answer is
            // expected.
            const auto& want = slid ? c.slid : c.frame;
            ASSERT_EQ(got.has_value(), want.has_value())
                << c.windowWidth << "x" << c.windowHeight << " at " << c.x << "," << c.y;
            if (got) {
                EXPECT_FLOAT_EQ(got->x, want->x) << c.x << "," << c.y;
                EXPECT_FLOAT_EQ(got->y, want->y) << c.x << "," << c.y;
            }
        }
    }
}

TEST(KeyCodeTest, DesktopKeysBecomeTheEnginesKeys) {
    struct Case {
        SDL_Keycode key;
        Uint16 modifiers;
        engine::KeyCode code;
    };
    // Shift turns Tab into BackTab, while Caps Lock leaves P as it is. F11 and the digit 1 give
    // Unknown, which is an ordinary result and not an error.
    for (const Case& c : {
             Case{SDLK_ESCAPE, 0, engine::KeyCode::Back},
             Case{SDLK_BACKSPACE, 0, engine::KeyCode::Back},
             Case{SDLK_AC_BACK, 0, engine::KeyCode::Back},
             Case{SDLK_RETURN, 0, engine::KeyCode::Return},
             Case{SDLK_KP_ENTER, 0, engine::KeyCode::Return},
             Case{SDLK_MENU, 0, engine::KeyCode::Menu},
             Case{SDLK_TAB, 0, engine::KeyCode::Tab},
             Case{SDLK_TAB, KMOD_LSHIFT, engine::KeyCode::BackTab},
             Case{SDLK_SPACE, 0, engine::KeyCode::Space},
             Case{SDLK_LEFT, 0, engine::KeyCode::Left},
             Case{SDLK_DOWN, 0, engine::KeyCode::Down},
             Case{SDLK_PAGEUP, 0, engine::KeyCode::PageUp},
             Case{SDLK_PAGEDOWN, 0, engine::KeyCode::PageDown},
             Case{SDLK_a, 0, engine::KeyCode::A},
             Case{SDLK_p, KMOD_CAPS, engine::KeyCode::P},
             Case{SDLK_z, 0, engine::KeyCode::Z},
             Case{SDLK_F11, 0, engine::KeyCode::Unknown},
             Case{SDLK_1, 0, engine::KeyCode::Unknown},
         }) {
        EXPECT_EQ(desktop::keyCodeOf(c.key, c.modifiers), c.code) << SDL_GetKeyName(c.key);
    }
}

TEST(KeyCodeTest, TheWheelPagesLikeThePageKeys) {
    // The sign decides and the distance does not: three steps down still give one PageDown, and no
    // movement gives Unknown.
    EXPECT_EQ(desktop::keyCodeOfWheel(1), engine::KeyCode::PageUp);
    EXPECT_EQ(desktop::keyCodeOfWheel(-3), engine::KeyCode::PageDown);
    EXPECT_EQ(desktop::keyCodeOfWheel(0), engine::KeyCode::Unknown);
}

}  // namespace
