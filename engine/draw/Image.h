#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
// Every picture the draw module keeps is an ARGB8888 surface owned through this.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

enum class ImageFormat { PNG, JPEG };

// How a surface's colours relate to its alpha. Render targets cleared to transparent hold
// premultiplied colours (blending onto nothing multiplies by alpha); files want straight.
enum class AlphaKind { Straight, Premultiplied };

// A copy of pixels read back from a surface or a frame, ARGB8888, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    bool empty() const { return argb.empty(); }
    // Transparent black outside the picture.
    Color4B at(int x, int y) const;
};

// A cleared (transparent black) ARGB8888 surface; nullptr when the size is not usable.
SurfacePtr createSurface(int width, int height);
// The same pixels as an ARGB8888 surface (a copy); nullptr on failure.
SurfacePtr convertToArgb(SDL_Surface* surface);
// Decodes a PNG or JPEG held in memory, after checking its signature, structure and size
// (see PictureProbe.h); no other format is decoded. On failure returns nullptr and says
// why in `error`.
SurfacePtr decodeImage(const unsigned char* data, std::size_t size, std::string& error);
// PNG for a name ending in .png, JPEG for .jpg or .jpeg (any case); nothing otherwise.
std::optional<ImageFormat> imageFormatForName(std::string_view path);
// Writes the surface as PNG (with alpha when asked) or JPEG (quality 90, no alpha). The
// file is written whole or not at all: one that cannot be finished is removed.
bool saveSurface(SDL_Surface* surface, const std::string& path, ImageFormat format, bool withAlpha,
                 AlphaKind kind, std::string& error);
Image readSurface(SDL_Surface* surface);
// Premultiplied colours of an ARGB8888 surface back to straight ones, in place.
void unpremultiply(SDL_Surface* surface);
Color4B surfacePixel(SDL_Surface* surface, int x, int y);

inline Color4B unpackArgb(std::uint32_t pixel) {
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)};
}
inline std::uint32_t packArgb(Color4B c) {
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
           std::uint32_t{c.b};
}

}  // namespace engine
