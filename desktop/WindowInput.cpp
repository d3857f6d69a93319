/*
 * Turns desktop input into the engine's terms: SDL keys and wheel turns become key codes, and
 * window points or touches become points of the frame. The functions keep no state, so they can be
 * called in any order. Window points go through mappingOf, which asks engine::letterbox where the
 * picture lies and works out the scale. Touches skip that scale because they arrive as fractions.
 */
#include "desktop/WindowInput.h"

#include <algorithm>

#include "engine/draw/Renderer.h"

namespace desktop {

engine::KeyCode keyCodeOf(SDL_Keycode key, Uint16 modifiers) {
    // Letters are mapped by their distance from A, so SDLK_c gives A + 2; this relies on
    // engine::KeyCode keeping its letters in unbroken alphabetical order.
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::A) + (key - SDLK_a));
    }
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
        case SDLK_BACKSPACE:
            return engine::KeyCode::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return engine::KeyCode::Return;
        case SDLK_MENU:
            return engine::KeyCode::Menu;
        case SDLK_TAB:
            // KMOD_SHIFT is a mask of both Shift keys, so either one will do.
            return (modifiers & KMOD_SHIFT) != 0 ? engine::KeyCode::BackTab : engine::KeyCode::Tab;
        case SDLK_SPACE:
            return engine::KeyCode::Space;
        case SDLK_LEFT:
            return engine::KeyCode::Left;
        case SDLK_RIGHT:
            return engine::KeyCode::Right;
        case SDLK_UP:
            return engine::KeyCode::Up;
        case SDLK_DOWN:
            return engine::KeyCode::Down;
        case SDLK_PAGEUP:
            return engine::KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return engine::KeyCode::PageDown;
        default:
            return engine::KeyCode::Unknown;
    }
}

engine::KeyCode keyCodeOfWheel(int notchesUp) {
    if (notchesUp == 0) {
        return engine::KeyCode::Unknown;
    }
    // Only the sign counts: three notches up give one PageUp.
    return notchesUp > 0 ? engine::KeyCode::PageUp : engine::KeyCode::PageDown;
}

namespace {

struct Mapping {
    SDL_Rect picture;
    float toFrameX;
    float toFrameY;
};

Mapping mappingOf(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
    const SDL_Rect picture = engine::letterbox(windowWidth, windowHeight, frameWidth, frameHeight);
    // The floor of 1 keeps an empty picture from causing a division by zero.
    return {picture, static_cast<float>(frameWidth) / static_cast<float>(std::max(1, picture.w)),
            static_cast<float>(frameHeight) / static_cast<float>(std::max(1, picture.h))};
}

}  // namespace

std::optional<engine::Vec2> windowToFrame(float x, float y, int windowWidth, int windowHeight,
                                          int frameWidth, int frameHeight) {
    const Mapping m = mappingOf(windowWidth, windowHeight, frameWidth, frameHeight);
    const float inX = x - static_cast<float>(m.picture.x);
    const float inY = y - static_cast<float>(m.picture.y);
    // The far edges are excluded: a picture 800 wide takes offsets from 0 up to, but not
    // including, 800. Being a negated test, it also turns away NaN, whose comparisons are false.
    if (!(inX >= 0.0f && inY >= 0.0f && inX < static_cast<float>(m.picture.w) &&
          inY < static_cast<float>(m.picture.h))) {
        return std::nullopt;
    }
    return engine::Vec2{inX * m.toFrameX, inY * m.toFrameY};
}

engine::Vec2 windowToFrameClamped(float x, float y, int windowWidth, int windowHeight,
                                  int frameWidth, int frameHeight) {
    const Mapping m = mappingOf(windowWidth, windowHeight, frameWidth, frameHeight);
    // Stopping one pixel short of the side keeps the result inside the frame: offset 799 on an 800
    // wide picture of a 400 wide frame gives 399.5. The inner max stops the upper bound falling
    // below 0, which std::clamp does not allow.
    const float inX = std::clamp(x - static_cast<float>(m.picture.x), 0.0f,
                                 static_cast<float>(std::max(0, m.picture.w - 1)));
    const float inY = std::clamp(y - static_cast<float>(m.picture.y), 0.0f,
                                 static_cast<float>(std::max(0, m.picture.h - 1)));
    return {inX * m.toFrameX, inY * m.toFrameY};
}

std::optional<engine::Vec2> fingerToFrame(float x, float y, int windowWidth, int windowHeight,
                                          int frameWidth, int frameHeight, bool onBarsToo) {
    // Only where there are bars does an edge stand for them.
    const SDL_Rect picture = engine::letterbox(windowWidth, windowHeight, frameWidth, frameHeight);
    const bool barsBeside = picture.w < windowWidth;
    const bool barsAbove = picture.h < windowHeight;
    const bool onBar =
        (barsBeside && (x <= 0.0f || x >= 1.0f)) || (barsAbove && (y <= 0.0f || y >= 1.0f));
    if (onBar && !onBarsToo) {
        return std::nullopt;
    }
    // At 1.0 a 480 wide frame would give 480, just outside it, so the result is held to 479.
    const auto across = [](float at, int size) {
        return std::clamp(at * static_cast<float>(size), 0.0f,
                          static_cast<float>(std::max(0, size - 1)));
    };
    return engine::Vec2{across(x, frameWidth), across(y, frameHeight)};
}

}  // namespace desktop
