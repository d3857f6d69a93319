/*
 * Provides an offscreen picture that can be drawn into, saved, and shown as a node. Drawing
 * happens in passes: begin or beginWithClear opens one, drawNode, drawScene or the canvas fill it,
 * and end closes it and marks the texture stale. The texture is rebuilt only when getTexture next
 * asks for it, which draw does. The target holds premultiplied colours while the texture holds
 * straight ones, so the conversion is made on a copy.
 */
#include "engine/draw/RenderTexture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/store/FileLookup.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "draw";

// Clamps before scaling, so the rounded result always fits a byte; 0.5 becomes 128.
std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

RenderTexture* RenderTexture::create(int width, int height, float pixelsPerUnit) {
    return createInitialised<RenderTexture>(
        [&](RenderTexture& target) { return target.initWithSize(width, height, pixelsPerUnit); });
}

bool RenderTexture::initWithSize(int width, int height, float pixelsPerUnit) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit)) {
        log(LogLevel::Error, kTag, "render target not made: pixels per unit must be positive");
        return false;
    }
    // Rounded up so that a partly covered last pixel is kept: 101 units at 1.5 pixels each make
    // 152 pixels. Working in double lets an oversized product reach the test below without
    // overflowing an int.
    const double w = std::ceil(width * static_cast<double>(pixelsPerUnit));
    const double h = std::ceil(height * static_cast<double>(pixelsPerUnit));
    if (width < 1 || height < 1 || w > 16384.0 || h > 16384.0) {
        log(LogLevel::Error, kTag,
            "render target not made: " + std::to_string(width) + " x " + std::to_string(height) +
                " units is not a usable size");
        return false;
    }
    renderer_ = Renderer::createOffscreen(static_cast<int>(w), static_cast<int>(h));
    if (!renderer_) {
        return false;
    }
    renderer_->setPixelsPerUnit(pixelsPerUnit);
    renderer_->setClearColor({0, 0, 0, 0});
    // A fresh target is transparent, as if cleared.
    startPass(true, {0, 0, 0, 0});
    renderer_->endFrame();
    drawing_ = false;
    setAnchorPoint({0.5f, 0.5f});
    // Measured in units, not pixels, so the node's size does not depend on pixelsPerUnit.
    setContentSize({static_cast<float>(width), static_cast<float>(height)});
    return true;
}

// A pass still open is ended first, so beginning twice is harmless. The colour and the clear flag
// are set before beginFrame so that they apply to this pass.
void RenderTexture::startPass(bool clear, Color4B color) {
    if (drawing_) {
        end();
    }
    renderer_->setClearColor(color);
    renderer_->setClearOnBegin(clear);
    renderer_->beginFrame();
    drawing_ = true;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // The target holds premultiplied colours (what blending onto it leaves), so the clear
    // colour is stored that way too.
    const float alpha = std::clamp(a, 0.0f, 1.0f);
    // For example (1, 0.5, 0, 0.5) is stored as 128, 64, 0 with alpha 128.
    startPass(true, {channel(r * alpha), channel(g * alpha), channel(b * alpha), channel(a)});
}

// Keeps what earlier passes drew. The current clear colour is handed back in, so it stays
// unchanged.
void RenderTexture::begin() {
    startPass(false, renderer_->getClearColor());
}

void RenderTexture::drawNode(Node* node) {
    if (!drawing_ || node == nullptr) {
        return;
    }
    // A default DrawState means that nothing is inherited from the node's parents: it is drawn as
    // if it stood at the root.
    node->visit(*renderer_, DrawState());
}

void RenderTexture::drawScene() {
    if (drawing_) {
        director().drawScene(*renderer_);
    }
}

// Null outside a pass, so callers must check it and fetch it again for each pass.
Canvas* RenderTexture::getCanvas() {
    return drawing_ ? renderer_.get() : nullptr;
}

void RenderTexture::end() {
    if (!drawing_) {
        return;
    }
    renderer_->endFrame();
    drawing_ = false;
    textureStale_ = true;
}

// A name starting with a slash is used as it stands; others are appended to the writable folder
// with no separator added.
std::string RenderTexture::pathFor(const std::string& fileName) {
    if (!fileName.empty() && fileName.front() == '/') {
        return fileName;
    }
    return files().writableFolder() + fileName;
}

bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat format, bool withAlpha) {
    if (fileName.empty()) {
        log(LogLevel::Error, kTag, "render target not saved: no file name");
        return false;
    }
    const std::string path = pathFor(fileName);
    std::string error;
    if (!saveSurface(renderer_->getSurface(), path, format, withAlpha, AlphaKind::Premultiplied,
                     error)) {
        log(LogLevel::Error, kTag, "render target not saved to \"" + path + "\": " + error);
        return false;
    }
    return true;
}

Image RenderTexture::readPixels() {
    return renderer_->readPixels();
}

int RenderTexture::getPixelsWide() const {
    return renderer_->getPixelsWide();
}

int RenderTexture::getPixelsHigh() const {
    return renderer_->getPixelsHigh();
}

Texture* RenderTexture::getTexture() {
    if (textureStale_) {
        // SDL batches its drawing commands, so they are flushed before the surface's pixels are
        // read.
        SDL_RenderFlush(renderer_->getSdlRenderer());
        SurfacePtr copy = convertToArgb(renderer_->getSurface());
        // Blending made the colours premultiplied; textures hold straight ones.
        if (copy) {
            unpremultiply(copy.get());
        }
        if (!texture_) {
            texture_ = Texture::createWithSurface(std::move(copy));
        } else {
            // Refills the existing texture object, so pointers to it from earlier calls stay valid
            // and show the new picture.
            texture_->replaceSurface(std::move(copy));
        }
        textureStale_ = false;
    }
    return texture_.get();
}

void RenderTexture::draw(Canvas& canvas, const DrawState& state) {
    if (drawing_) {
        return;  // a target cannot show itself while it is being drawn
    }
    Texture* picture = getTexture();
    if (picture != nullptr) {
        canvas.drawTexture(
            *picture, Rect(0, 0, picture->getContentSize().width, picture->getContentSize().height),
            state.world, getContentSize(), Color4B(state.color, state.opacity));
    }
}

}  // namespace engine
