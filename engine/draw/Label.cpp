/*
 * Turns a string into one white texture with SDL_ttf and draws it tinted, with an optional shadow
 * from the same texture. The setters for text, font, size, box and alignment store their value and
 * call render(), which rebuilds the texture, the content size and the rectangle that shows. draw()
 * works from those results, rendering again first when the screen scale has changed. While
 * batching_ is set, render() returns at once.
 */
#include "engine/draw/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/FontLibrary.h"

namespace engine {
namespace {

constexpr int kMaxFontPixels = 1024;

// Aligns wrapped lines against each other inside the surface; render() places that surface in the
// box separately.
int wrappedAlign(TextHAlignment alignment) {
    switch (alignment) {
        case TextHAlignment::CENTER:
            return TTF_WRAPPED_ALIGN_CENTER;
        case TextHAlignment::RIGHT:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextHAlignment::LEFT:
            break;
    }
    return TTF_WRAPPED_ALIGN_LEFT;
}

}  // namespace

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontFamily,
                                   float fontSize, Size dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    return createInitialised<Label>([&](Label& label) {
        if (!label.init()) {
            return false;
        }
        // One rendering for the whole set-up, not one per setting.
        label.batching_ = true;
        label.setSystemFontName(fontFamily);
        label.setSystemFontSize(fontSize);
        label.setDimensions(dimensions.width, dimensions.height);
        label.setAlignment(hAlignment, vAlignment);
        label.setString(text);
        label.batching_ = false;
        // Needs batching_ cleared first, or it would return without rendering.
        label.render();
        return true;
    });
}

bool Label::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void Label::setString(const std::string& text) {
    // An unchanged text is still rendered when it has no texture, so one that failed before is
    // tried again.
    if (text == text_ && (texture_ || text.empty())) {
        return;
    }
    text_ = text;
    render();
}

void Label::setSystemFontName(const std::string& family) {
    if (family != family_) {
        family_ = family.empty() ? "sans-serif" : family;
        render();
    }
}

void Label::setSystemFontSize(float size) {
    // Zero, negative, infinite and NaN sizes are ignored and the previous size stays.
    if (size != fontSize_ && size > 0.0f && std::isfinite(size)) {
        fontSize_ = size;
        render();
    }
}

void Label::setDimensions(float width, float height) {
    const Size wanted(std::max(0.0f, width), std::max(0.0f, height));
    if (!(wanted == dimensions_)) {
        dimensions_ = wanted;
        render();
    }
}

void Label::setAlignment(TextHAlignment hAlignment) {
    setAlignment(hAlignment, vAlignment_);
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != hAlignment_ || vAlignment != vAlignment_) {
        hAlignment_ = hAlignment;
        vAlignment_ = vAlignment;
        render();
    }
}

// Needs no render(): draw() applies the colour and offset to the existing texture.
void Label::enableShadow(Color4B color, Size offset, int /*blurRadius*/) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
}

float Label::currentRenderScale() {
    // As many pixels per unit as the frame shows, so text stays sharp on large screens;
    // never fewer than one, so small frames keep the same letter shapes.
    const float scale = director().screen().getScale();
    // A scale of 0.5 gives 1 and one of 12 gives 8; NaN is caught first because clamp would not
    // stop it.
    return std::isfinite(scale) ? std::clamp(scale, 1.0f, 8.0f) : 1.0f;
}

void Label::render() {
    if (batching_) {
        return;
    }
    // Dropped first, so the early returns below leave nothing to draw rather than the old text.
    texture_.reset();
    renderScale_ = currentRenderScale();
    const float scale = renderScale_;
    SurfacePtr surface;
    if (!text_.empty()) {
        const int pixels =
            std::clamp(static_cast<int>(std::lround(fontSize_ * scale)), 1, kMaxFontPixels);
        const std::optional<FontFace> face = findSystemFont(family_, text_);
        TTF_Font* font = face ? openFont(*face, pixels) : nullptr;
        if (font != nullptr) {
            const SDL_Color white{255, 255, 255, 255};
            const auto wrapWidth = static_cast<Uint32>(std::lround(dimensions_.width * scale));
            // The plain renderer does not break lines, so a text with a newline takes the wrapped
            // one even without a width; there a wrap width of 0 breaks at newlines only.
            if (wrapWidth == 0 && text_.find('\n') == std::string::npos) {
                surface.reset(TTF_RenderUTF8_Blended(font, text_.c_str(), white));
            } else {
                // The alignment is kept in the font, not passed with the text, so it is set before
                // each wrapped rendering.
                TTF_SetFontWrappedAlign(font, wrappedAlign(hAlignment_));
                surface.reset(
                    TTF_RenderUTF8_Blended_Wrapped(font, text_.c_str(), white, wrapWidth));
            }
            if (!surface) {
                log(LogLevel::Error, "draw",
                    "text in \"" + family_ + "\" not rendered: " + TTF_GetError());
            }
        }
    }
    const float textWidth = surface ? static_cast<float>(surface->w) / scale : 0.0f;
    const float textHeight = surface ? static_cast<float>(surface->h) / scale : 0.0f;
    // A dimension of zero takes the text's own measure. With dimensions 200 x 0 and a 300 x 40
    // pixel surface at scale 2, the text is 150 x 20 units and the box 200 x 20.
    const Size box(dimensions_.width > 0.0f ? dimensions_.width : textWidth,
                   dimensions_.height > 0.0f ? dimensions_.height : textHeight);
    setContentSize(box);
    if (!surface) {
        return;
    }
    // Where the whole text sits in the box (y up), then the part of it inside the box.
    const float left = hAlignment_ == TextHAlignment::LEFT     ? 0.0f
                       : hAlignment_ == TextHAlignment::CENTER ? (box.width - textWidth) * 0.5f
                                                               : box.width - textWidth;
    // Negative when the text is higher than the box and not aligned to the bottom: 30 units of
    // text in a box of 20, aligned TOP, start at -10, so the lowest 10 units are cut off.
    const float bottom = vAlignment_ == TextVAlignment::TOP      ? box.height - textHeight
                         : vAlignment_ == TextVAlignment::CENTER ? (box.height - textHeight) * 0.5f
                                                                 : 0.0f;
    const float x0 = std::max(0.0f, left);
    const float x1 = std::min(box.width, left + textWidth);
    const float y0 = std::max(0.0f, bottom);
    const float y1 = std::min(box.height, bottom + textHeight);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    // Texture rows count down from the text's top edge while y goes up, so the offset is taken
    // from bottom + textHeight. For 30 units in a box of 20 at TOP it is -10 + 30 - 20 = 0: the
    // part starts at the first row.
    visiblePart_ = Rect((x0 - left) * scale, (bottom + textHeight - y1) * scale, (x1 - x0) * scale,
                        (y1 - y0) * scale);
    textOrigin_ = Vec2(x0, y0);
    textSize_ = Size(x1 - x0, y1 - y0);
    texture_ = Texture::createWithSurface(std::move(surface));
}

void Label::draw(Canvas& canvas, const DrawState& state) {
    if (currentRenderScale() != renderScale_) {
        render();  // the frame changed size since the text was rendered
    }
    if (!texture_) {
        return;
    }
    const Size size = textSize_;
    if (shadow_) {
        // The shadow takes the node's opacity but not its colour, and is drawn first so the text
        // covers it. Alpha 128 at opacity 128 gives 64.
        const auto alpha = static_cast<std::uint8_t>(shadowColor_.a * state.opacity / 255);
        canvas.drawTexture(
            *texture_, visiblePart_,
            state.world * AffineTransform::translation(textOrigin_.x + shadowOffset_.width,
                                                       textOrigin_.y + shadowOffset_.height),
            size, Color4B(shadowColor_.r, shadowColor_.g, shadowColor_.b, alpha));
    }
    auto mix = [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(a * b / 255);
    };
    const Color4B tint(mix(textColor_.r, state.color.r), mix(textColor_.g, state.color.g),
                       mix(textColor_.b, state.color.b), mix(textColor_.a, state.opacity));
    canvas.drawTexture(*texture_, visiblePart_,
                       state.world * AffineTransform::translation(textOrigin_.x, textOrigin_.y),
                       size, tint);
}

}  // namespace engine
